// The VelacordAudio plug-in: plain functions over one process-wide device
// record. Nothing here logs; failures are status codes.
#include "audio/loopback/velacord_audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/coreaudio/ca_dispatch.h"
#include "platform/coreaudio/mach.h"
#include "platform/coreaudio/tp_circular_buffer.h"

using namespace velacord_audio;

namespace {

// The time stamp's unfair lock blocks like a mutex (it only gives no
// fairness guarantee), so a plain mutex stands in for it.
using UnfairLock = std::mutex;

struct Device {
  std::mutex stateMutex;
  std::mutex ioMutex;
  UnfairLock timeStampLock;
  UInt32 channelLayoutTag = kAudioChannelLayoutTag_Stereo;
  AudioStreamBasicDescription format{kSampleRate,
                                     kAudioFormatLinearPCM,
                                     kAudioFormatFlagsNativeFloatPacked,
                                     kBytesPerFrame,
                                     1,
                                     kBytesPerFrame,
                                     2,
                                     32,
                                     0};
  UInt32 ioCount = 0;
  Float64 hostTicksPerFrame = 0;
  UInt64 numberTimeStamps = 0;
  UInt64 anchorHostTime = 0;
  UInt64 timeStampSeed = 1;
  TPCircularBuffer ring{};
  std::atomic<SInt64> writeEnd{0};
  std::atomic<SInt64> readOffset{0};
  Float32 volume = 0.6f;
  bool inputStreamActive = true;
  bool outputStreamActive = true;
  bool mute = false;
};

Device gDevice;
std::mutex gPlugIn_StateMutex;
UInt32 gPlugIn_RefCount = 0;
std::atomic<AudioServerPlugInHostRef> gPlugIn_Host{nullptr};

extern AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface;
AudioServerPlugInDriverInterface* gAudioServerPlugInDriverInterfacePtr =
    &gAudioServerPlugInDriverInterface;
AudioServerPlugInDriverRef driverRef() { return &gAudioServerPlugInDriverInterfacePtr; }
bool isDriver(const void* d) { return d == driverRef(); }

void computeHostTicksPerFrame() {
  mach_timebase_info_data_t info;
  mach_timebase_info(&info);
  gDevice.hostTicksPerFrame =
      1e9 * Float64(info.denom) / Float64(info.numer) / gDevice.format.mSampleRate;
}

void report(AudioObjectID object, std::vector<AudioObjectPropertyAddress> addresses) {
  if (AudioServerPlugInHostRef host = gPlugIn_Host.load())
    host->PropertiesChanged(host, object, UInt32(addresses.size()), addresses.data());
}

Float32 scalarToDB(Float32 s) {
  if (s <= 0.0f) return -96.0f;
  if (s >= 1.0f) return 0.0f;
  return s * s * 96.0f - 96.0f;
}

Float32 dBToScalar(Float32 d) {
  if (d <= -96.0f) return 0.0f;
  if (d >= 0.0f) return 1.0f;
  return std::sqrt((d + 96.0f) / 96.0f);
}

bool isGlobal(const AudioObjectPropertyAddress& a) {
  return a.mScope == kAudioObjectPropertyScopeGlobal &&
         a.mElement == kAudioObjectPropertyElementMaster;
}
bool isInOrOut(const AudioObjectPropertyAddress& a) {
  return a.mScope == kAudioObjectPropertyScopeInput || a.mScope == kAudioObjectPropertyScopeOutput;
}

// Whether an object answers a property (the scope rules of its table).
bool answers(AudioObjectID object, const AudioObjectPropertyAddress& a) {
  switch (object) {
    case kObjectID_PlugIn:
      switch (a.mSelector) {
        case kAudioObjectPropertyBaseClass:
        case kAudioObjectPropertyClass:
        case kAudioObjectPropertyOwner:
        case kAudioObjectPropertyManufacturer:
        case kAudioObjectPropertyOwnedObjects:
        case kAudioPlugInPropertyDeviceList:
        case kAudioPlugInPropertyTranslateUIDToDevice:
        case kAudioPlugInPropertyResourceBundle:
          return isGlobal(a);
        default:
          return false;
      }
    case kObjectID_Device:
      switch (a.mSelector) {
        case kAudioObjectPropertyBaseClass:
        case kAudioObjectPropertyClass:
        case kAudioObjectPropertyOwner:
        case kAudioObjectPropertyName:
        case kAudioObjectPropertyManufacturer:
        case kAudioObjectPropertyOwnedObjects:
        case kAudioDevicePropertyDeviceUID:
        case kAudioDevicePropertyModelUID:
        case kAudioDevicePropertyTransportType:
        case kAudioDevicePropertyRelatedDevices:
        case kAudioDevicePropertyClockDomain:
        case kAudioDevicePropertyDeviceIsAlive:
        case kAudioDevicePropertyDeviceIsRunning:
        case kAudioObjectPropertyControlList:
        case kAudioDevicePropertyNominalSampleRate:
        case kAudioDevicePropertyAvailableNominalSampleRates:
        case kAudioDevicePropertyIsHidden:
        case kAudioDevicePropertyZeroTimeStampPeriod:
        case kAudioDevicePropertyIcon:
        case kAudioDevicePropertyStreams:
          return true;
        case kAudioDevicePropertyDeviceCanBeDefaultDevice:
        case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
        case kAudioDevicePropertyPreferredChannelsForStereo:
        case kAudioDevicePropertyPreferredChannelLayout:
          return isInOrOut(a);
        default:
          return false;
      }
    case kObjectID_Stream_Input:
    case kObjectID_Stream_Output:
      switch (a.mSelector) {
        case kAudioObjectPropertyBaseClass:
        case kAudioObjectPropertyClass:
        case kAudioObjectPropertyOwner:
        case kAudioObjectPropertyOwnedObjects:
        case kAudioStreamPropertyIsActive:
        case kAudioStreamPropertyDirection:
        case kAudioStreamPropertyTerminalType:
        case kAudioStreamPropertyStartingChannel:
        case kAudioStreamPropertyLatency:
        case kAudioStreamPropertyVirtualFormat:
        case kAudioStreamPropertyPhysicalFormat:
        case kAudioStreamPropertyAvailableVirtualFormats:
        case kAudioStreamPropertyAvailablePhysicalFormats:
          return isGlobal(a);
        default:
          return false;
      }
    case kObjectID_Volume_Output_Master:
      switch (a.mSelector) {
        case kAudioObjectPropertyBaseClass:
        case kAudioObjectPropertyClass:
        case kAudioObjectPropertyOwner:
        case kAudioObjectPropertyOwnedObjects:
        case kAudioControlPropertyScope:
        case kAudioControlPropertyElement:
        case kAudioLevelControlPropertyScalarValue:
        case kAudioLevelControlPropertyDecibelValue:
        case kAudioLevelControlPropertyDecibelRange:
        case kAudioLevelControlPropertyConvertScalarToDecibels:
        case kAudioLevelControlPropertyConvertDecibelsToScalar:
          return true;
        default:
          return false;
      }
    case kObjectID_Mute_Output_Master:
      switch (a.mSelector) {
        case kAudioObjectPropertyBaseClass:
        case kAudioObjectPropertyClass:
        case kAudioObjectPropertyOwner:
        case kAudioObjectPropertyOwnedObjects:
        case kAudioControlPropertyScope:
        case kAudioControlPropertyElement:
        case kAudioBooleanControlPropertyValue:
          return isGlobal(a);
        default:
          return false;
      }
    default:
      return false;
  }
}

// Whether an object answers a selector at all. The scopes of the tables are what HasProperty
// declares; the other property calls answer a selector of the object in any scope.
bool answersSelector(AudioObjectID object, UInt32 selector) {
  for (UInt32 scope : {kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyScopeOutput})
    if (answers(object, {selector, scope, kAudioObjectPropertyElementMaster})) return true;
  return false;
}

bool settable(AudioObjectID object, UInt32 selector) {
  switch (object) {
    case kObjectID_Device:
      return selector == kAudioDevicePropertyNominalSampleRate;
    case kObjectID_Stream_Input:
    case kObjectID_Stream_Output:
      return selector == kAudioStreamPropertyIsActive ||
             selector == kAudioStreamPropertyVirtualFormat ||
             selector == kAudioStreamPropertyPhysicalFormat;
    case kObjectID_Volume_Output_Master:
      return selector == kAudioLevelControlPropertyScalarValue ||
             selector == kAudioLevelControlPropertyDecibelValue;
    case kObjectID_Mute_Output_Master:
      return selector == kAudioBooleanControlPropertyValue;
    default:
      return false;
  }
}

UInt32 streamChannelCount() {
  std::lock_guard<std::mutex> l(gDevice.stateMutex);
  return gDevice.format.mChannelsPerFrame;
}

// The preferred layout's size, one description per channel, counted in 64
// bits: a format the server hands back may carry any channel count.
uint64_t layoutBytes(UInt32 channels) {
  return audioChannelLayoutSize(0) + uint64_t(channels) * sizeof(AudioChannelDescription);
}

// The size of a property's value; lists report their full length.
UInt32 dataSize(AudioObjectID object, const AudioObjectPropertyAddress& a) {
  switch (a.mSelector) {
    case kAudioObjectPropertyName:
    case kAudioObjectPropertyManufacturer:
    case kAudioDevicePropertyDeviceUID:
    case kAudioDevicePropertyModelUID:
    case kAudioDevicePropertyIcon:
    case kAudioPlugInPropertyResourceBundle:
      return sizeof(CFTypeRef);
    case kAudioObjectPropertyOwnedObjects:
      if (object == kObjectID_PlugIn) return 4;
      if (object != kObjectID_Device) return 0;
      switch (a.mScope) {
        case kAudioObjectPropertyScopeGlobal:
          return 16;
        case kAudioObjectPropertyScopeInput:
          return 4;
        case kAudioObjectPropertyScopeOutput:
          return 12;
        default:
          return 0;
      }
    case kAudioDevicePropertyStreams:
      switch (a.mScope) {
        case kAudioObjectPropertyScopeGlobal:
          return 8;
        case kAudioObjectPropertyScopeInput:
        case kAudioObjectPropertyScopeOutput:
          return 4;
        default:
          return 0;
      }
    case kAudioObjectPropertyControlList:
    case kAudioDevicePropertyPreferredChannelsForStereo:
    case kAudioDevicePropertyNominalSampleRate:
      return 8;
    case kAudioDevicePropertyPreferredChannelLayout:
      return UInt32(std::min<uint64_t>(layoutBytes(streamChannelCount()), UINT32_MAX));
    case kAudioDevicePropertyAvailableNominalSampleRates:
    case kAudioLevelControlPropertyDecibelRange:
      return 16;
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
      return sizeof(AudioStreamBasicDescription);
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats:
      return sizeof(AudioStreamRangedDescription);
    default:
      return 4;
  }
}

template <typename T>
OSStatus put(UInt32 room, UInt32* outSize, void* out, const T& v) {
  if (room < sizeof v) return kAudioHardwareBadPropertySizeError;
  std::memcpy(out, &v, sizeof v);
  *outSize = UInt32(sizeof v);
  return 0;
}

OSStatus putIDs(UInt32 room, UInt32* outSize, void* out, std::initializer_list<AudioObjectID> ids) {
  UInt32 n = std::min<UInt32>(room / 4, UInt32(ids.size()));
  std::memcpy(out, ids.begin(), n * 4);
  *outSize = n * 4;
  return 0;
}

AudioStreamBasicDescription currentFormat() {
  std::lock_guard<std::mutex> l(gDevice.stateMutex);
  return gDevice.format;
}

OSStatus getPlugInProperty(const AudioObjectPropertyAddress& a, UInt32 qualifierSize,
                           const void* qualifier, UInt32 room, UInt32* outSize, void* out) {
  switch (a.mSelector) {
    case kAudioObjectPropertyBaseClass:
      return put(room, outSize, out, kAudioObjectClassID);
    case kAudioObjectPropertyClass:
      return put(room, outSize, out, kAudioPlugInClassID);
    case kAudioObjectPropertyOwner:
      return put(room, outSize, out, kAudioObjectUnknown);
    case kAudioObjectPropertyManufacturer:
      return put(room, outSize, out, CFSTR(kManufacturer));
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList:
      return putIDs(room, outSize, out, {kObjectID_Device});
    case kAudioPlugInPropertyResourceBundle:
      return put(room, outSize, out, CFSTR(""));
    case kAudioPlugInPropertyTranslateUIDToDevice: {
      if (qualifierSize != sizeof(CFStringRef) || !qualifier)
        return kAudioHardwareBadPropertySizeError;
      CFStringRef uid;
      std::memcpy(&uid, qualifier, sizeof uid);
      // Anything but a text, or none, is not equal to the UID.
      return put(
          room, outSize, out,
          CFEqual(uid, CFSTR(kDeviceUID)) ? AudioObjectID(kObjectID_Device) : kAudioObjectUnknown);
    }
    default:
      return kAudioHardwareUnknownPropertyError;
  }
}

OSStatus getDeviceProperty(const AudioObjectPropertyAddress& a, UInt32 room, UInt32* outSize,
                           void* out) {
  switch (a.mSelector) {
    case kAudioObjectPropertyBaseClass:
      return put(room, outSize, out, kAudioObjectClassID);
    case kAudioObjectPropertyClass:
      return put(room, outSize, out, kAudioDeviceClassID);
    case kAudioObjectPropertyOwner:
      return put(room, outSize, out, AudioObjectID(kObjectID_PlugIn));
    case kAudioObjectPropertyName:
      return put(room, outSize, out, CFSTR(kDeviceName));
    case kAudioObjectPropertyManufacturer:
      return put(room, outSize, out, CFSTR(kManufacturer));
    case kAudioDevicePropertyDeviceUID:
      return put(room, outSize, out, CFSTR(kDeviceUID));
    case kAudioDevicePropertyModelUID:
      return put(room, outSize, out, CFSTR(kDeviceModelUID));
    case kAudioDevicePropertyTransportType:
      return put(room, outSize, out, kAudioDeviceTransportTypeVirtual);
    case kAudioDevicePropertyRelatedDevices:
      return putIDs(room, outSize, out, {kObjectID_Device});
    case kAudioDevicePropertyClockDomain:
    case kAudioDevicePropertyIsHidden:
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertySafetyOffset:
      return put(room, outSize, out, UInt32(0));
    case kAudioDevicePropertyDeviceIsAlive:
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
      return put(room, outSize, out, UInt32(1));
    case kAudioDevicePropertyDeviceIsRunning: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      return put(room, outSize, out, UInt32(gDevice.ioCount > 0 ? 1 : 0));
    }
    case kAudioDevicePropertyDeviceCanBeDefaultDevice: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      return put(room, outSize, out,
                 a.mScope == kAudioObjectPropertyScopeOutput ? gDevice.ioCount : UInt32(0));
    }
    case kAudioObjectPropertyControlList: {
      UInt32 ids[2] = {kObjectID_Volume_Output_Master, kObjectID_Mute_Output_Master};
      return put(room, outSize, out, ids);
    }
    case kAudioDevicePropertyPreferredChannelsForStereo: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      UInt32 tag = gDevice.channelLayoutTag;
      UInt32 channels[2] = {1, 2};
      if (tag == kAudioChannelLayoutTag_Mono) {
        channels[1] = 1;
      } else if (tag != kAudioChannelLayoutTag_Stereo) {
        channels[1] = (tag & 0xFFFF) >= 2 ? 2 : 1;
      }
      return put(room, outSize, out, channels);
    }
    case kAudioDevicePropertyPreferredChannelLayout: {
      UInt32 channels = streamChannelCount();
      if (room < layoutBytes(channels)) return kAudioHardwareBadPropertySizeError;
      const UInt32 size = UInt32(layoutBytes(channels));
      std::memset(out, 0, size);
      auto* layout = static_cast<AudioChannelLayout*>(out);
      layout->mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
      layout->mNumberChannelDescriptions = channels;
      // Only mono and stereo have labels; any other count's descriptions stay 0.
      const UInt32 labels[2][2] = {{kAudioChannelLabel_Mono, 0},
                                   {kAudioChannelLabel_Left, kAudioChannelLabel_Right}};
      for (UInt32 i = 0; i < channels && channels <= 2; ++i) {
        AudioChannelDescription d{};
        d.mChannelLabel = labels[channels - 1][i];
        std::memcpy(static_cast<uint8_t*>(out) + layoutBytes(i), &d, sizeof d);
      }
      *outSize = size;
      return 0;
    }
    case kAudioDevicePropertyIcon: {
      if (room < sizeof(CFURLRef)) return kAudioHardwareBadPropertySizeError;
      CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR(kBundleID));
      if (!bundle) return kAudioHardwareUnspecifiedError;
      CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR("app.icns"), nullptr, nullptr);
      if (!url) return kAudioHardwareUnspecifiedError;
      return put(room, outSize, out, url);
    }
    case kAudioDevicePropertyAvailableNominalSampleRates:
      if (room < sizeof(AudioValueRange)) {
        *outSize = 0;
        return 0;
      }
      return put(room, outSize, out, AudioValueRange{kSampleRate, kSampleRate});
    case kAudioDevicePropertyNominalSampleRate:
      return put(room, outSize, out, currentFormat().mSampleRate);
    case kAudioDevicePropertyZeroTimeStampPeriod:
      return put(room, outSize, out, kRingBufferFrames);
    case kAudioObjectPropertyOwnedObjects:
      switch (a.mScope) {
        case kAudioObjectPropertyScopeGlobal:
          return putIDs(room, outSize, out,
                        {kObjectID_Stream_Input, kObjectID_Stream_Output,
                         kObjectID_Volume_Output_Master, kObjectID_Mute_Output_Master});
        case kAudioObjectPropertyScopeInput:
          return putIDs(room, outSize, out, {kObjectID_Stream_Input});
        case kAudioObjectPropertyScopeOutput:
          return putIDs(room, outSize, out,
                        {kObjectID_Stream_Output, kObjectID_Volume_Output_Master,
                         kObjectID_Mute_Output_Master});
        default:
          *outSize = 0;
          return 0;
      }
    case kAudioDevicePropertyStreams:
      switch (a.mScope) {
        case kAudioObjectPropertyScopeGlobal:
          return putIDs(room, outSize, out, {kObjectID_Stream_Input, kObjectID_Stream_Output});
        case kAudioObjectPropertyScopeInput:
          return putIDs(room, outSize, out, {kObjectID_Stream_Input});
        case kAudioObjectPropertyScopeOutput:
          return putIDs(room, outSize, out, {kObjectID_Stream_Output});
        default:
          *outSize = 0;
          return 0;
      }
    default:
      return kAudioHardwareUnknownPropertyError;
  }
}

