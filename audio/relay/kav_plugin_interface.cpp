// The driver's interface table and factory: every call the audio server
// makes arrives here, is checked, routed by object ID and has its failures
// turned into status codes. No exception leaves this file.
#include <atomic>
#include <cstring>

#include "audio/relay/kav_device.h"
#include "audio/relay/kav_null_device.h"
#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_types.h"
#include "audio/relay/kav_utils.h"

namespace {

// The objects live as long as the library stays loaded. When it is unloaded,
// or the process ends, they go with it, and so do the devices' worker
// threads, which would otherwise run on in code that is no longer mapped.
struct UnloadTeardown {
  ~UnloadTeardown() {
    KAV_Device::DestroyInstances();
    KAV_NullDevice::DestroyInstance();
    KAV_PlugIn::DestroyInstance();
  }
} gUnloadTeardown;

HRESULT KAV_QueryInterface(void* inDriver, REFIID inUUID, LPVOID* outInterface);
ULONG KAV_AddRef(void* inDriver);
ULONG KAV_Release(void* inDriver);
OSStatus KAV_Initialize(AudioServerPlugInDriverRef inDriver, AudioServerPlugInHostRef inHost);
OSStatus KAV_CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                          const AudioServerPlugInClientInfo*, AudioObjectID*);
OSStatus KAV_DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID);
OSStatus KAV_AddDeviceClient(AudioServerPlugInDriverRef, AudioObjectID,
                             const AudioServerPlugInClientInfo*);
OSStatus KAV_RemoveDeviceClient(AudioServerPlugInDriverRef, AudioObjectID,
                                const AudioServerPlugInClientInfo*);
OSStatus KAV_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef, AudioObjectID, UInt64,
                                              void*);
OSStatus KAV_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef, AudioObjectID, UInt64,
                                            void*);
Boolean KAV_HasProperty(AudioServerPlugInDriverRef, AudioObjectID, pid_t,
                        const AudioObjectPropertyAddress*);
OSStatus KAV_IsPropertySettable(AudioServerPlugInDriverRef, AudioObjectID, pid_t,
                                const AudioObjectPropertyAddress*, Boolean*);
OSStatus KAV_GetPropertyDataSize(AudioServerPlugInDriverRef, AudioObjectID, pid_t,
                                 const AudioObjectPropertyAddress*, UInt32, const void*, UInt32*);
OSStatus KAV_GetPropertyData(AudioServerPlugInDriverRef, AudioObjectID, pid_t,
                             const AudioObjectPropertyAddress*, UInt32, const void*, UInt32,
                             UInt32*, void*);
OSStatus KAV_SetPropertyData(AudioServerPlugInDriverRef, AudioObjectID, pid_t,
                             const AudioObjectPropertyAddress*, UInt32, const void*, UInt32,
                             const void*);
OSStatus KAV_StartIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32);
OSStatus KAV_StopIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32);
OSStatus KAV_GetZeroTimeStamp(AudioServerPlugInDriverRef, AudioObjectID, UInt32, Float64*, UInt64*,
                              UInt64*);
OSStatus KAV_WillDoIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, Boolean*,
                               Boolean*);
OSStatus KAV_BeginIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
                              const AudioServerPlugInIOCycleInfo*);
OSStatus KAV_DoIOOperation(AudioServerPlugInDriverRef, AudioObjectID, AudioObjectID, UInt32, UInt32,
                           UInt32, const AudioServerPlugInIOCycleInfo*, void*, void*);
OSStatus KAV_EndIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
                            const AudioServerPlugInIOCycleInfo*);

AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface = {
    nullptr,
    KAV_QueryInterface,
    KAV_AddRef,
    KAV_Release,
    KAV_Initialize,
    KAV_CreateDevice,
    KAV_DestroyDevice,
    KAV_AddDeviceClient,
    KAV_RemoveDeviceClient,
    KAV_PerformDeviceConfigurationChange,
    KAV_AbortDeviceConfigurationChange,
    KAV_HasProperty,
    KAV_IsPropertySettable,
    KAV_GetPropertyDataSize,
    KAV_GetPropertyData,
    KAV_SetPropertyData,
    KAV_StartIO,
    KAV_StopIO,
    KAV_GetZeroTimeStamp,
    KAV_WillDoIOOperation,
    KAV_BeginIOOperation,
    KAV_DoIOOperation,
    KAV_EndIOOperation,
};
AudioServerPlugInDriverInterface* gAudioServerPlugInDriverInterfacePtr =
    &gAudioServerPlugInDriverInterface;
AudioServerPlugInDriverRef gAudioServerPlugInDriverRef = &gAudioServerPlugInDriverInterfacePtr;
// Server threads call AddRef and Release concurrently.
std::atomic<UInt32> gAudioServerPlugInDriverRefCount{1};

bool isDriver(const void* driver) { return driver == gAudioServerPlugInDriverRef; }

// A notice and the status for a bad argument.
OSStatus refuse(const char* entry, const char* failure, OSStatus status) {
  DebugMsg("%s: %s", entry, failure);
  return status;
}

KAV_AbstractDevice* KAV_LookUpDevice(AudioObjectID objectID) {
  switch (objectID) {
    case kObjectID_Device:
      return KAV_Device::GetInstance();
    case kObjectID_Device_UI_Sounds:
      return KAV_Device::GetUISoundsInstance();
    case kObjectID_Device_Null:
      return KAV_NullDevice::GetInstance();
    default:
      DebugMsg("KAV_LookUpDevice: unknown device");
      return nullptr;
  }
}

KAV_Object* KAV_LookUpOwnerObject(AudioObjectID objectID) {
  switch (objectID) {
    case kObjectID_PlugIn:
      return KAV_PlugIn::GetInstance();
    case kObjectID_Device:
    case kObjectID_Stream_Input:
    case kObjectID_Stream_Output:
    case kObjectID_Volume_Output_Master:
    case kObjectID_Mute_Output_Master:
      return KAV_Device::GetInstance();
    case kObjectID_Device_Null:
    case kObjectID_Stream_Null:
      return KAV_NullDevice::GetInstance();
    case kObjectID_Device_UI_Sounds:
    case kObjectID_Stream_Input_UI_Sounds:
    case kObjectID_Stream_Output_UI_Sounds:
    case kObjectID_Volume_Output_Master_UI_Sounds:
      return KAV_Device::GetUISoundsInstance();
    default:
      DebugMsg("KAV_LookUpOwnerObject: unknown object");
      return nullptr;
  }
}

// Runs work inside the entry points' one catch frame.
template <typename Work>
OSStatus guarded(Work work, void (*onUnknown)() = nullptr) {
  try {
    work();
    return 0;
  } catch (const CAException& e) {
    return e.GetError();
  } catch (...) {
    if (onUnknown) onUnknown();
    return kAudioHardwareUnspecifiedError;
  }
}

HRESULT KAV_QueryInterface(void* inDriver, REFIID inUUID, LPVOID* outInterface) {
  if (!isDriver(inDriver))
    return refuse("KAV_QueryInterface", "bad driver reference", kAudioHardwareBadObjectError);
  if (!outInterface)
    return refuse("KAV_QueryInterface", "no place to store the returned interface",
                  kAudioHardwareIllegalOperationError);
  CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(nullptr, inUUID);
  if (!requested)
    return refuse("KAV_QueryInterface", "failed to create the CFUUIDRef",
                  kAudioHardwareIllegalOperationError);
  bool known =
      CFEqual(requested, IUnknownUUID) || CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID);
  CFRelease(requested);
  if (!known)
    return refuse("KAV_QueryInterface", "requested interface is unsupported", E_NOINTERFACE);
  UInt32 count = gAudioServerPlugInDriverRefCount.load();
  do {
    if (count == UINT32_MAX)
      return refuse("KAV_QueryInterface", "the ref count is maxxed out", E_NOINTERFACE);
  } while (!gAudioServerPlugInDriverRefCount.compare_exchange_weak(count, count + 1));
  *outInterface = gAudioServerPlugInDriverRef;
  return 0;
}

