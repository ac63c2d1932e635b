// What the loopback devices answer as audio objects, and the custom
// properties through which the companion application steers them.
#include <cstring>

#include "audio/relay/kav_device.h"
#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_utils.h"

namespace {

// Prefixes for the errors raised while a property is read. kWhere names the method, and
// KAV_ThrowIfNoRoom receives it together with the selector, so one shared pair of strings serves
// nearly every case in Device_GetPropertyData.
constexpr const char* kWhere = "KAV_Device::Device_GetPropertyData";
constexpr const char* kForDevice = " for the device";

// This table is the single list of custom selectors. isCustom searches it,
// Device_GetPropertyDataSize reports its byte size, and Device_GetPropertyData copies its rows to
// the host. Each row gives the selector, the CF type of the value and the qualifier type, which is
// none throughout. The declared value type has to agree with what the getter creates and the
// setter checks: a CFString for the music player bundle ID, a property list type such as CFArray,
// CFNumber or CFBoolean for the others.
constexpr AudioServerPlugInCustomPropertyInfo kCustomProperties[] = {
    {kAudioDeviceCustomPropertyAppVolumes, kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
     kAudioServerPlugInCustomPropertyDataTypeNone},
    {kAudioDeviceCustomPropertyMusicPlayerProcessID,
     kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
     kAudioServerPlugInCustomPropertyDataTypeNone},
    {kAudioDeviceCustomPropertyMusicPlayerBundleID,
     kAudioServerPlugInCustomPropertyDataTypeCFString,
     kAudioServerPlugInCustomPropertyDataTypeNone},
    {kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp,
     kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
     kAudioServerPlugInCustomPropertyDataTypeNone},
    {kAudioDeviceCustomPropertyDeviceAudibleState,
     kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
     kAudioServerPlugInCustomPropertyDataTypeNone},
    {kAudioDeviceCustomPropertyEnabledOutputControls,
     kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
     kAudioServerPlugInCustomPropertyDataTypeNone},
};

// The global scope yields false here, so properties that depend on this test exist only when asked
// for on the input or output side.
bool inOrOut(UInt32 scope) {
  return scope == kAudioObjectPropertyScopeInput || scope == kAudioObjectPropertyScopeOutput;
}

bool isCustom(UInt32 selector) {
  for (const auto& c : kCustomProperties)
    if (c.mSelector == selector) return true;
  return false;
}

// The CF reference a set passes, after the size and null checks every custom property makes.
CFTypeRef customValue(UInt32 dataSize, const void* data, const char* wrongSize,
                      const char* isNull) {
  // Only a buffer that is too small is refused; extra bytes are ignored. With 8 byte pointers, a
  // dataSize of 4 raises the bad size error, while a null reference of the right size gets past
  // this check and raises the illegal operation error below.
  KAV_ThrowIf(dataSize < sizeof(CFTypeRef), kAudioHardwareBadPropertySizeError, wrongSize);
  CFTypeRef v;
  // data is an untyped pointer with no promised alignment, so the reference is copied out
  // bytewise. Nothing is retained: the result is borrowed from the caller and valid only for the
  // duration of the set.
  std::memcpy(&v, data, sizeof v);
  KAV_ThrowIf(!v, kAudioHardwareIllegalOperationError, isNull);
  return v;
}

}  // namespace

// The five public property methods share one routing rule. The device's own ID goes to the
// matching Device_ method, and any other ID is looked up among the owned streams and controls,
// which get the same call. The client's process ID reaches owned objects only; the device's own
// answers are the same whichever client asks.
bool KAV_Device::HasProperty(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address) const {
  if (objectID == mObjectID) return Device_HasProperty(address);
  return GetOwnedObjectByID(objectID).HasProperty(objectID, clientPID, address);
}

bool KAV_Device::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                    const AudioObjectPropertyAddress& address) const {
  if (objectID == mObjectID) return Device_IsPropertySettable(address);
  return GetOwnedObjectByID(objectID).IsPropertySettable(objectID, clientPID, address);
}