OSStatus getStreamProperty(AudioObjectID stream, const AudioObjectPropertyAddress& a, UInt32 room,
                           UInt32* outSize, void* out) {
  bool input = stream == kObjectID_Stream_Input;
  switch (a.mSelector) {
    case kAudioObjectPropertyBaseClass:
      return put(room, outSize, out, kAudioObjectClassID);
    case kAudioObjectPropertyClass:
      return put(room, outSize, out, kAudioStreamClassID);
    case kAudioObjectPropertyOwner:
      return put(room, outSize, out, AudioObjectID(kObjectID_Device));
    case kAudioObjectPropertyOwnedObjects:
      *outSize = 0;
      return 0;
    case kAudioStreamPropertyIsActive: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      return put(room, outSize, out,
                 UInt32(input ? gDevice.inputStreamActive : gDevice.outputStreamActive));
    }
    case kAudioStreamPropertyDirection:
      return put(room, outSize, out, UInt32(input ? 1 : 0));
    case kAudioStreamPropertyTerminalType:
      return put(room, outSize, out, kAudioStreamTerminalTypeLine);
    case kAudioStreamPropertyStartingChannel:
      return put(room, outSize, out, UInt32(1));
    case kAudioStreamPropertyLatency:
      return put(room, outSize, out, UInt32(0));
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
      return put(room, outSize, out, currentFormat());
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats: {
      if (room < sizeof(AudioStreamRangedDescription)) {
        *outSize = 0;
        return 0;
      }
      AudioStreamRangedDescription d{currentFormat(), {kSampleRate, kSampleRate}};
      d.mFormat.mSampleRate = kSampleRate;
      return put(room, outSize, out, d);
    }
    default:
      return kAudioHardwareUnknownPropertyError;
  }
}

