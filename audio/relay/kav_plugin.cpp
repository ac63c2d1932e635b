/*
 * Publishes the driver's devices to the audio server and carries notifications back to it.
 * Property reads build the device list from two fixed IDs plus the null device when that is
 * active, and translate device UIDs to object IDs. Writing the null-device property switches that
 * device on or off and then announces the changed list. Notifications are queued on a serial
 * queue, and the queued work loads the host pointer when it runs, so messages that run before a
 * host is stored are dropped.
 */
#include "audio/relay/kav_plugin.h"

#include "audio/relay/kav_device.h"
#include "audio/relay/kav_null_device.h"
#include "audio/relay/kav_types.h"
#include "audio/relay/kav_utils.h"
#include "platform/coreaudio/ca_dispatch.h"

KAV_PlugIn* KAV_PlugIn::sInstance = nullptr;
std::once_flag KAV_PlugIn::sStaticInitializer;
// Atomic because SetHost may store it on one thread while the queue's worker loads it on another.
std::atomic<AudioServerPlugInHostRef> KAV_PlugIn::sHost{nullptr};

namespace {
constexpr const char* kManufacturer = "Relay Audio contributors";
}

// The owner ID is 0 because the plug-in is the root of the object tree.
KAV_PlugIn::KAV_PlugIn()
    : KAV_Object(kObjectID_PlugIn, kAudioPlugInClassID, kAudioObjectClassID, 0) {}

void KAV_PlugIn::StaticInitializer() {
  try {
    sInstance = new KAV_PlugIn;
    // Activation is part of the one-time setup, so callers of GetInstance never have to activate
    // the plug-in themselves.
    sInstance->Activate();
  } catch (...) {
    DebugMsg("KAV_PlugIn::StaticInitializer: failed to create the plug-in");
    // If the constructor threw, the pointer is still null and the delete does nothing; if Activate
    // threw, this frees the finished object. The exception stops here, so std::call_once will not
    // try again.
    delete sInstance;
    sInstance = nullptr;
  }
}

KAV_PlugIn* KAV_PlugIn::GetInstance() {
  std::call_once(sStaticInitializer, StaticInitializer);
  return sInstance;
}

void KAV_PlugIn::DestroyInstance() {
  // GetInstance does not rebuild the object afterwards, since the once flag remains set.
  delete sInstance;
  sInstance = nullptr;
}

CFStringRef KAV_PlugIn::GetBundleID() { return CFSTR(KAV_DRIVER_BUNDLE_ID); }

void KAV_PlugIn::Deactivate() {
  CAMutex::Locker locker(mMutex);
  KAV_Object::Deactivate();
}

void KAV_PlugIn::Host_PropertiesChanged(AudioObjectID objectID, UInt32 numberAddresses,
                                        const AudioObjectPropertyAddress* addresses) {
  // Loaded once into a local, so the pointer that is tested is the one that is called, even if
  // SetHost stores another in between.
  if (AudioServerPlugInHostRef host = sHost.load())
    host->PropertiesChanged(host, objectID, numberAddresses, addresses);
}

void KAV_PlugIn::Host_RequestDeviceConfigurationChange(AudioObjectID deviceID, UInt64 changeAction,
                                                       void* changeInfo) {
  if (AudioServerPlugInHostRef host = sHost.load())
    host->RequestDeviceConfigurationChange(host, deviceID, changeAction, changeInfo);
}

void KAV_PlugIn::NotifyLater(AudioObjectID objectID,
                             std::vector<AudioObjectPropertyAddress> addresses) {
  // The lambda owns its copy of the addresses, because the caller's data may be gone by the time
  // it runs. Going through the queue also lets callers hold their own mutexes without the host
  // calling back into them.
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(
      false, [objectID, addresses = std::move(addresses)] {
        Host_PropertiesChanged(objectID, UInt32(addresses.size()), addresses.data());
      });
}

// Expands each selector to a full address, then hands the list to the vector overload. Two
// selectors become two addresses but a single host call.
void KAV_PlugIn::NotifyLater(AudioObjectID objectID, std::initializer_list<UInt32> selectors) {
  std::vector<AudioObjectPropertyAddress> addresses;
  for (UInt32 s : selectors)
    addresses.push_back({s, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMaster});
  NotifyLater(objectID, std::move(addresses));
}

void KAV_PlugIn::RequestConfigChangeLater(AudioObjectID deviceID, UInt64 changeAction) {
  // The null argument means that the change action number is all the device receives when the host
  // comes back to perform the change.
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [deviceID, changeAction] {
    Host_RequestDeviceConfigurationChange(deviceID, changeAction, nullptr);
  });
}