UInt32 KAV_Device::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                       const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierDataSize, const void* qualifierData) const {
  if (objectID == mObjectID) return Device_GetPropertyDataSize(address);
  return GetOwnedObjectByID(objectID).GetPropertyDataSize(objectID, clientPID, address,
                                                          qualifierDataSize, qualifierData);
}

void KAV_Device::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  if (objectID == mObjectID) {
    Device_GetPropertyData(address, qualifierDataSize, qualifierData, dataSize, outDataSize,
                           outData);
    return;
  }
  GetOwnedObjectByID(objectID).GetPropertyData(objectID, clientPID, address, qualifierDataSize,
                                               qualifierData, dataSize, outDataSize, outData);
}

void KAV_Device::SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32 dataSize, const void* data) {
  if (objectID == mObjectID) {
    Device_SetPropertyData(address, dataSize, data);
    return;
  }
  KAV_Object& owned = GetOwnedObjectByID(objectID);
  // If the owned object throws, the exception leaves this method at once and the device's sample
  // rate is never touched.
  owned.SetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData, dataSize,
                        data);
  // A stream accepted the format: its rate becomes the device's.
  if (IsStreamID(objectID) && (address.mSelector == kAudioStreamPropertyVirtualFormat ||
                               address.mSelector == kAudioStreamPropertyPhysicalFormat)) {
    AudioStreamBasicDescription f;
    // Only the rate in the stream format matters to the device. A format of 48000 Hz leads to
    // RequestSampleRate(48000), the same call that setting the nominal sample rate on the device
    // ends in.
    std::memcpy(&f, data, sizeof f);
    RequestSampleRate(f.mSampleRate);
  }
}

bool KAV_Device::Device_HasProperty(const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertySafetyOffset:
    case kAudioDevicePropertyPreferredChannelsForStereo:
    case kAudioDevicePropertyPreferredChannelLayout:
      // These properties are tied to a direction, so asking for the latency in the global scope
      // gives false and in the output scope gives true.
      return inOrOut(address.mScope);
    case kAudioObjectPropertyName:
    case kAudioObjectPropertyManufacturer:
    case kAudioDevicePropertyDeviceUID:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyTransportType:
    case kAudioDevicePropertyRelatedDevices:
    case kAudioDevicePropertyClockDomain:
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioDevicePropertyDeviceIsRunning:
    case kAudioDevicePropertyStreams:
    case kAudioObjectPropertyOwnedObjects:
    case kAudioObjectPropertyControlList:
    case kAudioDevicePropertyNominalSampleRate:
    case kAudioDevicePropertyAvailableNominalSampleRates:
    case kAudioDevicePropertyZeroTimeStampPeriod:
    case kAudioDevicePropertyIcon:
    case kAudioDevicePropertyIsHidden:
    case kAudioObjectPropertyCustomPropertyInfoList:
      return true;
    default:
      // The base class is called by its qualified name on purpose. A plain HasProperty call with
      // mObjectID would enter KAV_Device::HasProperty, which sends the device's ID straight back
      // here, and the recursion would not end. The same holds for the other fallbacks to
      // KAV_AbstractDevice below.
      return isCustom(address.mSelector) || KAV_AbstractDevice::HasProperty(mObjectID, 0, address);
  }
}

bool KAV_Device::Device_IsPropertySettable(const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioDevicePropertyNominalSampleRate:
    case kAudioDeviceCustomPropertyAppVolumes:
    case kAudioDeviceCustomPropertyMusicPlayerProcessID:
    case kAudioDeviceCustomPropertyMusicPlayerBundleID:
    case kAudioDeviceCustomPropertyEnabledOutputControls:
      // The selectors answered with true are the ones Device_SetPropertyData has a case for. A new
      // settable property needs an entry in both switches.
      return true;
    case kAudioDevicePropertyPreferredChannelsForStereo:
    case kAudioDevicePropertyPreferredChannelLayout:
    case kAudioObjectPropertyOwnedObjects:
    case kAudioDevicePropertyIcon:
    case kAudioObjectPropertyCustomPropertyInfoList:
    case kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp:
    case kAudioDeviceCustomPropertyDeviceAudibleState:
      // The two custom properties in this group are worked out from client activity and the audio
      // itself, so they can be read but not written.
      return false;
    default:
      return KAV_AbstractDevice::IsPropertySettable(mObjectID, 0, address);
  }
}