OSStatus getControlProperty(AudioObjectID control, const AudioObjectPropertyAddress& a, UInt32 room,
                            UInt32* outSize, void* out) {
  bool volume = control == kObjectID_Volume_Output_Master;
  switch (a.mSelector) {
    case kAudioObjectPropertyBaseClass:
      return put(room, outSize, out,
                 volume ? kAudioLevelControlClassID : kAudioBooleanControlClassID);
    case kAudioObjectPropertyClass:
      return put(room, outSize, out,
                 volume ? kAudioVolumeControlClassID : kAudioMuteControlClassID);
    case kAudioObjectPropertyOwner:
      return put(room, outSize, out, AudioObjectID(kObjectID_Device));
    case kAudioObjectPropertyOwnedObjects:
      *outSize = 0;
      return 0;
    case kAudioControlPropertyScope:
      return put(room, outSize, out, kAudioObjectPropertyScopeOutput);
    case kAudioControlPropertyElement:
      return put(room, outSize, out, kAudioObjectPropertyElementMaster);
    case kAudioLevelControlPropertyScalarValue: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      return put(room, outSize, out, gDevice.volume);
    }
    case kAudioLevelControlPropertyDecibelValue: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      return put(room, outSize, out, scalarToDB(gDevice.volume));
    }
    case kAudioLevelControlPropertyDecibelRange:
      return put(room, outSize, out, AudioValueRange{-96.0, 0.0});
    case kAudioLevelControlPropertyConvertScalarToDecibels:
    case kAudioLevelControlPropertyConvertDecibelsToScalar: {
      if (room < sizeof(Float32)) return kAudioHardwareBadPropertySizeError;
      Float32 v;
      std::memcpy(&v, out, sizeof v);
      v = a.mSelector == kAudioLevelControlPropertyConvertScalarToDecibels ? scalarToDB(v)
                                                                           : dBToScalar(v);
      return put(room, outSize, out, v);
    }
    case kAudioBooleanControlPropertyValue: {
      std::lock_guard<std::mutex> l(gDevice.stateMutex);
      return put(room, outSize, out, UInt32(gDevice.mute ? 1 : 0));
    }
    default:
      return kAudioHardwareUnknownPropertyError;
  }
}