ULONG KAV_AddRef(void* inDriver) {
  if (!isDriver(inDriver)) return 0;
  UInt32 count = gAudioServerPlugInDriverRefCount.load();
  do {
    if (count == UINT32_MAX) {
      DebugMsg("KAV_AddRef: out of references");
      return 0;
    }
  } while (!gAudioServerPlugInDriverRefCount.compare_exchange_weak(count, count + 1));
  return count + 1;
}

ULONG KAV_Release(void* inDriver) {
  if (!isDriver(inDriver)) return 0;
  UInt32 count = gAudioServerPlugInDriverRefCount.load();
  do {
    if (count == 0) {
      DebugMsg("KAV_Release: out of references");
      return 0;
    }
  } while (!gAudioServerPlugInDriverRefCount.compare_exchange_weak(count, count - 1));
  // Nothing is freed at 0: every object lives as long as the library is loaded.
  return count - 1;
}

OSStatus KAV_Initialize(AudioServerPlugInDriverRef inDriver, AudioServerPlugInHostRef inHost) {
  if (!isDriver(inDriver))
    return refuse("KAV_Initialize", "bad driver reference", kAudioHardwareBadObjectError);
  return guarded([&] {
    KAV_PlugIn::SetHost(inHost);
    KAV_Device::GetInstance();
    KAV_Device::GetUISoundsInstance();
    KAV_NullDevice::GetInstance();
  });
}

OSStatus KAV_CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                          const AudioServerPlugInClientInfo*, AudioObjectID*) {
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus KAV_DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) {
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus clientCall(const char* entry, AudioServerPlugInDriverRef inDriver,
                    AudioObjectID inDeviceObjectID, const AudioServerPlugInClientInfo* inClientInfo,
                    bool add) {
  if (!isDriver(inDriver))
    return refuse(entry, "bad driver reference", kAudioHardwareBadObjectError);
  if (!inClientInfo) return refuse(entry, "no client info", kAudioHardwareIllegalOperationError);
  KAV_AbstractDevice* device = KAV_LookUpDevice(inDeviceObjectID);
  if (!device) return refuse(entry, "unknown device", kAudioHardwareBadObjectError);
  try {
    add ? device->AddClient(*inClientInfo) : device->RemoveClient(*inClientInfo);
    return 0;
  } catch (const CAException& e) {
    return e.GetError();
  } catch (const KAV_InvalidClientException&) {
    return kAudioHardwareIllegalOperationError;
  } catch (...) {
    return kAudioHardwareUnspecifiedError;
  }
}

OSStatus KAV_AddDeviceClient(AudioServerPlugInDriverRef d, AudioObjectID id,
                             const AudioServerPlugInClientInfo* info) {
  return clientCall("KAV_AddDeviceClient", d, id, info, true);
}

OSStatus KAV_RemoveDeviceClient(AudioServerPlugInDriverRef d, AudioObjectID id,
                                const AudioServerPlugInClientInfo* info) {
  return clientCall("KAV_RemoveDeviceClient", d, id, info, false);
}

OSStatus configCall(const char* entry, AudioServerPlugInDriverRef inDriver, AudioObjectID deviceID,
                    UInt64 action, void* info, bool perform) {
  if (!isDriver(inDriver))
    return refuse(entry, "bad driver reference", kAudioHardwareBadObjectError);
  KAV_AbstractDevice* device = KAV_LookUpDevice(deviceID);
  if (!device) return refuse(entry, "unknown device", kAudioHardwareBadDeviceError);
  return guarded([&] {
    perform ? device->PerformConfigChange(action, info) : device->AbortConfigChange(action, info);
  });
}

OSStatus KAV_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef d, AudioObjectID id,
                                              UInt64 action, void* info) {
  return configCall("KAV_PerformDeviceConfigurationChange", d, id, action, info, true);
}