bool KAV_PlugIn::HasProperty(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyManufacturer:
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList:
    case kAudioObjectPropertyCustomPropertyInfoList:
    case kAudioPlugInPropertyResourceBundle:
    case kAudioPlugInPropertyTranslateUIDToDevice:
    // A custom property has to be confirmed here and also described in the custom property list,
    // where the host learns its data type.
    case kAudioPlugInCustomPropertyNullDeviceActive:
      return true;
    default:
      return KAV_Object::HasProperty(objectID, clientPID, address);
  }
}

bool KAV_PlugIn::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                    const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyManufacturer:
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList:
    case kAudioObjectPropertyCustomPropertyInfoList:
    case kAudioPlugInPropertyResourceBundle:
    case kAudioPlugInPropertyTranslateUIDToDevice:
      return false;
    // The only writable property of the plug-in; SetPropertyData accepts this selector and sends
    // others to the base, which refuses them.
    case kAudioPlugInCustomPropertyNullDeviceActive:
      return true;
    default:
      return KAV_Object::IsPropertySettable(objectID, clientPID, address);
  }
}

namespace {
// Shared by the size and data calls so that both apply the same test. A null device that could not
// be built counts as inactive.
bool nullDeviceActive() {
  KAV_NullDevice* n = KAV_NullDevice::GetInstance();
  return n && n->IsActive();
}
}  // namespace

UInt32 KAV_PlugIn::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                       const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierDataSize, const void* qualifierData) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyManufacturer:
    case kAudioPlugInPropertyResourceBundle:
    case kAudioPlugInCustomPropertyNullDeviceActive:
      // One size fits the strings and the Boolean, because each is returned as a Core Foundation
      // reference, which is a pointer.
      return sizeof(CFStringRef);
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList:
      // Object IDs take 4 bytes: two devices make 8, and the active null device makes it 12. The
      // state may change before the data is fetched, so GetPropertyData tests it again.
      return nullDeviceActive() ? 12 : 8;
    case kAudioObjectPropertyCustomPropertyInfoList:
      return sizeof(AudioServerPlugInCustomPropertyInfo);
    case kAudioPlugInPropertyTranslateUIDToDevice:
      return sizeof(AudioObjectID);
    default:
      return KAV_Object::GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                             qualifierData);
  }
}

void KAV_PlugIn::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyManufacturer:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFStringRef), "KAV_PlugIn::GetPropertyData",
                        address.mSelector, "");
      KAV_Write(outData, outDataSize, CFSTR(kManufacturer));
      break;
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList: {
      // The null device must stay last, since leaving it out is done by passing a count of 2
      // instead of 3.
      AudioObjectID ids[3] = {kObjectID_Device, kObjectID_Device_UI_Sounds, kObjectID_Device_Null};
      KAV_WriteIDs(outData, dataSize, outDataSize, ids, nullDeviceActive() ? 3 : 2);
      break;
    }
    case kAudioObjectPropertyCustomPropertyInfoList: {
      // Tells the host that the value travels as a property list and that no qualifier is used,
      // which is why SetPropertyData receives a CFBoolean reference and not a plain number.
      AudioServerPlugInCustomPropertyInfo info{
          kAudioPlugInCustomPropertyNullDeviceActive,
          kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
          kAudioServerPlugInCustomPropertyDataTypeNone};
      // A buffer too small for one entry gets an empty list and no error.
      if (dataSize >= sizeof info) {
        KAV_Write(outData, outDataSize, info);
      } else {
        outDataSize = 0;
      }
      break;
    }
    case kAudioPlugInPropertyResourceBundle:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFStringRef), "KAV_GetPlugInPropertyData",
                        address.mSelector, "");
      KAV_Write(outData, outDataSize, CFSTR(""));
      break;
    case kAudioPlugInPropertyTranslateUIDToDevice: {
      // The UID to look up arrives in the qualifier, not in the output buffer, so the two sizes
      // are checked separately and raise their errors before any lookup.
      KAV_ThrowIf(qualifierDataSize < sizeof(CFStringRef), kAudioHardwareBadPropertySizeError,
                  "KAV_PlugIn::GetPropertyData: the qualifier size is too small for "
                  "kAudioPlugInPropertyTranslateUIDToDevice");
      KAV_ThrowIfNoRoom(dataSize, sizeof(AudioObjectID), "KAV_PlugIn::GetPropertyData",
                        address.mSelector, "");
      CFStringRef uid = nullptr;
      // Copies the reference itself out of the untyped qualifier bytes; the string is not
      // duplicated or retained.
      if (qualifierData) __builtin_memcpy(&uid, qualifierData, sizeof uid);
      // Equality with a UID text: anything but a text, or none, matches nothing.
      AudioObjectID found = kAudioObjectUnknown;
      // Either device may be missing if it could not be created, hence the null tests before each
      // comparison.
      KAV_Device* main = KAV_Device::GetInstance();
      KAV_Device* ui = KAV_Device::GetUISoundsInstance();
      KAV_NullDevice* null = KAV_NullDevice::GetInstance();
      if (main && CFEqual(uid, main->CopyDeviceUID())) {
        DebugMsg(
            "KAV_PlugIn::GetPropertyData: Returning KAVDevice for "
            "kAudioPlugInPropertyTranslateUIDToDevice");
        found = kObjectID_Device;
      } else if (ui && CFEqual(uid, ui->CopyDeviceUID())) {
        DebugMsg(
            "KAV_PlugIn::GetPropertyData: Returning KAVUISoundsDevice for "
            "kAudioPlugInPropertyTranslateUIDToDevice");
        // The null device matches only while it is active, in step with the device list. While it
        // is off, asking for "KAVNullDevice" gives kAudioObjectUnknown, as if the device did not
        // exist.
        found = kObjectID_Device_UI_Sounds;
      } else if (null && null->IsActive() && CFEqual(uid, null->CopyDeviceUID())) {
        DebugMsg(
            "KAV_PlugIn::GetPropertyData: Returning null device for "
            "kAudioPlugInPropertyTranslateUIDToDevice");
        found = kObjectID_Device_Null;
      } else {
        // An unmatched UID is a valid question with the answer kAudioObjectUnknown, so it is
        // logged and written out, not raised as an error.
        LogWarning(
            "KAV_PlugIn::GetPropertyData: Returning kAudioObjectUnknown for "
            "kAudioPlugInPropertyTranslateUIDToDevice");
      }
      KAV_Write(outData, outDataSize, found);
      break;
    }
    case kAudioPlugInCustomPropertyNullDeviceActive:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFBooleanRef), "KAV_PlugIn::GetPropertyData",
                        address.mSelector, "");
      // These are constant Core Foundation objects, so no reference counting is needed.
      KAV_Write(outData, outDataSize, nullDeviceActive() ? kCFBooleanTrue : kCFBooleanFalse);
      break;
    default:
      KAV_Object::GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                  dataSize, outDataSize, outData);
  }
}

