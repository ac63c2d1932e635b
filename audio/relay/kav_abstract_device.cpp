#include "audio/relay/kav_abstract_device.h"

#include "audio/relay/kav_utils.h"

namespace {
constexpr const char* kWhere = "KAV_AbstractDevice::GetPropertyData";
constexpr const char* kForDevice = " for the device";
}  // namespace

KAV_AbstractDevice::KAV_AbstractDevice(AudioObjectID objectID, AudioObjectID ownerObjectID)
    : KAV_Object(objectID, kAudioDeviceClassID, kAudioObjectClassID, ownerObjectID) {}

bool KAV_AbstractDevice::HasProperty(AudioObjectID objectID, pid_t clientPID,
                                     const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioDevicePropertyRelatedDevices:
    case kAudioDevicePropertyClockDomain:
    case kAudioObjectPropertyControlList:
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
    case kAudioDevicePropertyDeviceIsRunning:
    case kAudioDevicePropertyIsHidden:
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioObjectPropertyManufacturer:
    case kAudioObjectPropertyName:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyAvailableNominalSampleRates:
    case kAudioDevicePropertyNominalSampleRate:
    case kAudioDevicePropertyZeroTimeStampPeriod:
    case kAudioDevicePropertySafetyOffset:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
    case kAudioDevicePropertyStreams:
    case kAudioDevicePropertyTransportType:
    case kAudioDevicePropertyDeviceUID:
      return true;
    default:
      return KAV_Object::HasProperty(objectID, clientPID, address);
  }
}

bool KAV_AbstractDevice::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                            const AudioObjectPropertyAddress& address) const {
  if (HasProperty(objectID, clientPID, address) &&
      !KAV_Object::HasProperty(objectID, clientPID, address))
    return false;
  return KAV_Object::IsPropertySettable(objectID, clientPID, address);
}

UInt32 KAV_AbstractDevice::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                               const AudioObjectPropertyAddress& address,
                                               UInt32 qualifierDataSize,
                                               const void* qualifierData) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyControlList:
    case kAudioDevicePropertyStreams:
      return 0;
    case kAudioObjectPropertyName:
    case kAudioObjectPropertyManufacturer:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyDeviceUID:
      return sizeof(CFStringRef);
    case kAudioDevicePropertyNominalSampleRate:
      return sizeof(Float64);
    case kAudioDevicePropertyAvailableNominalSampleRates:
      return sizeof(AudioValueRange);
    case kAudioDevicePropertyRelatedDevices:
    case kAudioDevicePropertyClockDomain:
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
    case kAudioDevicePropertyDeviceIsRunning:
    case kAudioDevicePropertyIsHidden:
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertyZeroTimeStampPeriod:
    case kAudioDevicePropertySafetyOffset:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
    case kAudioDevicePropertyTransportType:
      return sizeof(UInt32);
    default:
      return KAV_Object::GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                             qualifierData);
  }
}

void KAV_AbstractDevice::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                         const AudioObjectPropertyAddress& address,
                                         UInt32 qualifierDataSize, const void* qualifierData,
                                         UInt32 dataSize, UInt32& outDataSize,
                                         void* outData) const {
  auto word = [&](UInt32 v) {
    KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kForDevice);
    KAV_Write(outData, outDataSize, v);
  };
  switch (address.mSelector) {
    case kAudioDevicePropertyRelatedDevices:
      // A list: with no room for the one ID it is empty, not an error.
      if (dataSize >= sizeof(AudioObjectID)) {
        KAV_Write(outData, outDataSize, mObjectID);
      } else {
        outDataSize = 0;
      }
      break;
    case kAudioDevicePropertyClockDomain:
    case kAudioDevicePropertyIsHidden:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertySafetyOffset:
      word(0);
      break;
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
    case kAudioDevicePropertyDeviceIsAlive:
      word(1);
      break;
    case kAudioDevicePropertyTransportType:
      word(kAudioDeviceTransportTypeVirtual);
      break;
    case kAudioObjectPropertyControlList:
    case kAudioDevicePropertyStreams:
      outDataSize = 0;
      break;
    case kAudioDevicePropertyDeviceIsRunning:
    case kAudioObjectPropertyManufacturer:
    case kAudioObjectPropertyName:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyAvailableNominalSampleRates:
    case kAudioDevicePropertyNominalSampleRate:
    case kAudioDevicePropertyZeroTimeStampPeriod:
    case kAudioDevicePropertyDeviceUID:
      LogError("KAV_AbstractDevice::GetPropertyData: Property %u not handled in subclass",
               address.mSelector);
      throw CAException(kAudioHardwareIllegalOperationError);
    default:
      KAV_Object::GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                  dataSize, outDataSize, outData);
  }
}
