/*
 * Implements an output device that accepts mixed audio, discards it and still keeps a steady
 * clock. Property calls for the stream's ID go to the stream, calls for the device's own ID are
 * answered here or by the abstract base, and other IDs are refused. StartIO anchors the clock when
 * the first client arrives, and GetZeroTimeStamp then steps it period by period. Changes of
 * activation and the client count are guarded by the state mutex, the anchor and period counter by
 * the IO mutex; code that needs both takes the state mutex first.
 */
#include "audio/relay/kav_null_device.h"

#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_types.h"
#include "audio/relay/kav_utils.h"

namespace {
// Shared by the stream, the rate properties and the tick calculation in Activate, so what is
// reported and how fast the clock runs cannot drift apart.
constexpr Float64 kSampleRate = 44100.0;
// In frames. At 44100 Hz one period lasts 10000 / 44100, about 0.227 seconds. The property and the
// clock arithmetic must both use this value, because the host expects time stamps spaced by the
// period it was told.
constexpr UInt32 kZeroTimeStampPeriod = 10000;
constexpr const char* kWhere = "KAV_NullDevice::GetPropertyData";
constexpr const char* kForDevice = " for the device";
}  // namespace

KAV_NullDevice* KAV_NullDevice::sInstance = nullptr;
std::once_flag KAV_NullDevice::sStaticInitializer;

KAV_NullDevice::KAV_NullDevice()
    : KAV_AbstractDevice(kObjectID_Device_Null, kObjectID_PlugIn),
      mStream(kObjectID_Stream_Null, kObjectID_Device_Null, false, kSampleRate) {}

// Swallows exceptions so that std::call_once counts the run as finished. A failed construction is
// therefore not retried, and GetInstance keeps returning null.
void KAV_NullDevice::StaticInitializer() {
  try {
    sInstance = new KAV_NullDevice;
  } catch (...) {
    DebugMsg("KAV_NullDevice::StaticInitializer: Failed to create the device");
    sInstance = nullptr;
  }
}

KAV_NullDevice* KAV_NullDevice::GetInstance() {
  std::call_once(sStaticInitializer, StaticInitializer);
  return sInstance;
}

// The once flag stays set, so GetInstance returns null after this and does not build a second
// device.
void KAV_NullDevice::DestroyInstance() {
  delete sInstance;
  sInstance = nullptr;
}

void KAV_NullDevice::Activate() {
  CAMutex::Locker locker(mStateMutex);
  // A repeated call leaves before the notification, so listeners hear about real changes only.
  if (IsActive()) return;
  KAV_AbstractDevice::Activate();
  mach_timebase_info_data_t info;
  mach_timebase_info(&info);
  // Host ticks per second are 1e9 * denom / numer, because numer / denom converts ticks to
  // nanoseconds. With numer 125 and denom 3 that is 24,000,000 ticks per second, or about 544.22
  // per frame.
  mHostTicksPerFrame = 1e9 * Float64(info.denom) / Float64(info.numer) / kSampleRate;
  SendDeviceIsAlivePropertyNotifications();
}

void KAV_NullDevice::Deactivate() {
  CAMutex::Locker locker(mStateMutex);
  if (!IsActive()) return;
  // Taken after the state mutex, the same order as in StartIO; the reverse order in either place
  // could deadlock. Holding it lets a GetZeroTimeStamp call in progress finish before the device
  // goes inactive.
  CAMutex::Locker ioLocker(mIOMutex);
  KAV_AbstractDevice::Deactivate();
  SendDeviceIsAlivePropertyNotifications();
}

void KAV_NullDevice::SendDeviceIsAlivePropertyNotifications() {
  // Queued and not called directly, since both callers still hold the state mutex here.
  KAV_PlugIn::NotifyLater(mObjectID, {kAudioDevicePropertyDeviceIsAlive});
}

// The stream has no entry of its own in the plug-in's device list; requests for it arrive at this
// device and are told apart by object ID.
bool KAV_NullDevice::HasProperty(AudioObjectID objectID, pid_t clientPID,
                                 const AudioObjectPropertyAddress& address) const {
  if (objectID == mStream.GetObjectID()) return mStream.HasProperty(objectID, clientPID, address);
  KAV_ThrowIf(objectID != mObjectID, kAudioHardwareBadObjectError,
              "KAV_NullDevice: unknown object");
  return KAV_AbstractDevice::HasProperty(objectID, clientPID, address);
}

