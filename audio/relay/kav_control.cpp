#include "audio/relay/kav_control.h"

#include <algorithm>
#include <cmath>

#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_utils.h"

KAV_Control::KAV_Control(AudioObjectID objectID, AudioClassID classID, AudioClassID baseClassID,
                         AudioObjectID ownerObjectID, AudioObjectPropertyScope scope,
                         AudioObjectPropertyElement element)
    : KAV_Object(objectID, classID, baseClassID, ownerObjectID), mScope(scope), mElement(element) {}

void KAV_Control::CheckObjectID(AudioObjectID objectID) const {
  KAV_ThrowIf(objectID == kAudioObjectUnknown || objectID != mObjectID,
              kAudioHardwareBadObjectError,
              "KAV_Control::CheckObjectID: wrong audio object ID for the control");
}

bool KAV_Control::HasProperty(AudioObjectID objectID, pid_t clientPID,
                              const AudioObjectPropertyAddress& address) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioControlPropertyScope:
    case kAudioControlPropertyElement:
      return true;
    default:
      return KAV_Object::HasProperty(objectID, clientPID, address);
  }
}

bool KAV_Control::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                     const AudioObjectPropertyAddress& address) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioControlPropertyScope:
    case kAudioControlPropertyElement:
      return false;
    default:
      return KAV_Object::IsPropertySettable(objectID, clientPID, address);
  }
}

UInt32 KAV_Control::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                        const AudioObjectPropertyAddress& address,
                                        UInt32 qualifierDataSize, const void* qualifierData) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioControlPropertyScope:
    case kAudioControlPropertyElement:
      return sizeof(UInt32);
    default:
      return KAV_Object::GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                             qualifierData);
  }
}

void KAV_Control::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                  const AudioObjectPropertyAddress& address,
                                  UInt32 qualifierDataSize, const void* qualifierData,
                                  UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioControlPropertyScope:
      KAV_ThrowIfNoRoom(dataSize, 4, "KAV_Control::GetPropertyData", address.mSelector,
                        " for the control");
      KAV_Write(outData, outDataSize, mScope);
      break;
    case kAudioControlPropertyElement:
      KAV_ThrowIfNoRoom(dataSize, 4, "KAV_Control::GetPropertyData", address.mSelector,
                        " for the control");
      KAV_Write(outData, outDataSize, mElement);
      break;
    default:
      KAV_Object::GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                  dataSize, outDataSize, outData);
  }
}

KAV_VolumeControl::KAV_VolumeControl(AudioObjectID objectID, AudioObjectID ownerObjectID,
                                     AudioObjectPropertyScope scope,
                                     AudioObjectPropertyElement element)
    : KAV_Control(objectID, kAudioVolumeControlClassID, kAudioLevelControlClassID, ownerObjectID,
                  scope, element) {
  mVolumeCurve.AddRange(mMinVolumeRaw, mMaxVolumeRaw, mMinVolumeDb, mMaxVolumeDb);
}

bool KAV_VolumeControl::HasProperty(AudioObjectID objectID, pid_t clientPID,
                                    const AudioObjectPropertyAddress& address) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue:
    case kAudioLevelControlPropertyDecibelValue:
    case kAudioLevelControlPropertyDecibelRange:
    case kAudioLevelControlPropertyConvertScalarToDecibels:
    case kAudioLevelControlPropertyConvertDecibelsToScalar:
      return true;
    default:
      return KAV_Control::HasProperty(objectID, clientPID, address);
  }
}

bool KAV_VolumeControl::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                           const AudioObjectPropertyAddress& address) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue:
    case kAudioLevelControlPropertyDecibelValue:
      return true;
    case kAudioLevelControlPropertyDecibelRange:
    case kAudioLevelControlPropertyConvertScalarToDecibels:
    case kAudioLevelControlPropertyConvertDecibelsToScalar:
      return false;
    default:
      return KAV_Control::IsPropertySettable(objectID, clientPID, address);
  }
}

UInt32 KAV_VolumeControl::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                              const AudioObjectPropertyAddress& address,
                                              UInt32 qualifierDataSize,
                                              const void* qualifierData) const {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue:
    case kAudioLevelControlPropertyDecibelValue:
    case kAudioLevelControlPropertyConvertScalarToDecibels:
    case kAudioLevelControlPropertyConvertDecibelsToScalar:
      return sizeof(Float32);
    case kAudioLevelControlPropertyDecibelRange:
      return sizeof(AudioValueRange);
    default:
      return KAV_Control::GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                              qualifierData);
  }
}

