#pragma once
// A loopback device's client lookup maps, kept twice: every change is made
// on the shadow set, the sets are exchanged on the task queue's real-time
// worker, and the change is made again on the new shadow set. The IO thread
// reads only the main set, under the maps lock, which the exchange holds for
// three constant-time map swaps.
#include <map>
#include <string>
#include <vector>

#include "audio/relay/kav_client.h"
#include "platform/coreaudio/ca_mutex.h"
#include "platform/coreaudio/ca_volume_curve.h"

class KAV_TaskQueue;

class KAV_ClientMap {
 public:
  explicit KAV_ClientMap(KAV_TaskQueue* taskQueue) : mTaskQueue(taskQueue) {}

  void AddClient(const KAV_Client& client);
  KAV_Client RemoveClient(UInt32 clientID);

  // Real-time: copies the record's fields (not its bundle ID) from the main set.
  bool GetClientRT(UInt32 clientID, KAV_Client& outClient) const;
  bool GetClientNonRT(UInt32 clientID, KAV_Client& outClient) const;
  std::vector<KAV_Client> GetClientsByPID(pid_t pid) const;

  void UpdateMusicPlayerFlags(pid_t pid);
  void UpdateMusicPlayerFlags(CFStringRef bundleID);
  bool SetClientsRelativeVolume(pid_t pid, Float32 volume);
  bool SetClientsRelativeVolume(CFStringRef bundleID, Float32 volume);
  bool SetClientsPanPosition(pid_t pid, SInt32 pan);
  bool SetClientsPanPosition(CFStringRef bundleID, SInt32 pan);
  void StartIONonRT(UInt32 clientID) { UpdateClientIOStateNonRT(clientID, true); }
  void StopIONonRT(UInt32 clientID) { UpdateClientIOStateNonRT(clientID, false); }

  // Owned by the caller.
  CFArrayRef CopyClientRelativeVolumesAsAppVolumes(CAVolumeCurve volumeCurve) const;

  // The real-time worker's half of an exchange.
  void SwapInShadowMapsRT();

 private:
  using ClientMap = std::map<UInt32, KAV_Client>;
  using ByPID = std::map<pid_t, std::vector<KAV_Client*>>;
  using ByBundleID = std::map<std::string, std::vector<KAV_Client*>>;

  void AddClientToShadowMaps(const KAV_Client& client);
  void RemoveClientFromShadowMaps(UInt32 clientID, pid_t pid, const std::string* bundleID);
  void SwapInShadowMaps();
  void UpdateClientIOStateNonRT(UInt32 clientID, bool doingIO);
  // Runs change on the shadow set, exchanges the sets, runs it again.
  template <typename Change>
  void UpdateBothSets(Change change);
  // Sets every record listed under key in both sets; true when there was one.
  template <typename Lists, typename Key, typename Set>
  bool SetEachListed(Lists& shadowLists, const Key& key, Set set);
  static void CopyClientIntoAppVolumesArray(const KAV_Client& client, const CAVolumeCurve& curve,
                                            CFMutableArrayRef array);

  KAV_TaskQueue* mTaskQueue;
  mutable CAMutex mMapsMutex{"Maps mutex"};
  mutable CAMutex mShadowMapsMutex{"Shadow maps mutex"};
  ClientMap mClientMap;
  ClientMap mClientMapShadow;
  ByPID mClientMapByPID;
  ByPID mClientMapByPIDShadow;
  ByBundleID mClientMapByBundleID;
  ByBundleID mClientMapByBundleIDShadow;
  std::map<std::string, KAV_Client> mPastClientMap;
};
