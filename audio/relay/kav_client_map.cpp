#include "audio/relay/kav_client_map.h"

#include "audio/relay/kav_object.h"
#include "audio/relay/kav_task_queue.h"
#include "audio/relay/kav_utils.h"

namespace {

std::string key(CFStringRef s) { return s ? CFStringGetCStringPtr(s, kCFStringEncodingUTF8) : ""; }

}  // namespace

template <typename Change>
void KAV_ClientMap::UpdateBothSets(Change change) {
  change();
  SwapInShadowMaps();
  change();
}

void KAV_ClientMap::AddClientToShadowMaps(const KAV_Client& client) {
  if (mClientMapShadow.count(client.mClientID)) {
    DebugMsg(
        "KAV_ClientMap::AddClientToShadowMaps: Tried to add client whose client ID was already in "
        "use");
    throw KAV_InvalidClientException();
  }
  KAV_Client& stored = mClientMapShadow[client.mClientID];
  stored = client;
  mClientMapByPIDShadow[client.mProcessID].push_back(&stored);
  if (client.HasBundleID()) mClientMapByBundleIDShadow[key(client.mBundleID)].push_back(&stored);
}

void KAV_ClientMap::RemoveClientFromShadowMaps(UInt32 clientID, pid_t pid,
                                               const std::string* bundleID) {
  // The whole entries go: other clients of the same process or bundle stay in
  // the client map, unlisted, so per-application settings no longer reach them.
  mClientMapByPIDShadow.erase(pid);
  if (bundleID) mClientMapByBundleIDShadow.erase(*bundleID);
  mClientMapShadow.erase(clientID);
}

void KAV_ClientMap::AddClient(const KAV_Client& client) {
  CAMutex::Locker locker(mShadowMapsMutex);
  KAV_Client record = client;
  if (record.HasBundleID()) {
    auto past = mPastClientMap.find(key(record.mBundleID));
    if (past != mPastClientMap.end()) {
      DebugMsg("KAV_ClientMap::AddClient: Found previous volume %f and pan %d for client %u",
               past->second.mRelativeVolume, past->second.mPanPosition, record.mClientID);
      record.mRelativeVolume = past->second.mRelativeVolume;
      record.mPanPosition = past->second.mPanPosition;
    }
  }
  AddClientToShadowMaps(record);
  SwapInShadowMaps();
  AddClientToShadowMaps(record);
  if (record.HasBundleID()) mPastClientMap.erase(key(record.mBundleID));
}

KAV_Client KAV_ClientMap::RemoveClient(UInt32 clientID) {
  CAMutex::Locker locker(mShadowMapsMutex);
  auto it = mClientMapShadow.find(clientID);
  if (it == mClientMapShadow.end()) {
    DebugMsg("KAV_ClientMap::RemoveClient: Could not find client to be removed");
    throw KAV_InvalidClientException();
  }
  KAV_Client removed = it->second;
  std::string bundle = key(removed.mBundleID);
  if (removed.HasBundleID()) mPastClientMap[bundle] = removed;
  const std::string* bundleKey = removed.HasBundleID() ? &bundle : nullptr;
  UpdateBothSets([&] { RemoveClientFromShadowMaps(clientID, removed.mProcessID, bundleKey); });
  return removed;
}

bool KAV_ClientMap::GetClientRT(UInt32 clientID, KAV_Client& outClient) const {
  CAMutex::Locker locker(mMapsMutex);
  auto it = mClientMap.find(clientID);
  if (it == mClientMap.end()) return false;
  it->second.CopyScalarsTo(outClient);
  return true;
}

bool KAV_ClientMap::GetClientNonRT(UInt32 clientID, KAV_Client& outClient) const {
  CAMutex::Locker locker(mShadowMapsMutex);
  auto it = mClientMapShadow.find(clientID);
  if (it == mClientMapShadow.end()) return false;
  outClient = it->second;
  return true;
}

std::vector<KAV_Client> KAV_ClientMap::GetClientsByPID(pid_t pid) const {
  CAMutex::Locker locker(mShadowMapsMutex);
  std::vector<KAV_Client> out;
  auto it = mClientMapByPIDShadow.find(pid);
  if (it != mClientMapByPIDShadow.end())
    for (KAV_Client* c : it->second) out.push_back(*c);
  return out;
}

void KAV_ClientMap::UpdateMusicPlayerFlags(pid_t pid) {
  CAMutex::Locker locker(mShadowMapsMutex);
  UpdateBothSets([&] {
    for (auto& [id, c] : mClientMapShadow) c.mIsMusicPlayer = c.mProcessID == pid;
  });
}

void KAV_ClientMap::UpdateMusicPlayerFlags(CFStringRef bundleID) {
  CAMutex::Locker locker(mShadowMapsMutex);
  UpdateBothSets([&] {
    for (auto& [id, c] : mClientMapShadow)
      c.mIsMusicPlayer = c.HasBundleID() && bundleID && CFEqual(c.mBundleID, bundleID);
  });
}

