#pragma once
// A device's stream: one fixed format (interleaved stereo Float32) at the
// device's rate. A valid format set is not stored here: the owning device
// asks for the rate change (see KAV_Device) or ignores it (the null device).
#include "audio/relay/kav_object.h"
#include "platform/coreaudio/ca_mutex.h"

class KAV_Stream : public KAV_Object {
 public:
  KAV_Stream(AudioObjectID objectID, AudioObjectID owningDeviceID, bool isInput, Float64 sampleRate,
             UInt32 startingChannel = 1);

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

  void SetSampleRate(Float64 sampleRate);
  AudioStreamBasicDescription GetFormat() const;

 private:
  mutable CAMutex mStateMutex;
  const bool mIsInput;
  Float64 mSampleRate;
  bool mIsStreamActive = false;
  const UInt32 mStartingChannel;
};

// Checks a 40-byte stream format against the one format; throws '!dat' with
// the notice of the first field that differs.
void KAV_CheckStreamFormat(const AudioStreamBasicDescription& format);