// The checks every property entry point makes, in order.
OSStatus checkProperty(const void* driver, AudioObjectID object,
                       const AudioObjectPropertyAddress* a) {
  if (!isDriver(driver)) return kAudioHardwareBadObjectError;
  if (object < kObjectID_PlugIn || object > kObjectID_Mute_Output_Master)
    return kAudioHardwareBadObjectError;
  if (!a) return kAudioHardwareIllegalOperationError;
  return 0;
}

OSStatus setStreamFormat(AudioObjectID stream, const AudioStreamBasicDescription& f) {
  if (f.mFormatID != kAudioFormatLinearPCM ||
      f.mFormatFlags != kAudioFormatFlagsNativeFloatPacked || f.mBitsPerChannel != 32 ||
      f.mBytesPerPacket != 4 * f.mChannelsPerFrame || f.mFramesPerPacket != 1 ||
      f.mBytesPerFrame != f.mBytesPerPacket)
    return kAudioDeviceUnsupportedFormatError;
  if (f.mChannelsPerFrame != 2 || f.mSampleRate != kSampleRate)
    return kAudioHardwareIllegalOperationError;
  bool differs;
  {
    std::lock_guard<std::mutex> l(gDevice.stateMutex);
    differs = std::memcmp(&f, &gDevice.format, sizeof f) != 0;
  }
  if (differs) {
    auto* copy = new AudioStreamBasicDescription(f);
    CADispatchQueue::GetGlobalDefaultQueue().Dispatch(false, [copy] {
      AudioServerPlugInHostRef host = gPlugIn_Host.load();
      if (host) {
        host->RequestDeviceConfigurationChange(host, kObjectID_Device, 1, copy);
      } else {
        delete copy;
      }
    });
  }
  report(stream,
         {{kAudioDevicePropertyPreferredChannelLayout, kAudioObjectPropertyScopeOutput, 0}});
  return 0;
}

