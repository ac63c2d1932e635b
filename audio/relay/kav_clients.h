#pragma once
// A loopback device's client registry: every client, how many do IO (all,
// and all but the companion application), the music player, and each
// application's relative volume and pan position.
#include <atomic>

#include "audio/relay/kav_client_map.h"
#include "platform/coreaudio/ca_mutex.h"
#include "platform/coreaudio/ca_volume_curve.h"

class KAV_TaskQueue;

class KAV_Clients {
 public:
  KAV_Clients(AudioObjectID ownerDeviceID, KAV_TaskQueue* taskQueue);
  ~KAV_Clients();

  void AddClient(const KAV_Client& client);
  void RemoveClient(UInt32 clientID);

  bool ClientsRunningIO() const { return mStartCount.load() > 0; }
  bool ClientsOtherThanKAVAppRunningIO() const { return mStartCountExcludingKAVApp.load() > 0; }
  bool IsKAVApp(UInt32 clientID) const { return mKAVAppClientID.load() == SInt64(clientID); }
  bool KAVAppHasClientRegistered() const { return mKAVAppClientID.load() != -1; }

  // Throws KAV_InvalidClientPIDException for a negative pid.
  bool SetMusicPlayer(pid_t pid);
  bool SetMusicPlayer(CFStringRef bundleID);
  pid_t GetMusicPlayerProcessIDProperty() const { return mMusicPlayerProcessID.load(); }
  // Owned by the caller; the empty text when not set.
  CFStringRef CopyMusicPlayerBundleIDProperty() const;

  // Throws KAV_InvalidClientRelativeVolumeException or
  // KAV_InvalidClientPanPositionException; entries before a bad one stay applied.
  bool SetClientsRelativeVolumes(CFArrayRef appVolumes);
  CFArrayRef CopyClientRelativeVolumesAsAppVolumes() const;

  bool IsMusicPlayerRT(UInt32 clientID) const;
  Float32 GetClientRelativeVolumeRT(UInt32 clientID) const;
  SInt32 GetClientPanPositionRT(UInt32 clientID) const;

 private:
  friend class KAV_ClientTasks;
  bool StartIONonRT(UInt32 clientID);
  bool StopIONonRT(UInt32 clientID);
  void SendIORunningNotifications(bool deviceIsRunningChanged, bool runningElsewhereChanged) const;

  const AudioObjectID mOwnerDeviceID;
  KAV_ClientMap mClientMap;
  std::atomic<UInt64> mStartCount{0};
  std::atomic<UInt64> mStartCountExcludingKAVApp{0};
  CAMutex mMutex{"Clients"};
  std::atomic<SInt64> mKAVAppClientID{-1};
  std::atomic<pid_t> mMusicPlayerProcessID{0};
  CFStringRef mMusicPlayerBundleID;
  CAVolumeCurve mRelativeVolumeCurve;
};

// The task queue's way to the registry operations nobody else calls.
class KAV_ClientTasks {
 public:
  static void SwapInShadowMapsRT(KAV_ClientMap* clientMap) { clientMap->SwapInShadowMapsRT(); }
  static bool StartIONonRT(KAV_Clients* clients, UInt32 clientID) {
    return clients->StartIONonRT(clientID);
  }
  static bool StopIONonRT(KAV_Clients* clients, UInt32 clientID) {
    return clients->StopIONonRT(clientID);
  }
};
