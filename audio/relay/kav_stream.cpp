#include "audio/relay/kav_stream.h"

#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_utils.h"

namespace {
constexpr const char* kWhere = "KAV_Stream::GetPropertyData";
constexpr const char* kForStream = " for the stream";
}  // namespace

KAV_Stream::KAV_Stream(AudioObjectID objectID, AudioObjectID owningDeviceID, bool isInput,
                       Float64 sampleRate, UInt32 startingChannel)
    : KAV_Object(objectID, kAudioStreamClassID, kAudioObjectClassID, owningDeviceID),
      mStateMutex(isInput ? "Input Stream State" : "Output Stream State"),
      mIsInput(isInput),
      mSampleRate(sampleRate),
      mStartingChannel(startingChannel) {}

AudioStreamBasicDescription KAV_Stream::GetFormat() const {
  CAMutex::Locker locker(mStateMutex);
  return AudioStreamBasicDescription{
      mSampleRate, kAudioFormatLinearPCM, kAudioFormatFlagsNativeFloatPacked, 8, 1, 8, 2, 32, 0};
}

void KAV_Stream::SetSampleRate(Float64 sampleRate) {
  CAMutex::Locker locker(mStateMutex);
  mSampleRate = sampleRate;
}

bool KAV_Stream::HasProperty(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioStreamPropertyIsActive:
    case kAudioStreamPropertyDirection:
    case kAudioStreamPropertyTerminalType:
    case kAudioStreamPropertyStartingChannel:
    case kAudioStreamPropertyLatency:
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
      return true;
    default:
      return KAV_Object::HasProperty(objectID, clientPID, address);
  }
}

bool KAV_Stream::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                    const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioStreamPropertyIsActive:
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
      return true;
    case kAudioStreamPropertyDirection:
    case kAudioStreamPropertyTerminalType:
    case kAudioStreamPropertyStartingChannel:
    case kAudioStreamPropertyLatency:
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
      return false;
    default:
      return KAV_Object::IsPropertySettable(objectID, clientPID, address);
  }
}

UInt32 KAV_Stream::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                       const AudioObjectPropertyAddress& address,
                                       UInt32 qualifierDataSize, const void* qualifierData) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyOwnedObjects:
      return 0;
    case kAudioStreamPropertyIsActive:
    case kAudioStreamPropertyDirection:
    case kAudioStreamPropertyTerminalType:
    case kAudioStreamPropertyStartingChannel:
    case kAudioStreamPropertyLatency:
      return sizeof(UInt32);
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
      return sizeof(AudioStreamBasicDescription);
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
      return sizeof(AudioStreamRangedDescription);
    default:
      return KAV_Object::GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                             qualifierData);
  }
}

void KAV_Stream::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  auto word = [&](UInt32 v) {
    KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kForStream);
    KAV_Write(outData, outDataSize, v);
  };
  switch (address.mSelector) {
    case kAudioObjectPropertyOwner: {
      CAMutex::Locker locker(mStateMutex);
      word(mOwnerObjectID);
      break;
    }
    case kAudioObjectPropertyOwnedObjects:
      outDataSize = 0;
      break;
    case kAudioStreamPropertyIsActive: {
      CAMutex::Locker locker(mStateMutex);
      word(mIsStreamActive ? 1 : 0);
      break;
    }
    case kAudioStreamPropertyDirection:
      word(mIsInput ? 1 : 0);
      break;
    case kAudioStreamPropertyTerminalType:
      word(mIsInput ? kAudioStreamTerminalTypeMicrophone : kAudioStreamTerminalTypeSpeaker);
      break;
    case kAudioStreamPropertyStartingChannel:
      word(mStartingChannel);
      break;
    case kAudioStreamPropertyLatency:
      word(0);
      break;
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
      KAV_ThrowIfNoRoom(dataSize, sizeof(AudioStreamBasicDescription), kWhere, address.mSelector,
                        kForStream);
      KAV_Write(outData, outDataSize, GetFormat());
      break;
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
      if (dataSize >= sizeof(AudioStreamRangedDescription)) {
        AudioStreamRangedDescription d{GetFormat(), {1.0, 1000000000.0}};
        KAV_Write(outData, outDataSize, d);
      } else {
        outDataSize = 0;
      }
      break;
    default:
      KAV_Object::GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                  dataSize, outDataSize, outData);
  }
}

void KAV_CheckStreamFormat(const AudioStreamBasicDescription& f) {
  auto check = [](bool ok, const char* field) {
    if (ok) return;
    DebugMsg("KAV_Stream::SetPropertyData: unsupported %s for kAudioStreamPropertyPhysicalFormat",
             field);
    throw CAException(kAudioDeviceUnsupportedFormatError);
  };
  check(f.mFormatID == kAudioFormatLinearPCM, "format ID");
  check(f.mFormatFlags == kAudioFormatFlagsNativeFloatPacked, "format flags");
  check(f.mBytesPerPacket == 8, "bytes per packet");
  check(f.mFramesPerPacket == 1, "frames per packet");
  check(f.mBytesPerFrame == 8, "bytes per frame");
  check(f.mChannelsPerFrame == 2, "channels per frame");
  check(f.mBitsPerChannel == 32, "bits per channel");
  // Written so that NaN fails too.
  check(f.mSampleRate >= 1.0, "sample rate");
}

void KAV_Stream::SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address,
                                 UInt32 qualifierDataSize, const void* qualifierData,
                                 UInt32 dataSize, const void* data) {
  switch (address.mSelector) {
    case kAudioStreamPropertyIsActive: {
      KAV_ThrowIf(
          dataSize != sizeof(UInt32), kAudioHardwareBadPropertySizeError,
          "KAV_Stream::SetPropertyData: wrong size for the data for kAudioStreamPropertyIsActive");
      UInt32 v;
      __builtin_memcpy(&v, data, sizeof v);
      bool changed = false;
      {
        CAMutex::Locker locker(mStateMutex);
        changed = mIsStreamActive != (v != 0);
        mIsStreamActive = v != 0;
      }
      if (changed) KAV_PlugIn::NotifyLater(mObjectID, {kAudioStreamPropertyIsActive});
      break;
    }
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat: {
      KAV_ThrowIf(dataSize != sizeof(AudioStreamBasicDescription),
                  kAudioHardwareBadPropertySizeError,
                  "KAV_Stream::SetPropertyData: wrong size for the data for "
                  "kAudioStreamPropertyPhysicalFormat");
      AudioStreamBasicDescription f;
      __builtin_memcpy(&f, data, sizeof f);
      KAV_CheckStreamFormat(f);
      break;
    }
    default:
      KAV_Object::SetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                                  dataSize, data);
  }
}
