#pragma once
// Whether what a loopback device plays is audible ('audi'), silent ('silt')
// or silent except for the music player ('mylo'). Changed only on the IO
// thread under the device's IO lock; GetState may be read from anywhere.
#include <atomic>

#include "platform/coreaudio/core_audio_types.h"

class KAV_AudibleState {
 public:
  SInt32 GetState() const;
  void Reset();
  // One client's output, before its relative volume is applied.
  void UpdateWithClientIO(bool isMusicPlayer, UInt32 ioBufferFrameSize, Float64 outputSampleTime,
                          const Float32* buffer);
  // The whole mix; true when the state changed.
  bool UpdateWithMixedIO(UInt32 ioBufferFrameSize, Float64 outputSampleTime, const Float32* buffer);

  static bool BufferIsAudible(UInt32 ioBufferFrameSize, const Float32* buffer);

 private:
  bool RecalculateState(Float64 endFrame);

  std::atomic<SInt32> mState{SInt32(0x73696c74)};  // 'silt'
  Float64 mLatestAudibleNonMusicSampleTime = 0;
  Float64 mLatestSilentSampleTime = 0;
  Float64 mLatestAudibleMusicSampleTime = 0;
  Float64 mLatestSilentMusicSampleTime = 0;
};