void KAV_VolumeControl::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                        const AudioObjectPropertyAddress& address,
                                        UInt32 qualifierDataSize, const void* qualifierData,
                                        UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  CheckObjectID(objectID);
  constexpr const char* kWhere = "KAV_VolumeControl::GetPropertyData";
  constexpr const char* kFor = " for the volume control";
  switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue: {
      KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kFor);
      CAMutex::Locker locker(mMutex);
      KAV_Write(outData, outDataSize, mVolumeCurve.ConvertRawToScalar(mVolumeRaw));
      break;
    }
    case kAudioLevelControlPropertyDecibelValue: {
      KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kFor);
      CAMutex::Locker locker(mMutex);
      KAV_Write(outData, outDataSize, mVolumeCurve.ConvertRawToDB(mVolumeRaw));
      break;
    }
    case kAudioLevelControlPropertyDecibelRange: {
      KAV_ThrowIfNoRoom(dataSize, sizeof(AudioValueRange), kWhere, address.mSelector, kFor);
      AudioValueRange r{mVolumeCurve.GetMinimumDB(), mVolumeCurve.GetMaximumDB()};
      KAV_Write(outData, outDataSize, r);
      break;
    }
    case kAudioLevelControlPropertyConvertScalarToDecibels: {
      KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kFor);
      Float32 v;
      __builtin_memcpy(&v, outData, sizeof v);
      KAV_Write(outData, outDataSize, mVolumeCurve.ConvertScalarToDB(std::clamp(v, 0.0f, 1.0f)));
      break;
    }
    case kAudioLevelControlPropertyConvertDecibelsToScalar: {
      KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kFor);
      Float32 v;
      __builtin_memcpy(&v, outData, sizeof v);
      v = std::clamp(v, mVolumeCurve.GetMinimumDB(), mVolumeCurve.GetMaximumDB());
      KAV_Write(outData, outDataSize, mVolumeCurve.ConvertDBToScalar(v));
      break;
    }
    default:
      KAV_Control::GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                   dataSize, outDataSize, outData);
  }
}

void KAV_VolumeControl::SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                        const AudioObjectPropertyAddress& address,
                                        UInt32 qualifierDataSize, const void* qualifierData,
                                        UInt32 dataSize, const void* data) {
  CheckObjectID(objectID);
  switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue: {
      KAV_ThrowIf(dataSize != sizeof(Float32), kAudioHardwareBadPropertySizeError,
                  "KAV_VolumeControl::SetPropertyData: wrong size for the data for "
                  "kAudioLevelControlPropertyScalarValue");
      Float32 v;
      __builtin_memcpy(&v, data, sizeof v);
      SetVolumeScalar(v);
      break;
    }
    case kAudioLevelControlPropertyDecibelValue: {
      KAV_ThrowIf(dataSize != sizeof(Float32), kAudioHardwareBadPropertySizeError,
                  "KAV_VolumeControl::SetPropertyData: wrong size for the data for "
                  "kAudioLevelControlPropertyDecibelValue");
      Float32 v;
      __builtin_memcpy(&v, data, sizeof v);
      SetVolumeDb(v);
      break;
    }
    default:
      KAV_Control::SetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                   dataSize, data);
  }
}

void KAV_VolumeControl::SetVolumeScalar(Float32 scalar) {
  // A NaN passes the limits; the curve gives it the bottom raw value.
  SetVolumeRaw(mVolumeCurve.ConvertScalarToRaw(std::clamp(scalar, 0.0f, 1.0f)));
}

void KAV_VolumeControl::SetVolumeDb(Float32 dB) {
  SetVolumeRaw(mVolumeCurve.ConvertDBToRaw(std::clamp(dB, mMinVolumeDb, mMaxVolumeDb)));
}

