#include "audio/relay/kav_device.h"

#include <cmath>
#include <cstring>

#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_utils.h"

KAV_Device* KAV_Device::sInstance = nullptr;
KAV_Device* KAV_Device::sUISoundsInstance = nullptr;
std::once_flag KAV_Device::sStaticInitializer;

void KAV_Device::StaticInitializer() {
  try {
    sInstance =
        new KAV_Device(kObjectID_Device, CFSTR("Relay Audio"), CFSTR("KAVDevice"),
                       CFSTR("KAVDeviceModelUID"), kObjectID_Stream_Input, kObjectID_Stream_Output,
                       kObjectID_Volume_Output_Master, kObjectID_Mute_Output_Master);
    sInstance->Activate();
    sUISoundsInstance =
        new KAV_Device(kObjectID_Device_UI_Sounds, CFSTR("Relay Audio (UI Sounds)"),
                       CFSTR("KAVDevice_UISounds"), CFSTR("KAVDeviceModelUID_UISounds"),
                       kObjectID_Stream_Input_UI_Sounds, kObjectID_Stream_Output_UI_Sounds,
                       kObjectID_Volume_Output_Master_UI_Sounds, kAudioObjectUnknown);
    KAV_VolumeControl& volume = sUISoundsInstance->mVolumeControl;
    volume.SetVolumeScalar(1.0f);
    volume.GetVolumeCurve().SetTransferFunction(CAVolumeCurve::kPow4Over1);
    volume.SetWillApplyVolumeToAudio(true);
    sUISoundsInstance->Activate();
  } catch (...) {
    DebugMsg("KAV_Device::StaticInitializer: failed to create the devices");
    delete sInstance;
    delete sUISoundsInstance;
    sInstance = nullptr;
    sUISoundsInstance = nullptr;
  }
}

KAV_Device* KAV_Device::GetInstance() {
  std::call_once(sStaticInitializer, StaticInitializer);
  return sInstance;
}

KAV_Device* KAV_Device::GetUISoundsInstance() {
  std::call_once(sStaticInitializer, StaticInitializer);
  return sUISoundsInstance;
}

void KAV_Device::DestroyInstances() {
  delete sUISoundsInstance;
  delete sInstance;
  sUISoundsInstance = nullptr;
  sInstance = nullptr;
}

KAV_Device::KAV_Device(AudioObjectID objectID, CFStringRef deviceName, CFStringRef deviceUID,
                       CFStringRef deviceModelUID, AudioObjectID inputStreamID,
                       AudioObjectID outputStreamID, AudioObjectID outputVolumeControlID,
                       AudioObjectID outputMuteControlID)
    : KAV_AbstractDevice(objectID, kObjectID_PlugIn),
      mDeviceName(deviceName),
      mDeviceUID(deviceUID),
      mDeviceModelUID(deviceModelUID),
      mClients(objectID, &mTaskQueue),
      mInputStream(inputStreamID, objectID, true, kSampleRateDefault),
      mOutputStream(outputStreamID, objectID, false, kSampleRateDefault),
      mVolumeControl(outputVolumeControlID, objectID),
      mMuteControl(outputMuteControlID, objectID) {
  SetSampleRate(kSampleRateDefault, true);
}

// The workers' tasks reach the clients and the streams: they end first.
KAV_Device::~KAV_Device() { mTaskQueue.StopWorkers(); }

void KAV_Device::Activate() {
  CAMutex::Locker locker(mStateMutex);
  mInputStream.Activate();
  mOutputStream.Activate();
  if (mVolumeControl.GetObjectID() != kAudioObjectUnknown) mVolumeControl.Activate();
  if (mMuteControl.GetObjectID() != kAudioObjectUnknown) mMuteControl.Activate();
  KAV_AbstractDevice::Activate();
}

void KAV_Device::Deactivate() {
  CAMutex::Locker stateLocker(mStateMutex);
  CAMutex::Locker ioLocker(mIOMutex);
  KAV_AbstractDevice::Deactivate();
  mInputStream.Deactivate();
  mOutputStream.Deactivate();
  mVolumeControl.Deactivate();
  mMuteControl.Deactivate();
}

void KAV_Device::InitLoopback() {
  mach_timebase_info_data_t info;
  mach_timebase_info(&info);
  Float64 ticksPerSecond = 1e9 * Float64(info.denom) / Float64(info.numer);
  CAMutex::Locker locker(mIOMutex);
  mLoopbackTime.hostTicksPerFrame = ticksPerSecond / mLoopbackSampleRate;
  std::memset(mLoopbackRingBuffer, 0, sizeof mLoopbackRingBuffer);
}

Float64 KAV_Device::GetSampleRate() const {
  CAMutex::Locker locker(mStateMutex);
  return mLoopbackSampleRate;
}

namespace {
// Any rate of at least 1.0. NaN is refused too: it would make the clock's
// period NaN, which has no integer form for the zero time stamps.
bool supportedRate(Float64 rate) { return rate >= 1.0; }
}  // namespace

void KAV_Device::SetSampleRate(Float64 sampleRate, bool force) {
  KAV_ThrowIf(!supportedRate(sampleRate), kAudioDeviceUnsupportedFormatError,
              "KAV_Device::SetSampleRate: unsupported sample rate");
  CAMutex::Locker locker(mStateMutex);
  if (sampleRate == mLoopbackSampleRate && !force) {
    DebugMsg("KAV_Device::SetSampleRate: The sample rate is already set to %f", sampleRate);
    return;
  }
  DebugMsg("KAV_Device::SetSampleRate: Changing the sample rate from %f to %f", mLoopbackSampleRate,
           sampleRate);
  mLoopbackSampleRate = sampleRate;
  InitLoopback();
  mInputStream.SetSampleRate(sampleRate);
  mOutputStream.SetSampleRate(sampleRate);
}