bool KAV_NullDevice::IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                        const AudioObjectPropertyAddress& address) const {
  if (objectID == mStream.GetObjectID())
    return mStream.IsPropertySettable(objectID, clientPID, address);
  KAV_ThrowIf(objectID != mObjectID, kAudioHardwareBadObjectError,
              "KAV_NullDevice: unknown object");
  return KAV_AbstractDevice::IsPropertySettable(objectID, clientPID, address);
}

UInt32 KAV_NullDevice::GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                           const AudioObjectPropertyAddress& address,
                                           UInt32 qualifierDataSize,
                                           const void* qualifierData) const {
  if (objectID == mStream.GetObjectID())
    return mStream.GetPropertyDataSize(objectID, clientPID, address, qualifierDataSize,
                                       qualifierData);
  KAV_ThrowIf(objectID != mObjectID, kAudioHardwareBadObjectError,
              "KAV_NullDevice: unknown object");
  switch (address.mSelector) {
    // Must agree with GetPropertyData: one 4-byte stream ID in global or output scope, nothing in
    // other scopes such as input, because the device has no input stream.
    case kAudioDevicePropertyStreams:
      return address.mScope == kAudioObjectPropertyScopeGlobal ||
                     address.mScope == kAudioObjectPropertyScopeOutput
                 ? 4
                 : 0;
    default:
      return KAV_AbstractDevice::GetPropertyDataSize(objectID, clientPID, address,
                                                     qualifierDataSize, qualifierData);
  }
}

void KAV_NullDevice::GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                     const AudioObjectPropertyAddress& address,
                                     UInt32 qualifierDataSize, const void* qualifierData,
                                     UInt32 dataSize, UInt32& outDataSize, void* outData) const {
  if (objectID == mStream.GetObjectID()) {
    mStream.GetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                            dataSize, outDataSize, outData);
    return;
  }
  KAV_ThrowIf(objectID != mObjectID, kAudioHardwareBadObjectError,
              "KAV_NullDevice: unknown object");
  // Both helpers check the room before writing, so a buffer that is too small raises an error and
  // is left untouched.
  auto text = [&](CFStringRef s) {
    KAV_ThrowIfNoRoom(dataSize, sizeof(CFStringRef), kWhere, address.mSelector, kForDevice);
    KAV_Write(outData, outDataSize, s);
  };
  auto word = [&](UInt32 v) {
    KAV_ThrowIfNoRoom(dataSize, 4, kWhere, address.mSelector, kForDevice);
    KAV_Write(outData, outDataSize, v);
  };
  switch (address.mSelector) {
    case kAudioObjectPropertyName:
      text(CFSTR("Relay Audio Null Device"));
      break;
    case kAudioObjectPropertyManufacturer:
      text(CFSTR("Relay Audio contributors"));
      break;
    case kAudioDevicePropertyDeviceUID:
      // Has to stay equal to the text from CopyDeviceUID, which the plug-in compares when it
      // translates a UID to a device.
      text(CFSTR("KAVNullDevice"));
      break;
    case kAudioDevicePropertyModelUID:
      text(CFSTR("KAVNullDeviceModelUID"));
      break;
    case kAudioDevicePropertyDeviceIsAlive:
      // Needs no lock, because the active flag is atomic.
      word(IsActive() ? 1 : 0);
      break;
    case kAudioDevicePropertyDeviceIsRunning: {
      // The client count is a plain integer changed by StartIO and StopIO, so it is read under
      // their mutex.
      CAMutex::Locker locker(mStateMutex);
      word(mClientsDoingIO > 0 ? 1 : 0);
      break;
    }
    case kAudioDevicePropertyNominalSampleRate:
      KAV_ThrowIfNoRoom(dataSize, sizeof(Float64), kWhere, address.mSelector, kForDevice);
      KAV_Write(outData, outDataSize, kSampleRate);
      break;
    case kAudioDevicePropertyAvailableNominalSampleRates:
      // A buffer shorter than one range yields zero bytes and no error, unlike the single-value
      // properties. The range has equal ends because just one rate is offered.
      if (dataSize >= sizeof(AudioValueRange)) {
        KAV_Write(outData, outDataSize, AudioValueRange{kSampleRate, kSampleRate});
      } else {
        outDataSize = 0;
      }
      break;
    case kAudioDevicePropertyZeroTimeStampPeriod:
      word(kZeroTimeStampPeriod);
      break;
    case kAudioDevicePropertyStreams:
      if (address.mScope == kAudioObjectPropertyScopeGlobal ||
          address.mScope == kAudioObjectPropertyScopeOutput) {
        word(mStream.GetObjectID());
      } else {
        outDataSize = 0;
      }
      break;
    default:
      KAV_AbstractDevice::GetPropertyData(objectID, clientPID, address, qualifierDataSize,
                                          qualifierData, dataSize, outDataSize, outData);
  }
}