// The ring slot of a sample time, never negative.
UInt32 ringOffsetBytes(SInt64 sampleTime, UInt32 ringFrames) {
  SInt64 slot = sampleTime % SInt64(ringFrames);
  if (slot < 0) slot += ringFrames;
  return UInt32(slot) * kBytesPerFrame;
}

SInt64 sampleTimeOf(Float64 t) {
  // Limited to 2^52 either way, so the position arithmetic of a read (sums
  // and differences of a few such times) cannot overflow; that is centuries
  // of frames at 48 kHz.
  constexpr Float64 kLimit = 4503599627370496.0;
  if (!std::isfinite(t)) return 0;
  return SInt64(std::clamp(t, -kLimit, kLimit));
}

HRESULT VelacordAudio_QueryInterface(void* driver, REFIID uuid, LPVOID* out) {
  if (!isDriver(driver)) return kAudioHardwareBadObjectError;
  if (!out) return kAudioHardwareIllegalOperationError;
  CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(nullptr, uuid);
  if (!requested) return kAudioHardwareIllegalOperationError;
  bool known =
      CFEqual(requested, IUnknownUUID) || CFEqual(requested, kAudioServerPlugInDriverInterfaceUUID);
  CFRelease(requested);
  if (!known) return E_NOINTERFACE;
  {
    std::lock_guard<std::mutex> l(gPlugIn_StateMutex);
    if (gPlugIn_RefCount < UINT32_MAX) ++gPlugIn_RefCount;
  }
  *out = driverRef();
  return 0;
}

