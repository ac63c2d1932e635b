// The loopback devices' IO: starting and stopping as clients come and go,
// the clock the audio server reads through zero time stamps, and the ring
// buffer that carries the mix back to the input.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/relay/kav_companion_link.h"
#include "audio/relay/kav_device.h"
#include "audio/relay/kav_utils.h"

namespace {

// The ring slot of a sample time: the time truncated to a whole frame, modulo
// the ring. A time before 0 wraps as its unsigned 64-bit form would, and one
// that is not finite has no integer form, so it takes slot 0.
UInt32 ringSlot(Float64 sampleTime) {
  if (!std::isfinite(sampleTime)) return 0;
  Float64 slot = std::fmod(std::trunc(sampleTime), Float64(kLoopbackRingBufferFrameSize));
  if (slot < 0) slot += kLoopbackRingBufferFrameSize;
  return UInt32(slot) % kLoopbackRingBufferFrameSize;
}

}  // namespace

void KAV_Device::StartIO(UInt32 clientID) {
  bool clientIsKAVApp;
  bool kavAppRegistered;
  {
    CAMutex::Locker locker(mStateMutex);
    if (mTaskQueue.QueueSync_StartClientIO(&mClients, clientID)) _HW_StartIO();
    clientIsKAVApp = mClients.IsKAVApp(clientID);
    kavAppRegistered = mClients.KAVAppHasClientRegistered();
  }
  if (clientIsKAVApp || !kavAppRegistered) return;
  UInt64 status = StartKAVAppPlayThroughSync(mObjectID == kObjectID_Device_UI_Sounds);
  switch (status) {
    case 0:
      DebugMsg("KAV_Device::StartIO: Ready for IO.");
      return;
    case 1:
      LogError(
          "KAV_Device::StartIO: Couldn't reach KAVApp after trying to start it. Attempting to "
          "start IO anyway.");
      return;
    case 5:
      LogWarning(
          "KAV_Device::StartIO: KAVApp was busy, so KAVDriver has to return from StartIO early.");
      return;
    default:
      LogError("KAV_Device::StartIO: KAVApp failed to start the output device. status=%llu",
               (unsigned long long)status);
      throw CAException(kAudioHardwareNotRunningError);
  }
}

void KAV_Device::_HW_StartIO() {
  if (!mStateMutex.IsOwnedByCurrentThread())
    DebugMsg("KAV_Device::_HW_StartIO: Called without taking the state mutex");
  if (!mIOMutex.IsFree()) DebugMsg("KAV_Device::_HW_StartIO: IO mutex taken before starting IO");
  CAMutex::Locker locker(mIOMutex);
  mLoopbackTime.numberTimeStamps = 0;
  mLoopbackTime.anchorHostTime = mach_absolute_time();
  mAudibleState.Reset();
}

void KAV_Device::StopIO(UInt32 clientID) {
  CAMutex::Locker locker(mStateMutex);
  if (mTaskQueue.QueueSync_StopClientIO(&mClients, clientID)) _HW_StopIO();
}

void KAV_Device::GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed) {
  CAMutex::Locker locker(mIOMutex);
  UInt64 now = mach_absolute_time();
  Float64 period = mLoopbackTime.hostTicksPerFrame * kLoopbackRingBufferFrameSize;
  if (mLoopbackTime.anchorHostTime + UInt64(Float64(mLoopbackTime.numberTimeStamps + 1) * period) <=
      now)
    ++mLoopbackTime.numberTimeStamps;
  outSampleTime = Float64(mLoopbackTime.numberTimeStamps * kLoopbackRingBufferFrameSize);
  outHostTime = UInt64(Float64(mLoopbackTime.anchorHostTime) +
                       Float64(mLoopbackTime.numberTimeStamps) * period);
  outSeed = 1;
}

void KAV_Device::WillDoIOOperation(UInt32 operationID, bool& outWillDo,
                                   bool& outWillDoInPlace) const {
  outWillDoInPlace = true;
  switch (operationID) {
    case kAudioServerPlugInIOOperationThread:
    case kAudioServerPlugInIOOperationReadInput:
    case kAudioServerPlugInIOOperationProcessOutput:
    case kAudioServerPlugInIOOperationWriteMix:
      outWillDo = true;
      break;
    case kAudioServerPlugInIOOperationProcessMix:
      outWillDo = mVolumeControl.WillApplyVolumeToAudioRT();
      break;
    default:
      outWillDo = false;
  }
}

void KAV_Device::BeginIOOperation(UInt32 operationID, UInt32, const AudioServerPlugInIOCycleInfo&,
                                  UInt32 clientID) {
  if (operationID == kAudioServerPlugInIOOperationThread)
    mTaskQueue.QueueAsync_StartClientIO(&mClients, clientID);
}

void KAV_Device::EndIOOperation(UInt32 operationID, UInt32, const AudioServerPlugInIOCycleInfo&,
                                UInt32 clientID) {
  if (operationID == kAudioServerPlugInIOOperationThread)
    mTaskQueue.QueueAsync_StopClientIO(&mClients, clientID);
}