OSStatus KAV_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef d, AudioObjectID id,
                                            UInt64 action, void* info) {
  return configCall("KAV_AbortDeviceConfigurationChange", d, id, action, info, false);
}

void logUnknownPropertyException(const char* entry, AudioObjectID objectID,
                                 const AudioObjectPropertyAddress* address) {
  LogError("KAV_PlugInInterface::%s: unknown exception. (object: %u, address: %u)", entry, objectID,
           address ? address->mSelector : 0);
}

Boolean KAV_HasProperty(AudioServerPlugInDriverRef inDriver, AudioObjectID objectID,
                        pid_t clientPID, const AudioObjectPropertyAddress* address) {
  if (!isDriver(inDriver)) return refuse("KAV_HasProperty", "bad driver reference", 0);
  if (!address) return refuse("KAV_HasProperty", "no address", 0);
  try {
    KAV_Object* owner = KAV_LookUpOwnerObject(objectID);
    return owner && owner->HasProperty(objectID, clientPID, *address);
  } catch (const CAException&) {
    return false;
  } catch (...) {
    logUnknownPropertyException("KAV_HasProperty", objectID, address);
    return false;
  }
}

// The shared start of the property calls: checks, then the owner, which must have the property.
template <typename Work>
OSStatus propertyCall(const char* entry, AudioServerPlugInDriverRef inDriver,
                      AudioObjectID objectID, pid_t clientPID,
                      const AudioObjectPropertyAddress* address, Work work) {
  if (!isDriver(inDriver))
    return refuse(entry, "bad driver reference", kAudioHardwareBadObjectError);
  if (!address) return refuse(entry, "no address", kAudioHardwareIllegalOperationError);
  try {
    KAV_Object* owner = KAV_LookUpOwnerObject(objectID);
    if (!owner) return kAudioHardwareBadObjectError;
    if (!owner->HasProperty(objectID, clientPID, *address))
      return kAudioHardwareUnknownPropertyError;
    return work(*owner);
  } catch (const CAException& e) {
    return e.GetError();
  } catch (...) {
    logUnknownPropertyException(entry, objectID, address);
    return kAudioHardwareUnspecifiedError;
  }
}

OSStatus KAV_IsPropertySettable(AudioServerPlugInDriverRef d, AudioObjectID objectID,
                                pid_t clientPID, const AudioObjectPropertyAddress* address,
                                Boolean* outIsSettable) {
  if (isDriver(d) && address && !outIsSettable)
    return refuse("KAV_IsPropertySettable", "no place to put the return value",
                  kAudioHardwareIllegalOperationError);
  return propertyCall(
      "KAV_IsPropertySettable", d, objectID, clientPID, address, [&](KAV_Object& owner) {
        *outIsSettable = owner.IsPropertySettable(objectID, clientPID, *address) ? 1 : 0;
        return OSStatus(0);
      });
}

OSStatus KAV_GetPropertyDataSize(AudioServerPlugInDriverRef d, AudioObjectID objectID,
                                 pid_t clientPID, const AudioObjectPropertyAddress* address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32* outDataSize) {
  if (isDriver(d) && address && !outDataSize)
    return refuse("KAV_GetPropertyDataSize", "no place to put the return value",
                  kAudioHardwareIllegalOperationError);
  return propertyCall("KAV_GetPropertyDataSize", d, objectID, clientPID, address,
                      [&](KAV_Object& owner) {
                        *outDataSize = owner.GetPropertyDataSize(objectID, clientPID, *address,
                                                                 qualifierDataSize, qualifierData);
                        return OSStatus(0);
                      });
}