ULONG VelacordAudio_AddRef(void* driver) {
  if (!isDriver(driver)) return 0;
  std::lock_guard<std::mutex> l(gPlugIn_StateMutex);
  if (gPlugIn_RefCount < UINT32_MAX) ++gPlugIn_RefCount;
  return gPlugIn_RefCount;
}

ULONG VelacordAudio_Release(void* driver) {
  if (!isDriver(driver)) return 0;
  std::lock_guard<std::mutex> l(gPlugIn_StateMutex);
  if (gPlugIn_RefCount > 0) --gPlugIn_RefCount;
  return gPlugIn_RefCount;
}

OSStatus VelacordAudio_Initialize(AudioServerPlugInDriverRef driver,
                                  AudioServerPlugInHostRef host) {
  if (!isDriver(driver)) return kAudioHardwareBadObjectError;
  gPlugIn_Host.store(host);
  std::lock_guard<std::mutex> l(gDevice.stateMutex);
  computeHostTicksPerFrame();
  return 0;
}

OSStatus VelacordAudio_CreateDevice(AudioServerPlugInDriverRef, CFDictionaryRef,
                                    const AudioServerPlugInClientInfo*, AudioObjectID*) {
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus VelacordAudio_DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) {
  return kAudioHardwareUnsupportedOperationError;
}

OSStatus VelacordAudio_AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                       const AudioServerPlugInClientInfo*) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  return 0;
}

OSStatus VelacordAudio_RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                          const AudioServerPlugInClientInfo*) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  return 0;
}

OSStatus VelacordAudio_PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver,
                                                        AudioObjectID device, UInt64 action,
                                                        void* info) {
  if (!isDriver(driver) || device != kObjectID_Device || action != 1)
    return kAudioHardwareBadObjectError;
  if (!info) return kAudioHardwareIllegalOperationError;
  auto* f = static_cast<AudioStreamBasicDescription*>(info);
  {
    std::lock_guard<std::mutex> l(gDevice.stateMutex);
    gDevice.format = *f;
    computeHostTicksPerFrame();
    gDevice.channelLayoutTag = f->mChannelsPerFrame == 1   ? kAudioChannelLayoutTag_Mono
                               : f->mChannelsPerFrame == 2 ? kAudioChannelLayoutTag_Stereo
                                                           : kAudioChannelLayoutTag_Unknown;
  }
  delete f;
  return 0;
}

OSStatus VelacordAudio_AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver,
                                                      AudioObjectID device, UInt64, void* info) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  // The copy made for the request is ours to free either way.
  delete static_cast<AudioStreamBasicDescription*>(info);
  return 0;
}

Boolean VelacordAudio_HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID object, pid_t,
                                  const AudioObjectPropertyAddress* a) {
  return checkProperty(driver, object, a) == 0 && answers(object, *a);
}

OSStatus VelacordAudio_IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                          pid_t, const AudioObjectPropertyAddress* a,
                                          Boolean* out) {
  if (OSStatus s = checkProperty(driver, object, a)) return s;
  if (!out) return kAudioHardwareIllegalOperationError;
  if (!answersSelector(object, a->mSelector)) return kAudioHardwareUnknownPropertyError;
  *out = settable(object, a->mSelector) ? 1 : 0;
  return 0;
}

OSStatus VelacordAudio_GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                           pid_t, const AudioObjectPropertyAddress* a, UInt32,
                                           const void*, UInt32* out) {
  if (OSStatus s = checkProperty(driver, object, a)) return s;
  if (!out) return kAudioHardwareIllegalOperationError;
  if (!answersSelector(object, a->mSelector)) return kAudioHardwareUnknownPropertyError;
  *out = dataSize(object, *a);
  return 0;
}

OSStatus VelacordAudio_GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                       pid_t, const AudioObjectPropertyAddress* a,
                                       UInt32 qualifierSize, const void* qualifier, UInt32 room,
                                       UInt32* outSize, void* out) {
  if (OSStatus s = checkProperty(driver, object, a)) return s;
  if (!outSize || !out) return kAudioHardwareIllegalOperationError;
  // The device answers latency and safety offset without declaring them.
  bool undeclared =
      object == kObjectID_Device && (a->mSelector == kAudioDevicePropertyLatency ||
                                     a->mSelector == kAudioDevicePropertySafetyOffset);
  if (!undeclared && !answersSelector(object, a->mSelector))
    return kAudioHardwareUnknownPropertyError;
  switch (object) {
    case kObjectID_PlugIn:
      return getPlugInProperty(*a, qualifierSize, qualifier, room, outSize, out);
    case kObjectID_Device:
      return getDeviceProperty(*a, room, outSize, out);
    case kObjectID_Stream_Input:
    case kObjectID_Stream_Output:
      return getStreamProperty(object, *a, room, outSize, out);
    default:
      return getControlProperty(object, *a, room, outSize, out);
  }
}