void KAV_PlugIn::SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32 dataSize, const void* data) {
  // Other selectors go to the base class, which raises an unknown-property error.
  if (address.mSelector != kAudioPlugInCustomPropertyNullDeviceActive) {
    KAV_Object::SetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                dataSize, data);
    return;
  }
  KAV_ThrowIf(dataSize < sizeof(CFBooleanRef), kAudioHardwareBadPropertySizeError,
              "KAV_PlugIn::SetPropertyData: wrong size for the data for "
              "kAudioPlugInCustomPropertyNullDeviceActive");
  CFBooleanRef value = nullptr;
  // The data holds a reference to a CFBoolean, not the truth value itself, so the pointer is
  // copied out first and inspected below.
  __builtin_memcpy(&value, data, sizeof value);
  // Has to come before the type test, because CFGetTypeID must not be given null.
  KAV_ThrowIf(!value, kAudioHardwareIllegalOperationError,
              "KAV_PlugIn::SetPropertyData: null reference given for "
              "kAudioPlugInCustomPropertyNullDeviceActive");
  // CFBooleanGetValue is valid only for a CFBoolean; a CFNumber of 1, for example, is refused here
  // and not read as true.
  KAV_ThrowIf(CFGetTypeID(value) != CFBooleanGetTypeID(), kAudioHardwareIllegalOperationError,
              "KAV_PlugIn::SetPropertyData: CFType given for "
              "kAudioPlugInCustomPropertyNullDeviceActive was not a "
              "CFBoolean");
  KAV_NullDevice* null = KAV_NullDevice::GetInstance();
  if (!null) throw CAException(kAudioHardwareUnspecifiedError);
  bool wanted = CFBooleanGetValue(value);
  // Writing the present state again succeeds without touching the device or notifying anyone.
  if (wanted == null->IsActive()) return;
  if (wanted) {
    DebugMsg("KAV_PlugIn::SetPropertyData: Activating null device");
    null->Activate();
  } else {
    DebugMsg("KAV_PlugIn::SetPropertyData: Deactivating null device");
    null->Deactivate();
  }
  // The switch changes both lists, so both are announced on the plug-in object. The device has
  // already queued its own is-alive notification, and the serial queue keeps that order.
  NotifyLater(kObjectID_PlugIn, {kAudioObjectPropertyOwnedObjects, kAudioPlugInPropertyDeviceList});
}