OSStatus KAV_GetPropertyData(AudioServerPlugInDriverRef d, AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress* address, UInt32 qualifierDataSize,
                             const void* qualifierData, UInt32 dataSize, UInt32* outDataSize,
                             void* outData) {
  if (isDriver(d) && address && !outDataSize)
    return refuse("KAV_GetPropertyData", "no place to put the return value size",
                  kAudioHardwareIllegalOperationError);
  if (isDriver(d) && address && !outData)
    return refuse("KAV_GetPropertyData", "no place to put the return value",
                  kAudioHardwareIllegalOperationError);
  return propertyCall("KAV_GetPropertyData", d, objectID, clientPID, address,
                      [&](KAV_Object& owner) {
                        UInt32 written = 0;
                        owner.GetPropertyData(objectID, clientPID, *address, qualifierDataSize,
                                              qualifierData, dataSize, written, outData);
                        *outDataSize = written;
                        return OSStatus(0);
                      });
}

OSStatus KAV_SetPropertyData(AudioServerPlugInDriverRef d, AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress* address, UInt32 qualifierDataSize,
                             const void* qualifierData, UInt32 dataSize, const void* data) {
  if (isDriver(d) && address && !data)
    return refuse("KAV_SetPropertyData", "no data", kAudioHardwareIllegalOperationError);
  return propertyCall("KAV_SetPropertyData", d, objectID, clientPID, address,
                      [&](KAV_Object& owner) {
                        if (!owner.IsPropertySettable(objectID, clientPID, *address))
                          return kAudioHardwareUnsupportedOperationError;
                        owner.SetPropertyData(objectID, clientPID, *address, qualifierDataSize,
                                              qualifierData, dataSize, data);
                        return OSStatus(0);
                      });
}

// The device entry points' common checks.
KAV_AbstractDevice* deviceFor(const char* entry, AudioServerPlugInDriverRef inDriver,
                              AudioObjectID deviceID, OSStatus& status) {
  if (!isDriver(inDriver)) {
    status = refuse(entry, "bad driver reference", kAudioHardwareBadObjectError);
    return nullptr;
  }
  KAV_AbstractDevice* device = KAV_LookUpDevice(deviceID);
  if (!device) status = refuse(entry, "unknown device", kAudioHardwareBadDeviceError);
  return device;
}

OSStatus KAV_StartIO(AudioServerPlugInDriverRef d, AudioObjectID deviceID, UInt32 clientID) {
  OSStatus status = 0;
  KAV_AbstractDevice* device = deviceFor("KAV_StartIO", d, deviceID, status);
  return device ? guarded([&] { device->StartIO(clientID); }) : status;
}

OSStatus KAV_StopIO(AudioServerPlugInDriverRef d, AudioObjectID deviceID, UInt32 clientID) {
  OSStatus status = 0;
  KAV_AbstractDevice* device = deviceFor("KAV_StopIO", d, deviceID, status);
  return device ? guarded([&] { device->StopIO(clientID); }) : status;
}

OSStatus KAV_GetZeroTimeStamp(AudioServerPlugInDriverRef d, AudioObjectID deviceID, UInt32,
                              Float64* outSampleTime, UInt64* outHostTime, UInt64* outSeed) {
  OSStatus status = 0;
  KAV_AbstractDevice* device = deviceFor("KAV_GetZeroTimeStamp", d, deviceID, status);
  if (!device) return status;
  if (!outSampleTime)
    return refuse("KAV_GetZeroTimeStamp", "no place to put the sample time",
                  kAudioHardwareIllegalOperationError);
  if (!outHostTime)
    return refuse("KAV_GetZeroTimeStamp", "no place to put the host time",
                  kAudioHardwareIllegalOperationError);
  if (!outSeed)
    return refuse("KAV_GetZeroTimeStamp", "no place to put the seed",
                  kAudioHardwareIllegalOperationError);
  return guarded([&] { device->GetZeroTimeStamp(*outSampleTime, *outHostTime, *outSeed); });
}