OSStatus VelacordAudio_SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID object,
                                       pid_t, const AudioObjectPropertyAddress* a, UInt32,
                                       const void*, UInt32 size, const void* data) {
  if (OSStatus s = checkProperty(driver, object, a)) return s;
  if (!answersSelector(object, a->mSelector) || !settable(object, a->mSelector))
    return kAudioHardwareUnknownPropertyError;
  if (!data) return kAudioHardwareIllegalOperationError;
  switch (a->mSelector) {
    case kAudioDevicePropertyNominalSampleRate: {
      if (size != sizeof(Float64)) return kAudioHardwareBadPropertySizeError;
      Float64 rate;
      std::memcpy(&rate, data, sizeof rate);
      return rate == kSampleRate ? 0 : kAudioHardwareIllegalOperationError;
    }
    case kAudioStreamPropertyIsActive: {
      if (size != sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
      UInt32 v;
      std::memcpy(&v, data, sizeof v);
      bool changed;
      {
        std::lock_guard<std::mutex> l(gDevice.stateMutex);
        bool& flag = object == kObjectID_Stream_Input ? gDevice.inputStreamActive
                                                      : gDevice.outputStreamActive;
        changed = flag != (v != 0);
        flag = v != 0;
      }
      if (changed)
        report(object, {{kAudioStreamPropertyIsActive, kAudioObjectPropertyScopeGlobal, 0}});
      return 0;
    }
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat: {
      if (size != sizeof(AudioStreamBasicDescription)) return kAudioHardwareBadPropertySizeError;
      AudioStreamBasicDescription f;
      std::memcpy(&f, data, sizeof f);
      return setStreamFormat(object, f);
    }
    case kAudioLevelControlPropertyScalarValue:
    case kAudioLevelControlPropertyDecibelValue: {
      if (size != sizeof(Float32)) return kAudioHardwareBadPropertySizeError;
      Float32 v;
      std::memcpy(&v, data, sizeof v);
      Float32 scalar = a->mSelector == kAudioLevelControlPropertyScalarValue
                           ? std::clamp(v, 0.0f, 1.0f)
                           : dBToScalar(std::clamp(v, -96.0f, 0.0f));
      bool changed;
      {
        std::lock_guard<std::mutex> l(gDevice.stateMutex);
        changed = gDevice.volume != scalar;
        gDevice.volume = scalar;
      }
      if (changed)
        report(kObjectID_Volume_Output_Master,
               {{kAudioLevelControlPropertyScalarValue, kAudioObjectPropertyScopeGlobal, 0},
                {kAudioLevelControlPropertyDecibelValue, kAudioObjectPropertyScopeGlobal, 0}});
      return 0;
    }
    case kAudioBooleanControlPropertyValue: {
      if (size != sizeof(UInt32)) return kAudioHardwareBadPropertySizeError;
      UInt32 v;
      std::memcpy(&v, data, sizeof v);
      bool changed;
      {
        std::lock_guard<std::mutex> l(gDevice.stateMutex);
        changed = gDevice.mute != (v != 0);
        gDevice.mute = v != 0;
      }
      if (changed)
        report(kObjectID_Mute_Output_Master,
               {{kAudioBooleanControlPropertyValue, kAudioObjectPropertyScopeOutput, 0}});
      return 0;
    }
    default:
      return kAudioHardwareUnknownPropertyError;
  }
}

OSStatus VelacordAudio_StartIO(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  std::lock_guard<std::mutex> l(gDevice.stateMutex);
  if (gDevice.ioCount == UINT32_MAX) return kAudioHardwareIllegalOperationError;
  if (gDevice.ioCount == 0) {
    // Under the IO lock too: an IO thread still finishing a cycle must not
    // see the ring change under it.
    std::lock_guard<std::mutex> io(gDevice.ioMutex);
    if (!TPCircularBufferInit(&gDevice.ring, gDevice.format.mBytesPerFrame * kRingBufferFrames))
      return kAudioHardwareUnspecifiedError;
    std::memset(gDevice.ring.buffer, 0, gDevice.ring.length);
    gDevice.writeEnd.store(0);
    gDevice.readOffset.store(0);
    std::lock_guard<UnfairLock> ts(gDevice.timeStampLock);
    gDevice.timeStampSeed = 1;
    gDevice.numberTimeStamps = 0;
    gDevice.anchorHostTime = mach_absolute_time();
  }
  ++gDevice.ioCount;
  return 0;
}

OSStatus VelacordAudio_StopIO(AudioServerPlugInDriverRef driver, AudioObjectID device, UInt32) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  std::lock_guard<std::mutex> l(gDevice.stateMutex);
  if (gDevice.ioCount == 0) return kAudioHardwareIllegalOperationError;
  if (gDevice.ioCount == 1) {
    std::lock_guard<std::mutex> io(gDevice.ioMutex);
    TPCircularBufferCleanup(&gDevice.ring);
  }
  --gDevice.ioCount;
  return 0;
}

OSStatus VelacordAudio_GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                        UInt32, Float64* outSampleTime, UInt64* outHostTime,
                                        UInt64* outSeed) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  std::lock_guard<UnfairLock> ts(gDevice.timeStampLock);
  UInt64 now = mach_absolute_time();
  Float64 period = gDevice.hostTicksPerFrame * kRingBufferFrames;
  UInt64 n = gDevice.numberTimeStamps;
  if (now >= gDevice.anchorHostTime + UInt64(Float64(n + 1) * period))
    gDevice.numberTimeStamps = ++n;
  if (outSampleTime) *outSampleTime = Float64(n * kRingBufferFrames);
  if (outHostTime) *outHostTime = UInt64(Float64(gDevice.anchorHostTime) + Float64(n) * period);
  if (outSeed) *outSeed = gDevice.timeStampSeed;
  return 0;
}