// The size given here is what a caller uses to allocate the buffer that later arrives in
// Device_GetPropertyData. Each case therefore has to agree with what the matching case there
// writes, including how the scope changes the number of object IDs.
UInt32 KAV_Device::Device_GetPropertyDataSize(const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyName:
    case kAudioObjectPropertyManufacturer:
    case kAudioDevicePropertyDeviceUID:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyIcon:
      return sizeof(CFTypeRef);
    case kAudioDevicePropertyTransportType:
    case kAudioDevicePropertyRelatedDevices:
    case kAudioDevicePropertyClockDomain:
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioDevicePropertyDeviceIsRunning:
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertySafetyOffset:
    case kAudioDevicePropertyZeroTimeStampPeriod:
    case kAudioDevicePropertyIsHidden:
      return sizeof(UInt32);
    case kAudioDevicePropertyPreferredChannelsForStereo:
      return 2 * sizeof(UInt32);
    case kAudioDevicePropertyPreferredChannelLayout:
      // The layout is of variable length, so plain sizeof(AudioChannelLayout), which covers a
      // single description, would be too small for stereo.
      return audioChannelLayoutSize(2);
    case kAudioDevicePropertyStreams:
      switch (address.mScope) {
        case kAudioObjectPropertyScopeGlobal:
          // An AudioObjectID takes 4 bytes. The global scope covers the input and the output
          // stream, hence 8; a single direction has one stream, hence 4.
          return 8;
        case kAudioObjectPropertyScopeInput:
        case kAudioObjectPropertyScopeOutput:
          return 4;
        default:
          return 0;
      }
    case kAudioObjectPropertyOwnedObjects:
      switch (address.mScope) {
        case kAudioObjectPropertyScopeGlobal:
          // The count varies with the controls that are enabled, so this size can change between
          // two calls.
          return 4 * GetNumberOfSubObjects();
        case kAudioObjectPropertyScopeInput:
          // The input side owns just its stream, because volume and mute are listed on the output
          // side.
          return 4;
        case kAudioObjectPropertyScopeOutput:
          return 4 * GetNumberOfOutputSubObjects();
        default:
          return 0;
      }
    case kAudioObjectPropertyControlList:
      // The scope plays no part here, which matches the getter, where the control list is built
      // the same way for each scope.
      return 4 * GetNumberOfOutputControls();
    case kAudioDevicePropertyNominalSampleRate:
      return sizeof(Float64);
    case kAudioDevicePropertyAvailableNominalSampleRates:
      return sizeof(AudioValueRange);
    case kAudioObjectPropertyCustomPropertyInfoList:
      // The whole table is reported: six rows of three 32 bit fields, 72 bytes.
      return sizeof(kCustomProperties);
    default:
      // Each custom value travels as one CF reference, whatever the object behind it holds, so the
      // size is that of a pointer.
      if (isCustom(address.mSelector)) return sizeof(CFTypeRef);
      return KAV_AbstractDevice::GetPropertyDataSize(mObjectID, 0, address, 0, nullptr);
  }
}