void KAV_VolumeControl::SetVolumeRaw(SInt32 raw) {
  {
    CAMutex::Locker locker(mMutex);
    raw = std::clamp(raw, mMinVolumeRaw, mMaxVolumeRaw);
    if (raw == mVolumeRaw) return;
    mVolumeRaw = raw;
    Float32 scalar = mVolumeCurve.ConvertRawToScalar(raw);
    SInt32 linearRaw = SInt32(scalar * Float32(mMaxVolumeRaw - mMinVolumeRaw)) + mMinVolumeRaw;
    Float32 gain = mVolumeCurve.ConvertRawToScalar(linearRaw);
    if (gain < 0.0f || gain > 1.0f) LogError("Gain not in [0,1]");
    mAmplitudeGain.store(gain);
  }
  KAV_PlugIn::NotifyLater(mObjectID,
                          std::vector<AudioObjectPropertyAddress>{
                              {kAudioLevelControlPropertyScalarValue, mScope, mElement},
                              {kAudioLevelControlPropertyDecibelValue, mScope, mElement}});
}

void KAV_VolumeControl::ApplyVolumeToAudioRT(Float32* ioBuffer, UInt32 ioBufferFrameSize) const {
  if (!WillApplyVolumeToAudioRT()) {
    DebugMsg("KAV_VolumeControl::ApplyVolumeToAudioRT: This control doesn't process audio data");
    throw CAException(kAudioHardwareIllegalOperationError);
  }
  Float32 gain = GetAmplitudeGainRT();
  if (gain >= 0.99f && gain <= 1.01f) return;
  for (UInt32 i = 0; i < ioBufferFrameSize * 2; ++i) ioBuffer[i] *= gain;
}

KAV_MuteControl::KAV_MuteControl(AudioObjectID objectID, AudioObjectID ownerObjectID,
                                 AudioObjectPropertyScope scope, AudioObjectPropertyElement element)
    : KAV_Control(objectID, kAudioMuteControlClassID, kAudioBooleanControlClassID, ownerObjectID,
                  scope, element) {}

bool KAV_MuteControl::HasProperty(AudioObjectID objectID, pid_t clientPID,
                                  const AudioObjectPropertyAddress& address) const {
  CheckObjectID(objectID);
  return address.mSelector == kAudioBooleanControlPropertyValue ||
         KAV_Control::HasProperty(objectID, clientPID, address);
}

bool KAV_MuteControl::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                         const AudioObjectPropertyAddress& address) const {
  CheckObjectID(objectID);
  return address.mSelector == kAudioBooleanControlPropertyValue ||
         KAV_Control::IsPropertySettable(objectID, clientPID, address);
}

UInt32 KAV_MuteControl::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                            const AudioObjectPropertyAddress& address,
                                            UInt32 qualifierDataSize,
                                            const void* qualifierData) const {
  CheckObjectID(objectID);
  if (address.mSelector == kAudioBooleanControlPropertyValue) return sizeof(UInt32);
  return KAV_Control::GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                          qualifierData);
}

void KAV_MuteControl::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                      const AudioObjectPropertyAddress& address,
                                      UInt32 qualifierDataSize, const void* qualifierData,
                                      UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  CheckObjectID(objectID);
  if (address.mSelector != kAudioBooleanControlPropertyValue) {
    KAV_Control::GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                 dataSize, outDataSize, outData);
    return;
  }
  KAV_ThrowIfNoRoom(dataSize, 4, "KAV_MuteControl::GetPropertyData", address.mSelector,
                    " for the mute control");
  CAMutex::Locker locker(mMutex);
  KAV_Write(outData, outDataSize, UInt32(mMuted ? 1 : 0));
}

void KAV_MuteControl::SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                      const AudioObjectPropertyAddress& address,
                                      UInt32 qualifierDataSize, const void* qualifierData,
                                      UInt32 dataSize, const void* data) {
  CheckObjectID(objectID);
  if (address.mSelector != kAudioBooleanControlPropertyValue) {
    KAV_Control::SetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                 dataSize, data);
    return;
  }
  KAV_ThrowIf(dataSize < sizeof(UInt32), kAudioHardwareBadPropertySizeError,
              "KAV_MuteControl::SetPropertyData: wrong size for the data for "
              "kAudioBooleanControlPropertyValue");
  UInt32 v;
  __builtin_memcpy(&v, data, sizeof v);
  {
    CAMutex::Locker locker(mMutex);
    if (mMuted == (v != 0)) return;
    mMuted = v != 0;
  }
  KAV_PlugIn::NotifyLater(mObjectID, std::vector<AudioObjectPropertyAddress>{
                                         {kAudioBooleanControlPropertyValue, mScope, mElement}});
}
