#include "audio/relay/kav_audible_state.h"

#include <algorithm>
#include <cmath>

#include "audio/relay/kav_types.h"
#include "platform/coreaudio/ca_atomic_stack.h"
#include "platform/coreaudio/ca_log.h"

namespace {
constexpr Float64 kThreshold = 4096;
constexpr Float32 kNoise = 0.0001f;
}  // namespace

SInt32 KAV_AudibleState::GetState() const {
  CAMemoryBarrier();
  return mState.load(std::memory_order_relaxed);
}

void KAV_AudibleState::Reset() {
  mState.store(kKAVDeviceIsSilent);
  mLatestAudibleNonMusicSampleTime = 0;
  mLatestSilentSampleTime = 0;
  mLatestAudibleMusicSampleTime = 0;
  mLatestSilentMusicSampleTime = 0;
}

bool KAV_AudibleState::BufferIsAudible(UInt32 frames, const Float32* buffer) {
  if (frames == 0 || !buffer) return false;
  const Float32 left = buffer[0];
  const Float32 right = buffer[1];
  for (UInt32 i = 0; i < frames; ++i) {
    // A NaN compares false, so a buffer of NaNs counts as silent.
    if (std::fabs(buffer[2 * i] - left) > kNoise || std::fabs(buffer[2 * i + 1] - right) > kNoise)
      return true;
  }
  return false;
}

void KAV_AudibleState::UpdateWithClientIO(bool isMusicPlayer, UInt32 frames, Float64 sampleTime,
                                          const Float32* buffer) {
  Float64 end = sampleTime + frames - 1.0;
  bool audible = BufferIsAudible(frames, buffer);
  if (isMusicPlayer) {
    if (audible) {
      mLatestAudibleMusicSampleTime = std::max(mLatestAudibleMusicSampleTime, end);
    } else {
      mLatestSilentMusicSampleTime = std::max(mLatestSilentMusicSampleTime, end);
    }
  } else if (end > mLatestAudibleNonMusicSampleTime && audible) {
    mLatestAudibleNonMusicSampleTime = end;
  }
}

bool KAV_AudibleState::UpdateWithMixedIO(UInt32 frames, Float64 sampleTime, const Float32* buffer) {
  Float64 end = sampleTime + frames - 1.0;
  if (!BufferIsAudible(frames, buffer))
    mLatestSilentSampleTime = std::max(mLatestSilentSampleTime, end);
  return RecalculateState(end);
}

bool KAV_AudibleState::RecalculateState(Float64 end) {
  SInt32 state = mState.load(std::memory_order_relaxed);
  SInt32 next = state;
  if (state != kKAVDeviceIsAudible && end - mLatestSilentSampleTime >= kThreshold &&
      mLatestAudibleNonMusicSampleTime >= end && mLatestAudibleNonMusicSampleTime != 0) {
    DebugMsg(
        "KAV_AudibleState::RecalculateState: Changing kAudioDeviceCustomPropertyDeviceAudibleState "
        "to audible");
    next = kKAVDeviceIsAudible;
  } else if (((state == kKAVDeviceIsSilent && end - mLatestSilentMusicSampleTime >= kThreshold) ||
              (state == kKAVDeviceIsAudible &&
               end - mLatestAudibleNonMusicSampleTime >= kThreshold &&
               end - mLatestSilentMusicSampleTime >= kThreshold)) &&
             mLatestAudibleMusicSampleTime >= end && mLatestAudibleMusicSampleTime != 0) {
    DebugMsg(
        "KAV_AudibleState::RecalculateState: Changing kAudioDeviceCustomPropertyDeviceAudibleState "
        "to silent except "
        "music");
    next = kKAVDeviceIsSilentExceptMusic;
  } else if (state != kKAVDeviceIsSilent && end - mLatestAudibleNonMusicSampleTime >= kThreshold &&
             end - mLatestAudibleMusicSampleTime >= kThreshold) {
    DebugMsg(
        "KAV_AudibleState::RecalculateState: Changing kAudioDeviceCustomPropertyDeviceAudibleState "
        "to silent");
    next = kKAVDeviceIsSilent;
  }
  if (next == state) return false;
  mState.store(next, std::memory_order_relaxed);
  CAMemoryBarrier();
  return true;
}