void KAV_NullDevice::SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                                     const AudioObjectPropertyAddress& address,
                                     UInt32 qualifierDataSize, const void* qualifierData,
                                     UInt32 dataSize, const void* data) {
  if (objectID == mStream.GetObjectID()) {
    mStream.SetPropertyData(objectID, clientPID, address, qualifierDataSize, qualifierData,
                            dataSize, data);
    return;
  }
  KAV_ThrowIf(objectID != mObjectID, kAudioHardwareBadObjectError,
              "KAV_NullDevice: unknown object");
  KAV_AbstractDevice::SetPropertyData(objectID, clientPID, address, qualifierDataSize,
                                      qualifierData, dataSize, data);
}

void KAV_NullDevice::StartIO(UInt32) {
  CAMutex::Locker locker(mStateMutex);
  // Only the step from zero to one client resets the clock and announces the change. If two
  // clients start, the count goes 0, 1, 2 with one notification, and the second client joins the
  // running timeline.
  if (mClientsDoingIO == 0) {
    {
      // GetZeroTimeStamp reads the counter and the anchor together, so both are replaced under its
      // mutex; otherwise it could pair an old count with a new anchor.
      CAMutex::Locker ioLocker(mIOMutex);
      mNumberTimeStamps = 0;
      mAnchorHostTime = mach_absolute_time();
    }
    DebugMsg("KAV_NullDevice::StartIO: Sending kAudioDevicePropertyDeviceIsRunning");
    KAV_PlugIn::NotifyLater(mObjectID, {kAudioDevicePropertyDeviceIsRunning});
  }
  // Checked before the increment, which would otherwise wrap the count to zero and make a busy
  // device look idle.
  KAV_ThrowIf(mClientsDoingIO == UINT32_MAX, kAudioHardwareIllegalOperationError,
              "KAV_NullDevice::StartIO: Overflowed mClientsDoingIO");
  ++mClientsDoingIO;
}

void KAV_NullDevice::StopIO(UInt32) {
  CAMutex::Locker locker(mStateMutex);
  // Catches a stop without a matching start before the unsigned count could wrap to its maximum.
  KAV_ThrowIf(mClientsDoingIO == 0, kAudioHardwareIllegalOperationError,
              "KAV_NullDevice::StopIO: Underflowed mClientsDoingIO");
  // With two clients the first stop takes the count from 2 to 1 silently; the second reaches 0 and
  // reports that the device is no longer running.
  if (--mClientsDoingIO == 0) {
    DebugMsg("KAV_NullDevice::StopIO: Sending kAudioDevicePropertyDeviceIsRunning");
    KAV_PlugIn::NotifyLater(mObjectID, {kAudioDevicePropertyDeviceIsRunning});
  }
}

void KAV_NullDevice::GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime,
                                      UInt64& outSeed) {
  CAMutex::Locker locker(mIOMutex);
  UInt64 now = mach_absolute_time();
  Float64 period = mHostTicksPerFrame * kZeroTimeStampPeriod;
  // Moves on by at most one period per call. At about 5,442,177 ticks per period, a call 6,000,000
  // ticks after the anchor raises the count from 0 to 1, giving sample time 10000 and a host time
  // one period past the anchor.
  if (mAnchorHostTime + UInt64(Float64(mNumberTimeStamps + 1) * period) <= now) ++mNumberTimeStamps;
  outSampleTime = Float64(mNumberTimeStamps * kZeroTimeStampPeriod);
  // Computed from the anchor each time, not added to the previous stamp, so rounding errors do not
  // build up.
  outHostTime = UInt64(Float64(mAnchorHostTime) + Float64(mNumberTimeStamps) * period);
  outSeed = 1;
}

void KAV_NullDevice::WillDoIOOperation(UInt32 operationID, bool& outWillDo,
                                       bool& outWillDoInPlace) const {
  // The host is asked to run the mix-writing step alone, and DoIOOperation ignores the buffer it
  // gets, which is how the sound disappears.
  outWillDo = operationID == kAudioServerPlugInIOOperationWriteMix;
  outWillDoInPlace = true;
}