template <typename Lists, typename Key, typename Set>
bool KAV_ClientMap::SetEachListed(Lists& shadowLists, const Key& key, Set set) {
  CAMutex::Locker locker(mShadowMapsMutex);
  bool any = false;
  // The member names the shadow set on both passes: the exchange swaps contents.
  UpdateBothSets([&] {
    auto it = shadowLists.find(key);
    if (it == shadowLists.end()) return;
    for (KAV_Client* c : it->second) {
      set(*c);
      any = true;
    }
  });
  return any;
}

bool KAV_ClientMap::SetClientsRelativeVolume(pid_t pid, Float32 volume) {
  return SetEachListed(mClientMapByPIDShadow, pid, [&](KAV_Client& c) {
    c.mRelativeVolume = volume;
    DebugMsg("KAV_ClientMap::ShowSetRelativeVolumeMessage: Set volume %f for client %u by pid (%d)",
             volume, c.mClientID, pid);
  });
}

bool KAV_ClientMap::SetClientsRelativeVolume(CFStringRef bundleID, Float32 volume) {
  std::string k = key(bundleID);
  return SetEachListed(mClientMapByBundleIDShadow, k, [&](KAV_Client& c) {
    c.mRelativeVolume = volume;
    DebugMsg(
        "KAV_ClientMap::ShowSetRelativeVolumeMessage: Set volume %f for client %u by bundle ID "
        "(%s)",
        volume, c.mClientID, k.c_str());
  });
}

bool KAV_ClientMap::SetClientsPanPosition(pid_t pid, SInt32 pan) {
  return SetEachListed(mClientMapByPIDShadow, pid, [&](KAV_Client& c) { c.mPanPosition = pan; });
}

bool KAV_ClientMap::SetClientsPanPosition(CFStringRef bundleID, SInt32 pan) {
  return SetEachListed(mClientMapByBundleIDShadow, key(bundleID),
                       [&](KAV_Client& c) { c.mPanPosition = pan; });
}

void KAV_ClientMap::UpdateClientIOStateNonRT(UInt32 clientID, bool doingIO) {
  CAMutex::Locker locker(mShadowMapsMutex);
  UpdateBothSets([&] {
    // The registry looked the ID up first; a record that is not held is not made here.
    auto it = mClientMapShadow.find(clientID);
    if (it != mClientMapShadow.end()) it->second.mDoingIO = doingIO;
  });
}

void KAV_ClientMap::CopyClientIntoAppVolumesArray(const KAV_Client& client,
                                                  const CAVolumeCurve& curve,
                                                  CFMutableArrayRef array) {
  if (client.mRelativeVolume == 1.0f && client.mPanPosition == 0) return;
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 4, nullptr, nullptr);
  SInt32 pid = client.mProcessID;
  SInt32 rvol = curve.ConvertScalarToRaw(client.mRelativeVolume / 4.0f);
  SInt32 ppos = client.mPanPosition;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &pid);
  CFDictionarySetValue(d, CFSTR("pid"), n);
  CFRelease(n);
  if (client.HasBundleID()) CFDictionarySetValue(d, CFSTR("bid"), client.mBundleID);
  n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &rvol);
  CFDictionarySetValue(d, CFSTR("rvol"), n);
  CFRelease(n);
  n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &ppos);
  CFDictionarySetValue(d, CFSTR("ppos"), n);
  CFRelease(n);
  CFArrayAppendValue(array, d);
  CFRelease(d);
}

CFArrayRef KAV_ClientMap::CopyClientRelativeVolumesAsAppVolumes(CAVolumeCurve volumeCurve) const {
  CAMutex::Locker locker(mShadowMapsMutex);
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, kCFTypeArrayCallBacks);
  for (const auto& [id, c] : mClientMapShadow) CopyClientIntoAppVolumesArray(c, volumeCurve, array);
  for (const auto& [bid, c] : mPastClientMap) CopyClientIntoAppVolumesArray(c, volumeCurve, array);
  return array;
}

void KAV_ClientMap::SwapInShadowMaps() { mTaskQueue->QueueSync_SwapClientShadowMaps(this); }

void KAV_ClientMap::SwapInShadowMapsRT() {
  mTaskQueue->AssertCurrentThreadIsRTWorkerThread("KAV_ClientMap::SwapInShadowMapsRT");
  if (mShadowMapsMutex.IsFree()) {
    DebugMsg("Can't swap in the shadow maps while the shadow maps mutex is free");
  } else if (mShadowMapsMutex.IsOwnedByCurrentThread()) {
    DebugMsg("The shadow maps mutex should not be held by a realtime thread");
  }
  CAMutex::Locker locker(mMapsMutex);
  mClientMap.swap(mClientMapShadow);
  mClientMapByPID.swap(mClientMapByPIDShadow);
  mClientMapByBundleID.swap(mClientMapByBundleIDShadow);
}
