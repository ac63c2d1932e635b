#pragma once
// The plug-in object (ID 1): its properties, the null-device switch, and the
// two host services every device reaches through it. Host calls never come
// from inside a property or IO call: the helpers below queue them on the
// process-wide serial dispatch queue.
#include <atomic>
#include <mutex>
#include <vector>

#include "audio/relay/kav_object.h"
#include "platform/coreaudio/ca_mutex.h"

class KAV_PlugIn : public KAV_Object {
 public:
  // Built and activated on the first call, once; null if building failed.
  static KAV_PlugIn* GetInstance();
  // For the library's unloading.
  static void DestroyInstance();
  static void SetHost(AudioServerPlugInHostRef host) { sHost.store(host); }
  static CFStringRef GetBundleID();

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

  // Both do nothing while no host is stored.
  static void Host_PropertiesChanged(AudioObjectID objectID, UInt32 numberAddresses,
                                     const AudioObjectPropertyAddress* addresses);
  static void Host_RequestDeviceConfigurationChange(AudioObjectID deviceID, UInt64 changeAction,
                                                    void* changeInfo);

  // Queue the host calls for later, on the global serial queue. Selectors are
  // reported in global scope, element 0, unless full addresses are given.
  static void NotifyLater(AudioObjectID objectID,
                          std::vector<AudioObjectPropertyAddress> addresses);
  static void NotifyLater(AudioObjectID objectID, std::initializer_list<UInt32> selectors);
  static void RequestConfigChangeLater(AudioObjectID deviceID, UInt64 changeAction);

 private:
  KAV_PlugIn();
  static void StaticInitializer();

  mutable CAMutex mMutex{"KAV_PlugIn"};
  static KAV_PlugIn* sInstance;
  static std::once_flag sStaticInitializer;
  static std::atomic<AudioServerPlugInHostRef> sHost;
};