OSStatus KAV_WillDoIOOperation(AudioServerPlugInDriverRef d, AudioObjectID deviceID, UInt32,
                               UInt32 operationID, Boolean* outWillDo, Boolean* outWillDoInPlace) {
  OSStatus status = 0;
  KAV_AbstractDevice* device = deviceFor("KAV_WillDoIOOperation", d, deviceID, status);
  if (!device) return status;
  if (!outWillDo)
    return refuse("KAV_WillDoIOOperation", "no place to put the will-do return value",
                  kAudioHardwareIllegalOperationError);
  if (!outWillDoInPlace)
    return refuse("KAV_WillDoIOOperation", "no place to put the in-place return value",
                  kAudioHardwareIllegalOperationError);
  return guarded([&] {
    bool willDo = false;
    bool inPlace = true;
    device->WillDoIOOperation(operationID, willDo, inPlace);
    *outWillDo = willDo ? 1 : 0;
    *outWillDoInPlace = inPlace ? 1 : 0;
  });
}

void logIOException(const char* entry, AudioObjectID deviceID, UInt32 operationID) {
  DebugMsg("KAV_PlugInInterface::%s: unknown exception. (device: %s, operation: %u)", entry,
           deviceID == kObjectID_Device ? "KAVDevice" : "other", operationID);
}

template <typename Work>
OSStatus ioCall(const char* entry, AudioServerPlugInDriverRef d, AudioObjectID deviceID,
                UInt32 operationID, const AudioServerPlugInIOCycleInfo* cycleInfo, Work work) {
  OSStatus status = 0;
  KAV_AbstractDevice* device = deviceFor(entry, d, deviceID, status);
  if (!device) return status;
  if (!cycleInfo) return refuse(entry, "no cycle info", kAudioHardwareIllegalOperationError);
  try {
    work(*device);
    return 0;
  } catch (const CAException& e) {
    return e.GetError();
  } catch (...) {
    logIOException(entry, deviceID, operationID);
    return kAudioHardwareUnspecifiedError;
  }
}

OSStatus KAV_BeginIOOperation(AudioServerPlugInDriverRef d, AudioObjectID deviceID, UInt32 clientID,
                              UInt32 operationID, UInt32 frames,
                              const AudioServerPlugInIOCycleInfo* cycleInfo) {
  return ioCall("KAV_BeginIOOperation", d, deviceID, operationID, cycleInfo,
                [&](KAV_AbstractDevice& device) {
                  device.BeginIOOperation(operationID, frames, *cycleInfo, clientID);
                });
}

OSStatus KAV_DoIOOperation(AudioServerPlugInDriverRef d, AudioObjectID deviceID,
                           AudioObjectID streamID, UInt32 clientID, UInt32 operationID,
                           UInt32 frames, const AudioServerPlugInIOCycleInfo* cycleInfo,
                           void* mainBuffer, void* secondaryBuffer) {
  return ioCall("KAV_DoIOOperation", d, deviceID, operationID, cycleInfo,
                [&](KAV_AbstractDevice& device) {
                  device.DoIOOperation(streamID, clientID, operationID, frames, *cycleInfo,
                                       mainBuffer, secondaryBuffer);
                });
}

OSStatus KAV_EndIOOperation(AudioServerPlugInDriverRef d, AudioObjectID deviceID, UInt32 clientID,
                            UInt32 operationID, UInt32 frames,
                            const AudioServerPlugInIOCycleInfo* cycleInfo) {
  return ioCall("KAV_EndIOOperation", d, deviceID, operationID, cycleInfo,
                [&](KAV_AbstractDevice& device) {
                  device.EndIOOperation(operationID, frames, *cycleInfo, clientID);
                });
}

}  // namespace

// The bundle's factory, named in its property list.
extern "C" __attribute__((visibility("default"))) void* KAV_Create(CFAllocatorRef,
                                                                   CFUUIDRef requestedTypeUUID) {
  if (!requestedTypeUUID || !CFEqual(requestedTypeUUID, kAudioServerPlugInTypeUUID)) return nullptr;
  if (!KAV_PlugIn::GetInstance()) return nullptr;
  return gAudioServerPlugInDriverRef;
}
