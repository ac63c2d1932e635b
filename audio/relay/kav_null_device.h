/*
 * Declares a singleton output device whose audio callbacks are empty, so it needs no ring buffer
 * or client table. Control passes from the one-time construction to Activate, then to StartIO,
 * GetZeroTimeStamp and StopIO, with a client count deciding when the clock restarts. Two mutexes
 * split the state, so that reading the clock does not wait for activation or client counting
 * unless these touch the IO state.
 */
#pragma once
// The hidden null output device (ID 7): plays nothing, exists in the device
// list only while the plug-in's 'nuld' property has switched it on, and runs
// its own 44100 Hz clock.
#include <mutex>

#include "audio/relay/kav_abstract_device.h"
#include "audio/relay/kav_stream.h"
#include "platform/coreaudio/ca_mutex.h"

class KAV_NullDevice : public KAV_AbstractDevice {
 public:
  // Built inactive on the first call; null if building failed.
  static KAV_NullDevice* GetInstance();
  // For the library's unloading.
  static void DestroyInstance();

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
  // The IO callbacks do nothing and take no lock; timing comes from GetZeroTimeStamp alone.
  void BeginIOOperation(UInt32, UInt32, const AudioServerPlugInIOCycleInfo&, UInt32) override {}
  void DoIOOperation(AudioObjectID, UInt32, UInt32, UInt32, const AudioServerPlugInIOCycleInfo&,
                     void*, void*) override {}
  void EndIOOperation(UInt32, UInt32, const AudioServerPlugInIOCycleInfo&, UInt32) override {}
  // Returns a constant string, which the caller does not have to release.
  CFStringRef CopyDeviceUID() const override { return CFSTR("KAVNullDevice"); }
  // Clients are not tracked by identity; StartIO and StopIO only count them.
  void AddClient(const AudioServerPlugInClientInfo&) override {}
  void RemoveClient(const AudioServerPlugInClientInfo&) override {}
  // The rate is fixed and this class requests no configuration change, so there is nothing to
  // apply or abort.
  void PerformConfigChange(UInt64, void*) override {}
  void AbortConfigChange(UInt64, void*) override {}

 private:
  KAV_NullDevice();
  static void StaticInitializer();
  void SendDeviceIsAlivePropertyNotifications();

  static KAV_NullDevice* sInstance;
  static std::once_flag sStaticInitializer;

  // Mutable so that const property getters can lock it. Guards mClientsDoingIO and the activation
  // steps.
  mutable CAMutex mStateMutex{"Null Device State"};
  // Guards mNumberTimeStamps and mAnchorHostTime. Take it after mStateMutex when both are needed.
  mutable CAMutex mIOMutex{"Null Device IO"};
  KAV_Stream mStream;
  UInt32 mClientsDoingIO = 0;
  // Zero until the first Activate computes it from the machine's timebase.
  Float64 mHostTicksPerFrame = 0;
  // Whole periods elapsed since mAnchorHostTime, not frames.
  UInt64 mNumberTimeStamps = 0;
  UInt64 mAnchorHostTime = 0;
};