OSStatus VelacordAudio_WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                         UInt32, UInt32 operation, Boolean* outWillDo,
                                         Boolean* outInPlace) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  bool willDo = operation == kAudioServerPlugInIOOperationWriteMix ||
                operation == kAudioServerPlugInIOOperationReadInput;
  if (outWillDo) *outWillDo = willDo ? 1 : 0;
  if (outInPlace) *outInPlace = 1;
  return 0;
}

OSStatus VelacordAudio_BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                        UInt32, UInt32, UInt32,
                                        const AudioServerPlugInIOCycleInfo*) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  return 0;
}

OSStatus VelacordAudio_EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                      UInt32, UInt32, UInt32, const AudioServerPlugInIOCycleInfo*) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  return 0;
}

OSStatus VelacordAudio_DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID device,
                                     AudioObjectID stream, UInt32, UInt32 operation, UInt32 frames,
                                     const AudioServerPlugInIOCycleInfo* cycle, void* mainBuffer,
                                     void*) {
  if (!isDriver(driver) || device != kObjectID_Device) return kAudioHardwareBadObjectError;
  if (stream != kObjectID_Stream_Input && stream != kObjectID_Stream_Output)
    return kAudioHardwareBadObjectError;
  bool write = operation == kAudioServerPlugInIOOperationWriteMix;
  bool read = operation == kAudioServerPlugInIOOperationReadInput;
  if (!write && !read) return 0;
  // A longer cycle than the ring would wrap onto itself.
  if (!cycle || !mainBuffer || frames > kRingBufferFrames)
    return kAudioHardwareIllegalOperationError;
  const UInt32 bytes = frames * kBytesPerFrame;
  if (write) {
    SInt64 p = sampleTimeOf(cycle->mOutputTime.mSampleTime);
    std::lock_guard<std::mutex> io(gDevice.ioMutex);
    if (!gDevice.ring.buffer) return 0;
    UInt32 ringFrames = gDevice.ring.length / kBytesPerFrame;
    std::memcpy(static_cast<uint8_t*>(gDevice.ring.buffer) + ringOffsetBytes(p, ringFrames),
                mainBuffer, bytes);
    gDevice.writeEnd.store(p + frames);
    return 0;
  }
  SInt64 t = sampleTimeOf(cycle->mInputTime.mSampleTime);
  SInt64 w = gDevice.writeEnd.load();
  if (w == 0) {
    std::memset(mainBuffer, 0, bytes);
    return 0;
  }
  SInt64 o = gDevice.readOffset.load();
  if (o <= 0) {
    SInt64 wanted = w - t - SInt64(frames);
    if (gDevice.readOffset.compare_exchange_strong(o, wanted)) o = wanted;
    if (o < 0) {
      std::memset(mainBuffer, 0, bytes);
      return 0;
    }
  }
  SInt64 r = t + o;
  while (r + SInt64(frames) > w) {
    SInt64 lowered = w - SInt64(frames) - t;
    if (gDevice.readOffset.compare_exchange_strong(o, lowered)) o = lowered;
    r = t + o;
  }
  std::lock_guard<std::mutex> io(gDevice.ioMutex);
  if (!gDevice.ring.buffer) {
    std::memset(mainBuffer, 0, bytes);
    return 0;
  }
  UInt32 ringFrames = gDevice.ring.length / kBytesPerFrame;
  std::memcpy(mainBuffer,
              static_cast<uint8_t*>(gDevice.ring.buffer) + ringOffsetBytes(r, ringFrames), bytes);
  return 0;
}

AudioServerPlugInDriverInterface gAudioServerPlugInDriverInterface = {
    nullptr,
    VelacordAudio_QueryInterface,
    VelacordAudio_AddRef,
    VelacordAudio_Release,
    VelacordAudio_Initialize,
    VelacordAudio_CreateDevice,
    VelacordAudio_DestroyDevice,
    VelacordAudio_AddDeviceClient,
    VelacordAudio_RemoveDeviceClient,
    VelacordAudio_PerformDeviceConfigurationChange,
    VelacordAudio_AbortDeviceConfigurationChange,
    VelacordAudio_HasProperty,
    VelacordAudio_IsPropertySettable,
    VelacordAudio_GetPropertyDataSize,
    VelacordAudio_GetPropertyData,
    VelacordAudio_SetPropertyData,
    VelacordAudio_StartIO,
    VelacordAudio_StopIO,
    VelacordAudio_GetZeroTimeStamp,
    VelacordAudio_WillDoIOOperation,
    VelacordAudio_BeginIOOperation,
    VelacordAudio_DoIOOperation,
    VelacordAudio_EndIOOperation,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* VelacordAudio_Create(
    CFAllocatorRef, CFUUIDRef requestedTypeUUID) {
  if (!requestedTypeUUID || !CFEqual(requestedTypeUUID, kAudioServerPlugInTypeUUID)) return nullptr;
  return driverRef();
}