void KAV_Device::Device_GetPropertyData(const AudioObjectPropertyAddress& address,
                                        UInt32 qualifierDataSize, const void* qualifierData,
                                        UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  // Writes a 32 bit answer after checking that 4 bytes fit.
  auto word = [&](UInt32 v) {
    KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kForDevice);
    KAV_Write(outData, outDataSize, v);
  };
  // Hands a CF reference to the caller, who takes over any ownership that comes with it. Values
  // from Create or Copy calls are passed in without a release afterwards. The constant CFBooleans
  // may go through here too, since releasing them on the short buffer path has no effect.
  auto ref = [&](CFTypeRef v) {
    if (dataSize < sizeof(CFTypeRef)) {
      // A copy made for the caller must not leak when it cannot be handed over.
      if (v) CFRelease(v);
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
    }
    KAV_Write(outData, outDataSize, v);
  };
  switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
    case kAudioObjectPropertyClass:
    case kAudioObjectPropertyOwner:
      // These three identify the object itself, and the base class answers them by the same call
      // as the default case.
      KAV_AbstractDevice::GetPropertyData(mObjectID, 0, address, qualifierDataSize, qualifierData,
                                          dataSize, outDataSize, outData);
      break;
    case kAudioObjectPropertyName:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      KAV_Write(outData, outDataSize, mDeviceName);
      break;
    case kAudioObjectPropertyManufacturer:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      KAV_Write(outData, outDataSize, CFSTR("Relay Audio contributors"));
      break;
    case kAudioDevicePropertyDeviceUID:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      KAV_Write(outData, outDataSize, mDeviceUID);
      break;
    case kAudioDevicePropertyModelUID:
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      KAV_Write(outData, outDataSize, mDeviceModelUID);
      break;
    case kAudioDevicePropertyRelatedDevices:
      // A buffer too small for one ID is not an error here: the caller gets zero bytes back. The
      // available sample rates below behave the same way, unlike the single value properties,
      // which throw.
      if (dataSize >= 4) {
        KAV_Write(outData, outDataSize, mObjectID);
      } else {
        outDataSize = 0;
      }
      break;
    case kAudioDevicePropertyDeviceIsRunning: {
      // mClients is changed under mStateMutex by the setters, so reads take the lock as well. The
      // locker frees it when the case's scope ends, also when word throws for lack of room.
      CAMutex::Locker locker(mStateMutex);
      word(mClients.ClientsRunningIO() ? 1 : 0);
      break;
    }
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
      KAV_ThrowIfNoRoom(dataSize, 4, "KAV_Device::GetPropertyData", address.mSelector, kForDevice);
      // The device instance for UI sounds answers 0, so it is not offered as the default device;
      // the other instance IDs answer 1.
      KAV_Write(outData, outDataSize, UInt32(mObjectID == kObjectID_Device_UI_Sounds ? 0 : 1));
      break;
    case kAudioDevicePropertyPreferredChannelsForStereo: {
      KAV_ThrowIfNoRoom(dataSize, 8, kWhere, address.mSelector, kForDevice);
      // Channel numbers count from 1 in the audio object model, so this is left on channel 1 and
      // right on channel 2.
      UInt32 channels[2] = {1, 2};
      KAV_Write(outData, outDataSize, channels);
      break;
    }
    case kAudioDevicePropertyPreferredChannelLayout: {
      UInt32 size = audioChannelLayoutSize(2);
      KAV_ThrowIfNoRoom(dataSize, size, kWhere, address.mSelector, kForDevice);
      // Clearing the whole block first gives the channel bitmap, the flags and the coordinates
      // defined values, so only the fields that are not zero need setting afterwards.
      std::memset(outData, 0, size);
      auto* layout = static_cast<AudioChannelLayout*>(outData);
      // This tag tells the reader to look at the descriptions that follow instead of a predefined
      // layout or the bitmap.
      layout->mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
      layout->mNumberChannelDescriptions = 2;
      layout->mChannelDescriptions[0].mChannelLabel = kAudioChannelLabel_Left;
      AudioChannelDescription right{};
      right.mChannelLabel = kAudioChannelLabel_Right;
      // The struct declares an array of one description, so the second is copied to its byte
      // offset instead of being indexed. With a 12 byte header and 20 byte descriptions, it begins
      // at byte 32.
      std::memcpy(static_cast<uint8_t*>(outData) + audioChannelLayoutSize(1), &right, sizeof right);
      outDataSize = size;
      break;
    }
    case kAudioDevicePropertyStreams: {
      // Input comes before output in the global scope. A single direction fills one slot, and a
      // scope that is none of the three leaves n at 0, giving an empty list.
      AudioObjectID ids[2];
      UInt32 n = 0;
      if (address.mScope == kAudioObjectPropertyScopeGlobal ||
          address.mScope == kAudioObjectPropertyScopeInput)
        ids[n++] = mInputStream.GetObjectID();
      if (address.mScope == kAudioObjectPropertyScopeGlobal ||
          address.mScope == kAudioObjectPropertyScopeOutput)
        ids[n++] = mOutputStream.GetObjectID();
      KAV_WriteIDs(outData, dataSize, outDataSize, ids, n);
      break;
    }
    case kAudioObjectPropertyOwnedObjects:
    case kAudioObjectPropertyControlList: {
      // Four slots are the most that can be filled: two streams, volume and mute. Another owned
      // object would need a larger array, as well as matching counts in
      // Device_GetPropertyDataSize.
      AudioObjectID ids[4];
      UInt32 n = 0;
      // One body serves both selectors. For the control list this flag skips the streams and makes
      // the scope irrelevant.
      bool controls = address.mSelector == kAudioObjectPropertyControlList;
      UInt32 scope = address.mScope;
      {
        // Both active flags are read under a single hold of the lock, which is given up before the
        // IDs are written out.
        CAMutex::Locker locker(mStateMutex);
        if (!controls &&
            (scope == kAudioObjectPropertyScopeGlobal || scope == kAudioObjectPropertyScopeInput))
          ids[n++] = mInputStream.GetObjectID();
        if (!controls &&
            (scope == kAudioObjectPropertyScopeGlobal || scope == kAudioObjectPropertyScopeOutput))
          ids[n++] = mOutputStream.GetObjectID();
        if (controls || scope == kAudioObjectPropertyScopeGlobal ||
            scope == kAudioObjectPropertyScopeOutput) {
          // Disabled controls are left out, and later entries move up. With volume enabled and
          // mute disabled, the global owned objects are input stream, output stream and volume, 12
          // bytes in all, while the control list is just the volume control.
          if (mVolumeControl.IsActive()) ids[n++] = mVolumeControl.GetObjectID();
          if (mMuteControl.IsActive()) ids[n++] = mMuteControl.GetObjectID();
        }
      }
      KAV_WriteIDs(outData, dataSize, outDataSize, ids, n);
      break;
    }
    case kAudioDevicePropertyNominalSampleRate:
      KAV_ThrowIfNoRoom(dataSize, sizeof(Float64), kWhere, address.mSelector, kForDevice);
      KAV_Write(outData, outDataSize, GetSampleRate());
      break;
    case kAudioDevicePropertyAvailableNominalSampleRates:
      if (dataSize >= sizeof(AudioValueRange)) {
        // One continuous range from 1 Hz to 1 GHz stands in for a list of discrete rates, which is
        // why the size answer is a single AudioValueRange.
        KAV_Write(outData, outDataSize, AudioValueRange{1.0, 1000000000.0});
      } else {
        outDataSize = 0;
      }
      break;
    case kAudioDevicePropertyZeroTimeStampPeriod:
      // The period is given in frames and equals the length of the loopback ring buffer, so one
      // period corresponds to one trip around the ring.
      word(kLoopbackRingBufferFrameSize);
      break;
    case kAudioDevicePropertyIcon: {
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      // The plug-in is loaded into a host process, so the main bundle would be the host's; the
      // plug-in's own bundle has to be found by its identifier. The lookup follows the Get rule,
      // so the bundle is not released here.
      CFBundleRef bundle = CFBundleGetBundleWithIdentifier(KAV_PlugIn::GetBundleID());
      KAV_ThrowIf(!bundle, kAudioHardwareUnspecifiedError,
                  "KAV_Device::Device_GetPropertyData: could not get the plugin bundle for "
                  "kAudioDevicePropertyIcon");
      CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR("DeviceIcon.icns"), nullptr, nullptr);
      // The URL is null when the icon is absent from the bundle's resources, and that ends in an
      // error instead of a null answer.
      KAV_ThrowIf(
          !url, kAudioHardwareUnspecifiedError,
          "KAV_Device::Device_GetPropertyData: could not get the URL for kAudioDevicePropertyIcon");
      // The URL comes from a Copy call, and its reference passes to the caller, so it is not
      // released here.
      KAV_Write(outData, outDataSize, url);
      break;
    }
    case kAudioObjectPropertyCustomPropertyInfoList: {
      // A short buffer gets as many whole rows as fit. With 12 byte rows, 30 bytes hold 2 rows and
      // outDataSize becomes 24. The limit of 6 has to follow the number of rows in
      // kCustomProperties; if it were larger, the copy would read past the table.
      UInt32 n = std::min<UInt32>(dataSize / sizeof(AudioServerPlugInCustomPropertyInfo), 6);
      std::memcpy(outData, kCustomProperties, n * sizeof(AudioServerPlugInCustomPropertyInfo));
      outDataSize = n * UInt32(sizeof(AudioServerPlugInCustomPropertyInfo));
      break;
    }
    case kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp: {
      CAMutex::Locker locker(mStateMutex);
      ref(mClients.ClientsOtherThanKAVAppRunningIO() ? kCFBooleanTrue : kCFBooleanFalse);
      break;
    }
    case kAudioDeviceCustomPropertyDeviceAudibleState: {
      // Checking the room before creating the number means a short buffer costs no allocation. The
      // remaining custom cases check in the same order, ahead of taking the lock.
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      SInt32 state = mAudibleState.GetState();
      ref(CFNumberCreate(nullptr, kCFNumberSInt32Type, &state));
      break;
    }
    case kAudioDeviceCustomPropertyEnabledOutputControls: {
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      CAMutex::Locker locker(mStateMutex);
      // Position carries the meaning: element 0 is volume and element 1 is mute. The setter reads
      // the array in the same order, so the two must change together.
      const void* values[2] = {mVolumeControl.IsActive() ? kCFBooleanTrue : kCFBooleanFalse,
                               mMuteControl.IsActive() ? kCFBooleanTrue : kCFBooleanFalse};
      ref(CFArrayCreate(nullptr, values, 2, kCFTypeArrayCallBacks));
      break;
    }
    case kAudioDeviceCustomPropertyMusicPlayerProcessID: {
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      CAMutex::Locker locker(mStateMutex);
      int pid = mClients.GetMusicPlayerProcessIDProperty();
      // The number is built from a plain int, the same type the setter extracts, so a process ID
      // survives a set followed by a get.
      ref(CFNumberCreate(nullptr, kCFNumberIntType, &pid));
      break;
    }
    case kAudioDeviceCustomPropertyMusicPlayerBundleID: {
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      CAMutex::Locker locker(mStateMutex);
      // The Copy call returns a reference that the caller comes to own through ref, so it is not
      // released here.
      ref(mClients.CopyMusicPlayerBundleIDProperty());
      break;
    }
    case kAudioDeviceCustomPropertyAppVolumes: {
      KAV_ThrowIfNoRoom(dataSize, sizeof(CFTypeRef), kWhere, address.mSelector, kForDevice);
      CAMutex::Locker locker(mStateMutex);
      ref(mClients.CopyClientRelativeVolumesAsAppVolumes());
      break;
    }
    default:
      KAV_AbstractDevice::GetPropertyData(mObjectID, 0, address, qualifierDataSize, qualifierData,
                                          dataSize, outDataSize, outData);
  }
}

