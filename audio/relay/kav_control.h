#pragma once
// The loopback devices' output controls: the control base, the volume
// control with its curve, and the mute control. The volume changes the
// signal only where the device asks it to (the UI-sounds device); the mute
// is only stored and reported.
#include <atomic>

#include "audio/relay/kav_object.h"
#include "platform/coreaudio/ca_mutex.h"
#include "platform/coreaudio/ca_volume_curve.h"

class KAV_Control : public KAV_Object {
 public:
  KAV_Control(AudioObjectID objectID, AudioClassID classID, AudioClassID baseClassID,
              AudioObjectID ownerObjectID,
              AudioObjectPropertyScope scope = kAudioObjectPropertyScopeOutput,
              AudioObjectPropertyElement element = kAudioObjectPropertyElementMaster);

  bool HasProperty(AudioObjectID objectID, pid_t clientPID,
                   const AudioObjectPropertyAddress& address) const override;
  bool IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                          const AudioObjectPropertyAddress& address) const override;
  UInt32 GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                             const void* qualifierData) const override;
  void GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                       const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                       const void* qualifierData, UInt32 dataSize, UInt32& outDataSize,
                       void* outData) const override;

 protected:
  // Throws '!obj' unless objectID is this control's own (and not 0).
  void CheckObjectID(AudioObjectID objectID) const;

  const AudioObjectPropertyScope mScope;
  const AudioObjectPropertyElement mElement;
};

class KAV_VolumeControl : public KAV_Control {
 public:
  KAV_VolumeControl(AudioObjectID objectID, AudioObjectID ownerObjectID,
                    AudioObjectPropertyScope scope = kAudioObjectPropertyScopeOutput,
                    AudioObjectPropertyElement element = kAudioObjectPropertyElementMaster);

  bool HasProperty(AudioObjectID objectID, pid_t clientPID,
                   const AudioObjectPropertyAddress& address) const override;
  bool IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                          const AudioObjectPropertyAddress& address) const override;
  UInt32 GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                             const void* qualifierData) const override;
  void GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                       const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                       const void* qualifierData, UInt32 dataSize, UInt32& outDataSize,
                       void* outData) const override;
  void SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                       const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                       const void* qualifierData, UInt32 dataSize, const void* data) override;

  void SetVolumeScalar(Float32 scalar);
  void SetVolumeDb(Float32 dB);
  void SetVolumeRaw(SInt32 raw);
  CAVolumeCurve& GetVolumeCurve() { return mVolumeCurve; }
  void SetWillApplyVolumeToAudio(bool willApply) { mWillApplyVolumeToAudio.store(willApply); }

  // Real-time: no lock, no allocation.
  bool WillApplyVolumeToAudioRT() const {
    return mWillApplyVolumeToAudio.load(std::memory_order_relaxed);
  }
  void ApplyVolumeToAudioRT(Float32* ioBuffer, UInt32 ioBufferFrameSize) const;
  Float32 GetAmplitudeGainRT() const { return mAmplitudeGain.load(std::memory_order_relaxed); }

 private:
  static constexpr SInt32 kDefaultMinRawVolume = 0;
  static constexpr SInt32 kDefaultMaxRawVolume = 96;
  static constexpr Float32 kDefaultMinDbVolume = -96.0f;
  static constexpr Float32 kDefaultMaxDbVolume = 0.0f;

  mutable CAMutex mMutex{"Volume Control"};
  SInt32 mVolumeRaw = kDefaultMinRawVolume;
  SInt32 mMinVolumeRaw = kDefaultMinRawVolume;
  SInt32 mMaxVolumeRaw = kDefaultMaxRawVolume;
  Float32 mMinVolumeDb = kDefaultMinDbVolume;
  Float32 mMaxVolumeDb = kDefaultMaxDbVolume;
  CAVolumeCurve mVolumeCurve;
  std::atomic<Float32> mAmplitudeGain{0.0f};
  std::atomic<bool> mWillApplyVolumeToAudio{false};
};

class KAV_MuteControl : public KAV_Control {
 public:
  KAV_MuteControl(AudioObjectID objectID, AudioObjectID ownerObjectID,
                  AudioObjectPropertyScope scope = kAudioObjectPropertyScopeOutput,
                  AudioObjectPropertyElement element = kAudioObjectPropertyElementMaster);

  bool HasProperty(AudioObjectID objectID, pid_t clientPID,
                   const AudioObjectPropertyAddress& address) const override;
  bool IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                          const AudioObjectPropertyAddress& address) const override;
  UInt32 GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                             const void* qualifierData) const override;
  void GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                       const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                       const void* qualifierData, UInt32 dataSize, UInt32& outDataSize,
                       void* outData) const override;
  void SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                       const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                       const void* qualifierData, UInt32 dataSize, const void* data) override;

 private:
  mutable CAMutex mMutex{"Mute Control"};
  bool mMuted = false;
};