void KAV_Device::DoIOOperation(AudioObjectID, UInt32 clientID, UInt32 operationID,
                               UInt32 ioBufferFrameSize,
                               const AudioServerPlugInIOCycleInfo& cycleInfo, void* ioMainBuffer,
                               void*) {
  auto* buffer = static_cast<Float32*>(ioMainBuffer);
  bool usesBuffer = operationID == kAudioServerPlugInIOOperationProcessOutput ||
                    operationID == kAudioServerPlugInIOOperationProcessMix ||
                    operationID == kAudioServerPlugInIOOperationWriteMix ||
                    operationID == kAudioServerPlugInIOOperationReadInput;
  if (usesBuffer) {
    // The ring holds at most one period: a longer cycle would overrun it.
    // The other operations touch only the server's own buffer.
    bool usesRing = operationID == kAudioServerPlugInIOOperationWriteMix ||
                    operationID == kAudioServerPlugInIOOperationReadInput;
    KAV_ThrowIf(
        usesRing && ioBufferFrameSize > kLoopbackRingBufferFrameSize,
        kAudioHardwareIllegalOperationError,
        "KAV_Device::DoIOOperation: IO buffer frame size is larger than the loopback ring buffer");
    if (!buffer) {
      if (operationID == kAudioServerPlugInIOOperationProcessMix) {
        DebugMsg(
            "KAV_Device::DoIOOperation: Buffer for kAudioServerPlugInIOOperationProcessMix must "
            "not be null");
      } else {
        DebugMsg("KAV_Device::DoIOOperation: no IO buffer");
      }
      throw CAException(kAudioHardwareIllegalOperationError);
    }
  }
  switch (operationID) {
    case kAudioServerPlugInIOOperationProcessOutput: {
      bool isMusicPlayer = mClients.IsMusicPlayerRT(clientID);
      {
        CAMutex::Locker locker(mIOMutex);
        mAudibleState.UpdateWithClientIO(isMusicPlayer, ioBufferFrameSize,
                                         cycleInfo.mOutputTime.mSampleTime, buffer);
      }
      ApplyClientRelativeVolume(clientID, ioBufferFrameSize, buffer);
      break;
    }
    case kAudioServerPlugInIOOperationProcessMix: {
      CAMutex::Locker locker(mIOMutex);
      mVolumeControl.ApplyVolumeToAudioRT(buffer, ioBufferFrameSize);
      break;
    }
    case kAudioServerPlugInIOOperationWriteMix: {
      CAMutex::Locker locker(mIOMutex);
      if (mAudibleState.UpdateWithMixedIO(ioBufferFrameSize, cycleInfo.mOutputTime.mSampleTime,
                                          buffer))
        mTaskQueue.QueueAsync_SendPropertyNotification(kAudioDeviceCustomPropertyDeviceAudibleState,
                                                       mObjectID);
      WriteOutputData(ioBufferFrameSize, cycleInfo.mOutputTime.mSampleTime, buffer);
      break;
    }
    case kAudioServerPlugInIOOperationReadInput: {
      CAMutex::Locker locker(mIOMutex);
      ReadInputData(ioBufferFrameSize, cycleInfo.mInputTime.mSampleTime, buffer);
      break;
    }
    default:
      DebugMsg("KAV_Device::DoIOOperation: Unexpected IO operation: %u", operationID);
  }
}

void KAV_Device::WriteOutputData(UInt32 frameCount, Float64 sampleTime, const Float32* buffer) {
  UInt32 start = ringSlot(sampleTime);
  UInt32 first = std::min(frameCount, kLoopbackRingBufferFrameSize - start);
  std::memcpy(&mLoopbackRingBuffer[start * 2], buffer, first * 2 * sizeof(Float32));
  std::memcpy(&mLoopbackRingBuffer[0], buffer + first * 2,
              (frameCount - first) * 2 * sizeof(Float32));
}

void KAV_Device::ReadInputData(UInt32 frameCount, Float64 sampleTime, Float32* buffer) {
  UInt32 start = ringSlot(sampleTime);
  UInt32 first = std::min(frameCount, kLoopbackRingBufferFrameSize - start);
  std::memcpy(buffer, &mLoopbackRingBuffer[start * 2], first * 2 * sizeof(Float32));
  std::memcpy(buffer + first * 2, &mLoopbackRingBuffer[0],
              (frameCount - first) * 2 * sizeof(Float32));
}

void KAV_Device::ApplyClientRelativeVolume(UInt32 clientID, UInt32 frameCount,
                                           Float32* buffer) const {
  Float32 pan = Float32(mClients.GetClientPanPositionRT(clientID)) / 100.0f;
  Float32 volume = mClients.GetClientRelativeVolumeRT(clientID);
  if (pan > 0) {
    for (UInt32 i = 0; i < frameCount; ++i) {
      buffer[2 * i + 1] += buffer[2 * i] * pan;
      buffer[2 * i] *= 1 - pan;
    }
  } else if (pan < 0) {
    for (UInt32 i = 0; i < frameCount; ++i) {
      buffer[2 * i] += buffer[2 * i + 1] * -pan;
      buffer[2 * i + 1] *= 1 + pan;
    }
  }
  if (volume != 1.0f) {
    for (UInt32 i = 0; i < frameCount * 2; ++i)
      buffer[i] = std::clamp(buffer[i] * volume, -1.0f, 1.0f);
  }
}