void KAV_Device::RequestSampleRate(Float64 sampleRate) {
  KAV_ThrowIf(!supportedRate(sampleRate), kAudioDeviceUnsupportedFormatError,
              "KAV_Device::RequestSampleRate: unsupported sample rate");
  DebugMsg("KAV_Device::RequestSampleRate: Sample rate change requested: %f", sampleRate);
  CAMutex::Locker locker(mStateMutex);
  if (sampleRate == mLoopbackSampleRate) return;
  mPendingSampleRate = sampleRate;
  KAV_PlugIn::RequestConfigChangeLater(mObjectID, 0);
}

void KAV_Device::RequestEnabledControls(bool volumeEnabled, bool muteEnabled) {
  CAMutex::Locker locker(mStateMutex);
  bool changeVolume = mVolumeControl.IsActive() != volumeEnabled;
  bool changeMute = mMuteControl.IsActive() != muteEnabled;
  if (changeVolume) {
    DebugMsg("KAV_Device::RequestEnabledControls: %s volume control",
             volumeEnabled ? "Enabling" : "Disabling");
    mPendingOutputVolumeControlEnabled = volumeEnabled;
  }
  if (changeMute) {
    DebugMsg("KAV_Device::RequestEnabledControls: %s mute control",
             muteEnabled ? "Enabling" : "Disabling");
    mPendingOutputMuteEnabled = muteEnabled;
  }
  if (changeVolume || changeMute) KAV_PlugIn::RequestConfigChangeLater(mObjectID, 1);
}

void KAV_Device::SetEnabledControls(bool volumeEnabled, bool muteEnabled) {
  CAMutex::Locker locker(mStateMutex);
  // A control with ID 0 does not exist and stays inactive.
  if (mVolumeControl.GetObjectID() != kAudioObjectUnknown &&
      mVolumeControl.IsActive() != volumeEnabled) {
    DebugMsg("KAV_Device::SetEnabledControls: %s the volume control",
             volumeEnabled ? "Enabling" : "Disabling");
    volumeEnabled ? mVolumeControl.Activate() : mVolumeControl.Deactivate();
  }
  if (mMuteControl.GetObjectID() != kAudioObjectUnknown && mMuteControl.IsActive() != muteEnabled) {
    DebugMsg("KAV_Device::SetEnabledControls: %s the mute control",
             muteEnabled ? "Enabling" : "Disabling");
    muteEnabled ? mMuteControl.Activate() : mMuteControl.Deactivate();
  }
}

void KAV_Device::PerformConfigChange(UInt64 changeAction, void*) {
  DebugMsg("KAV_Device::PerformConfigChange: inChangeAction = %llu",
           (unsigned long long)changeAction);
  if (changeAction == 0) {
    Float64 rate;
    {
      CAMutex::Locker locker(mStateMutex);
      rate = mPendingSampleRate;
    }
    SetSampleRate(rate);
  } else if (changeAction == 1) {
    bool volume, mute;
    {
      CAMutex::Locker locker(mStateMutex);
      volume = mPendingOutputVolumeControlEnabled;
      mute = mPendingOutputMuteEnabled;
    }
    SetEnabledControls(volume, mute);
  }
}

void KAV_Device::AddClient(const AudioServerPlugInClientInfo& clientInfo) {
  const char* bundle = clientInfo.mBundleID
                           ? CFStringGetCStringPtr(clientInfo.mBundleID, kCFStringEncodingUTF8)
                           : "no bundle ID";
  DebugMsg("KAV_Device::AddClient: Adding client %u (%s)", clientInfo.mClientID, bundle);
  CAMutex::Locker locker(mStateMutex);
  mClients.AddClient(KAV_Client(clientInfo));
}

void KAV_Device::RemoveClient(const AudioServerPlugInClientInfo& clientInfo) {
  const char* bundle = clientInfo.mBundleID
                           ? CFStringGetCStringPtr(clientInfo.mBundleID, kCFStringEncodingUTF8)
                           : "no bundle ID";
  DebugMsg("KAV_Device::RemoveClient: Removing client %u (%s)", clientInfo.mClientID, bundle);
  CAMutex::Locker locker(mStateMutex);
  // The companion application going away brings both controls back.
  if (mClients.IsKAVApp(clientInfo.mClientID)) RequestEnabledControls(true, true);
  mClients.RemoveClient(clientInfo.mClientID);
}

const KAV_Object& KAV_Device::GetOwnedObjectByID(AudioObjectID objectID) const {
  if (objectID == mInputStream.GetObjectID()) return mInputStream;
  if (objectID == mOutputStream.GetObjectID()) return mOutputStream;
  if (objectID != kAudioObjectUnknown && objectID == mVolumeControl.GetObjectID())
    return mVolumeControl;
  if (objectID != kAudioObjectUnknown && objectID == mMuteControl.GetObjectID())
    return mMuteControl;
  LogError("KAV_Device::GetOwnedObjectByID: Unknown object ID. inObjectID = %u", objectID);
  throw CAException(kAudioHardwareBadObjectError);
}

KAV_Object& KAV_Device::GetOwnedObjectByID(AudioObjectID objectID) {
  return const_cast<KAV_Object&>(
      static_cast<const KAV_Device*>(this)->GetOwnedObjectByID(objectID));
}

bool KAV_Device::IsStreamID(AudioObjectID objectID) const {
  return objectID == mInputStream.GetObjectID() || objectID == mOutputStream.GetObjectID();
}

UInt32 KAV_Device::GetNumberOfOutputControls() const {
  CAMutex::Locker locker(mStateMutex);
  return (mVolumeControl.IsActive() ? 1 : 0) + (mMuteControl.IsActive() ? 1 : 0);
}