// The cases for custom properties share one pattern: check the size, the null reference and the CF
// type before any state is touched, then apply the change. Those that alter mClients do so under
// mStateMutex and notify listeners only after the lock is gone, and only if something changed.
void KAV_Device::Device_SetPropertyData(const AudioObjectPropertyAddress& address, UInt32 dataSize,
                                        const void* data) {
  switch (address.mSelector) {
    case kAudioDevicePropertyNominalSampleRate: {
      KAV_ThrowIf(dataSize < sizeof(Float64), kAudioHardwareBadPropertySizeError,
                  "KAV_Device::Device_SetPropertyData: wrong size for the data for "
                  "kAudioDevicePropertyNominalSampleRate");
      Float64 rate;
      std::memcpy(&rate, data, sizeof rate);
      // The rate is passed on as a request and nothing is announced from here.
      RequestSampleRate(rate);
      break;
    }
    case kAudioDeviceCustomPropertyEnabledOutputControls: {
      CFTypeRef v = customValue(dataSize, data,
                                "KAV_Device::Device_SetPropertyData: wrong size for the data for "
                                "kAudioDeviceCustomPropertyEnabledOutputControls",
                                "KAV_Device::Device_SetPropertyData: null reference given for "
                                "kAudioDeviceCustomPropertyEnabledOutputControls");
      // The cast to CFArrayRef below checks nothing at run time, so the type ID has to be compared
      // first. Each CF value in this method is tested this way before its cast.
      KAV_ThrowIf(CFGetTypeID(v) != CFArrayGetTypeID(), kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: CFType given for "
                  "kAudioDeviceCustomPropertyEnabledOutputControls was not a CFArray");
      auto array = static_cast<CFArrayRef>(v);
      // The count must be settled before elements 0 and 1 are fetched, because reading a CFArray
      // beyond its end is undefined.
      KAV_ThrowIf(CFArrayGetCount(array) != 2, kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: Expected the CFArray given for "
                  "kAudioDeviceCustomPropertyEnabledOutputControls to have exactly 2 elements");
      CFTypeRef volume = CFArrayGetValueAtIndex(array, 0);
      CFTypeRef mute = CFArrayGetValueAtIndex(array, 1);
      // The outer array can hold values of any type, so each element gets its own null and type
      // check. Both are checked before the request is made, so a bad mute element does not leave
      // volume changed alone.
      KAV_ThrowIf(!volume || CFGetTypeID(volume) != CFBooleanGetTypeID(),
                  kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: Expected CFBoolean for volume elem of "
                  "kAudioDeviceCustomPropertyEnabledOutputControls");
      KAV_ThrowIf(!mute || CFGetTypeID(mute) != CFBooleanGetTypeID(),
                  kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: Expected CFBoolean for mute elem of "
                  "kAudioDeviceCustomPropertyEnabledOutputControls");
      // An array of true and false asks for the volume control to be enabled and the mute control
      // to be disabled, in one request.
      RequestEnabledControls(CFBooleanGetValue(static_cast<CFBooleanRef>(volume)),
                             CFBooleanGetValue(static_cast<CFBooleanRef>(mute)));
      break;
    }
    case kAudioDeviceCustomPropertyMusicPlayerProcessID: {
      CFTypeRef v = customValue(dataSize, data,
                                "KAV_Device::Device_SetPropertyData: wrong size for the data for "
                                "kAudioDeviceCustomPropertyMusicPlayerProcessID",
                                "KAV_Device::Device_SetPropertyData: null reference given for "
                                "kAudioDeviceCustomPropertyMusicPlayerProcessID");
      KAV_ThrowIf(CFGetTypeID(v) != CFNumberGetTypeID(), kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: CFType given for "
                  "kAudioDeviceCustomPropertyMusicPlayerProcessID was not a CFNumber");
      int pid = 0;
      // CFNumberGetValue returns false when the conversion loses information. A value of
      // 3000000000 does not fit a 32 bit int and 12.5 is not whole, so both are refused instead of
      // being used as a wrong process ID.
      KAV_ThrowIf(!CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberIntType, &pid),
                  kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: probable error from CFNumberGetValue when "
                  "reading pid for "
                  "kAudioDeviceCustomPropertyMusicPlayerProcessID");
      // Declared outside the inner block so that the result outlives the lock and can decide about
      // the notification.
      bool changed;
      {
        CAMutex::Locker locker(mStateMutex);
        // The client code reports a bad process ID with its own exception type. It is turned into
        // a CAException carrying a status code here; the locker releases the mutex as the
        // exception passes, and no notification is sent.
        try {
          changed = mClients.SetMusicPlayer(pid_t(pid));
        } catch (const KAV_InvalidClientPIDException&) {
          throw CAException(kAudioHardwareIllegalOperationError);
        }
      }
      // Process ID and bundle ID are two ways of naming the same music player, so a change through
      // either one is announced for both.
      if (changed)
        KAV_PlugIn::NotifyLater(mObjectID, {kAudioDeviceCustomPropertyMusicPlayerProcessID,
                                            kAudioDeviceCustomPropertyMusicPlayerBundleID});
      break;
    }
    case kAudioDeviceCustomPropertyMusicPlayerBundleID: {
      CFTypeRef v = customValue(
          dataSize, data,
          "KAV_Device::Device_SetPropertyData: wrong size for the data for "
          "kAudioDeviceCustomPropertyMusicPlayerBundleID",
          "KAV_Device::Device_SetPropertyData: kAudioDeviceCustomPropertyMusicPlayerBundleID "
          "cannot be set to NULL");
      // The string type matches the table row for this property, the only one declared as
      // CFString.
      KAV_ThrowIf(CFGetTypeID(v) != CFStringGetTypeID(), kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: CFType given for "
                  "kAudioDeviceCustomPropertyMusicPlayerBundleID was not a CFString");
      bool changed;
      {
        CAMutex::Locker locker(mStateMutex);
        // The CFStringRef argument picks a different overload of SetMusicPlayer from the one used
        // for a process ID.
        changed = mClients.SetMusicPlayer(static_cast<CFStringRef>(v));
      }
      if (changed)
        KAV_PlugIn::NotifyLater(mObjectID, {kAudioDeviceCustomPropertyMusicPlayerBundleID,
                                            kAudioDeviceCustomPropertyMusicPlayerProcessID});
      break;
    }
    case kAudioDeviceCustomPropertyAppVolumes: {
      CFTypeRef v = customValue(
          dataSize, data,
          "KAV_Device::Device_SetPropertyData: wrong size for the data for "
          "kAudioDeviceCustomPropertyAppVolumes",
          "KAV_Device::Device_SetPropertyData: kAudioDeviceCustomPropertyAppVolumes cannot be "
          "set to NULL");
      KAV_ThrowIf(CFGetTypeID(v) != CFArrayGetTypeID(), kAudioHardwareIllegalOperationError,
                  "KAV_Device::Device_SetPropertyData: CFType given for "
                  "kAudioDeviceCustomPropertyAppVolumes was "
                  "not a CFArray");
      bool changed;
      {
        CAMutex::Locker locker(mStateMutex);
        // A bad volume and a bad pan position raise different exceptions, but both come out as the
        // same illegal operation error, so the caller cannot tell them apart by the code.
        try {
          changed = mClients.SetClientsRelativeVolumes(static_cast<CFArrayRef>(v));
        } catch (const KAV_InvalidClientRelativeVolumeException&) {
          throw CAException(kAudioHardwareIllegalOperationError);
        } catch (const KAV_InvalidClientPanPositionException&) {
          throw CAException(kAudioHardwareIllegalOperationError);
        }
      }
      // Setting volumes that change nothing stays silent, which spares listeners a needless read
      // of the whole list.
      if (changed) KAV_PlugIn::NotifyLater(mObjectID, {kAudioDeviceCustomPropertyAppVolumes});
      break;
    }
    default:
      // Selectors without a case above go to the base class, with 0 for the client and no
      // qualifier, since this method receives neither.
      KAV_AbstractDevice::SetPropertyData(mObjectID, 0, address, 0, nullptr, dataSize, data);
  }
}
