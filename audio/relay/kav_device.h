#pragma once
// The loopback output devices "Relay Audio" (ID 2) and "Relay Audio (UI
// Sounds)" (ID 9): what applications play into the output comes back at the
// input through a 16384-frame ring buffer. Properties are in
// kav_device_properties.cpp, the IO path in kav_device_io.cpp.
#include <mutex>

#include "audio/relay/kav_abstract_device.h"
#include "audio/relay/kav_audible_state.h"
#include "audio/relay/kav_clients.h"
#include "audio/relay/kav_control.h"
#include "audio/relay/kav_stream.h"
#include "audio/relay/kav_task_queue.h"
#include "audio/relay/kav_types.h"
#include "platform/coreaudio/ca_mutex.h"

class KAV_Device : public KAV_AbstractDevice {
 public:
  // Both devices are built together on the first call of either; null if
  // building failed.
  static KAV_Device* GetInstance();
  static KAV_Device* GetUISoundsInstance();
  // Deletes both devices, ending their workers; for the library's unloading.
  static void DestroyInstances();

  KAV_Device(AudioObjectID objectID, CFStringRef deviceName, CFStringRef deviceUID,
             CFStringRef deviceModelUID, AudioObjectID inputStreamID, AudioObjectID outputStreamID,
             AudioObjectID outputVolumeControlID, AudioObjectID outputMuteControlID);
  ~KAV_Device() override;

  void Activate() override;
  void Deactivate() override;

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

  void StartIO(UInt32 clientID) override;
  void StopIO(UInt32 clientID) override;
  void GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed) override;
  void WillDoIOOperation(UInt32 operationID, bool& outWillDo,
                         bool& outWillDoInPlace) const override;
  void BeginIOOperation(UInt32 operationID, UInt32 ioBufferFrameSize,
                        const AudioServerPlugInIOCycleInfo& cycleInfo, UInt32 clientID) override;
  void DoIOOperation(AudioObjectID streamID, UInt32 clientID, UInt32 operationID,
                     UInt32 ioBufferFrameSize, const AudioServerPlugInIOCycleInfo& cycleInfo,
                     void* ioMainBuffer, void* ioSecondaryBuffer) override;
  void EndIOOperation(UInt32 operationID, UInt32 ioBufferFrameSize,
                      const AudioServerPlugInIOCycleInfo& cycleInfo, UInt32 clientID) override;

  CFStringRef CopyDeviceUID() const override { return mDeviceUID; }
  void AddClient(const AudioServerPlugInClientInfo& clientInfo) override;
  void RemoveClient(const AudioServerPlugInClientInfo& clientInfo) override;
  void PerformConfigChange(UInt64 changeAction, void* changeInfo) override;
  void AbortConfigChange(UInt64, void*) override {}

  KAV_VolumeControl& GetVolumeControl() { return mVolumeControl; }

 private:
  static void StaticInitializer();

  const KAV_Object& GetOwnedObjectByID(AudioObjectID objectID) const;
  KAV_Object& GetOwnedObjectByID(AudioObjectID objectID);
  bool IsStreamID(AudioObjectID objectID) const;
  UInt32 GetNumberOfOutputControls() const;
  UInt32 GetNumberOfOutputSubObjects() const { return GetNumberOfOutputControls() + 1; }
  UInt32 GetNumberOfSubObjects() const { return GetNumberOfOutputControls() + 2; }
  Float64 GetSampleRate() const;
  void SetSampleRate(Float64 sampleRate, bool force = false);
  void RequestSampleRate(Float64 sampleRate);
  void RequestEnabledControls(bool volumeEnabled, bool muteEnabled);
  void SetEnabledControls(bool volumeEnabled, bool muteEnabled);
  void InitLoopback();

  bool Device_HasProperty(const AudioObjectPropertyAddress& address) const;
  bool Device_IsPropertySettable(const AudioObjectPropertyAddress& address) const;
  UInt32 Device_GetPropertyDataSize(const AudioObjectPropertyAddress& address) const;
  void Device_GetPropertyData(const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                              const void* qualifierData, UInt32 dataSize, UInt32& outDataSize,
                              void* outData) const;
  void Device_SetPropertyData(const AudioObjectPropertyAddress& address, UInt32 dataSize,
                              const void* data);

  void _HW_StartIO();
  void _HW_StopIO() {}
  void ReadInputData(UInt32 frameCount, Float64 sampleTime, Float32* buffer);
  void WriteOutputData(UInt32 frameCount, Float64 sampleTime, const Float32* buffer);
  void ApplyClientRelativeVolume(UInt32 clientID, UInt32 frameCount, Float32* buffer) const;

  static KAV_Device* sInstance;
  static KAV_Device* sUISoundsInstance;
  static std::once_flag sStaticInitializer;

  const CFStringRef mDeviceName;
  const CFStringRef mDeviceUID;
  const CFStringRef mDeviceModelUID;
  mutable CAMutex mStateMutex{"Device State"};
  mutable CAMutex mIOMutex{"Device IO"};
  static constexpr Float64 kSampleRateDefault = 44100.0;
  Float64 mPendingSampleRate = kSampleRateDefault;
  KAV_TaskQueue mTaskQueue;
  KAV_Clients mClients;
  Float64 mLoopbackSampleRate = kSampleRateDefault;
  Float32 mLoopbackRingBuffer[kLoopbackRingBufferFrameSize * 2];
  struct {
    Float64 hostTicksPerFrame = 0;
    UInt64 numberTimeStamps = 0;
    UInt64 anchorHostTime = 0;
  } mLoopbackTime;
  KAV_Stream mInputStream;
  KAV_Stream mOutputStream;
  KAV_AudibleState mAudibleState;
  KAV_VolumeControl mVolumeControl;
  KAV_MuteControl mMuteControl;
  bool mPendingOutputVolumeControlEnabled = true;
  bool mPendingOutputMuteEnabled = true;
};
