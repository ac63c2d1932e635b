#include "audio/relay/kav_clients.h"

#include <limits>

#include "audio/relay/kav_object.h"
#include "audio/relay/kav_plugin.h"
#include "audio/relay/kav_types.h"
#include "audio/relay/kav_utils.h"
#include "platform/coreaudio/ca_dispatch.h"

namespace {

bool readSInt32(CFDictionaryRef d, const char* k, SInt32& out) {
  CFTypeRef v = CFDictionaryGetValue(d, CFSTR(k));
  if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return false;
  CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &out);
  return true;
}

}  // namespace

KAV_Clients::KAV_Clients(AudioObjectID ownerDeviceID, KAV_TaskQueue* taskQueue)
    : mOwnerDeviceID(ownerDeviceID), mClientMap(taskQueue), mMusicPlayerBundleID(CFSTR("")) {
  mRelativeVolumeCurve.AddRange(0, 100, -96.0f, 0.0f);
}

KAV_Clients::~KAV_Clients() { CFRelease(mMusicPlayerBundleID); }

void KAV_Clients::AddClient(const KAV_Client& client) {
  CAMutex::Locker locker(mMutex);
  KAV_Client record = client;
  pid_t musicPID = mMusicPlayerProcessID.load();
  record.mIsMusicPlayer = (musicPID != 0 && musicPID == client.mProcessID) ||
                          (CFStringGetLength(mMusicPlayerBundleID) > 0 && client.HasBundleID() &&
                           CFEqual(mMusicPlayerBundleID, client.mBundleID));
  if (record.mIsMusicPlayer)
    DebugMsg("KAV_Clients::AddClient: Adding music player client. mClientID = %u",
             client.mClientID);
  mClientMap.AddClient(record);
  if (client.HasBundleID() && CFEqual(client.mBundleID, CFSTR(kKAVAppBundleID)))
    mKAVAppClientID.store(client.mClientID);
}

void KAV_Clients::RemoveClient(UInt32 clientID) {
  CAMutex::Locker locker(mMutex);
  KAV_Client removed = mClientMap.RemoveClient(clientID);
  if (SInt64(removed.mClientID) == mKAVAppClientID.load()) mKAVAppClientID.store(-1);
}

bool KAV_Clients::StartIONonRT(UInt32 clientID) {
  CAMutex::Locker locker(mMutex);
  KAV_Client client;
  if (!mClientMap.GetClientNonRT(clientID, client)) {
    DebugMsg("KAV_Clients::StartIO: Cannot start IO for client that was never added");
    throw KAV_InvalidClientException();
  }
  if (client.mDoingIO) return false;
  bool runningElsewhereChanged = false;
  KAV_ThrowIf(mStartCount.load() == std::numeric_limits<UInt64>::max(),
              kAudioHardwareIllegalOperationError,
              "KAV_Clients::StartIO: failed to start because the ref count was maxxed out already");
  DebugMsg("KAV_Clients::StartIO: Client %u (%s, %d) starting IO", clientID, client.BundleIDText(),
           client.mProcessID);
  mClientMap.StartIONonRT(clientID);
  UInt64 count = ++mStartCount;
  if (!IsKAVApp(clientID)) {
    KAV_ThrowIf(mStartCountExcludingKAVApp.load() == std::numeric_limits<UInt64>::max(),
                kAudioHardwareIllegalOperationError,
                "KAV_Clients::StartIO: failed to start because mStartCountExcludingKAVApp was "
                "maxxed out already");
    runningElsewhereChanged = ++mStartCountExcludingKAVApp == 1;
  }
  bool result = count == 1;
  UInt64 other = mStartCountExcludingKAVApp.load();
  if (other != count && other + 1 != count)
    DebugMsg("mStartCount and mStartCountExcludingKAVApp are out of sync");
  SendIORunningNotifications(result, runningElsewhereChanged);
  return result;
}

bool KAV_Clients::StopIONonRT(UInt32 clientID) {
  CAMutex::Locker locker(mMutex);
  KAV_Client client;
  if (!mClientMap.GetClientNonRT(clientID, client)) {
    DebugMsg("KAV_Clients::StopIO: Cannot stop IO for client that was never added");
    throw KAV_InvalidClientException();
  }
  if (!client.mDoingIO) return false;
  DebugMsg("KAV_Clients::StopIO: Client %u (%s, %d) stopping IO", clientID, client.BundleIDText(),
           client.mProcessID);
  // The client stops first; the counts are checked only as each goes down.
  mClientMap.StopIONonRT(clientID);
  KAV_ThrowIf(mStartCount.load() == 0, kAudioHardwareIllegalOperationError,
              "KAV_Clients::StopIO: Underflowed mStartCount");
  UInt64 count = --mStartCount;
  bool runningElsewhereChanged = false;
  if (!IsKAVApp(clientID)) {
    KAV_ThrowIf(mStartCountExcludingKAVApp.load() == 0, kAudioHardwareIllegalOperationError,
                "KAV_Clients::StopIO: Underflowed mStartCountExcludingKAVApp");
    runningElsewhereChanged = --mStartCountExcludingKAVApp == 0;
  }
  bool result = count == 0;
  UInt64 other = mStartCountExcludingKAVApp.load();
  if (other != count && other + 1 != count)
    DebugMsg("mStartCount and mStartCountExcludingKAVApp are out of sync");
  SendIORunningNotifications(result, runningElsewhereChanged);
  return result;
}

void KAV_Clients::SendIORunningNotifications(bool deviceIsRunningChanged,
                                             bool runningElsewhereChanged) const {
  if (!deviceIsRunningChanged && !runningElsewhereChanged) return;
  // The notices are written with the report, on the serial queue.
  AudioObjectID owner = mOwnerDeviceID;
  CADispatchQueue::GetGlobalSerialQueue().Dispatch(false, [=] {
    AudioObjectPropertyAddress addresses[2];
    UInt32 count = 0;
    if (deviceIsRunningChanged) {
      DebugMsg(
          "KAV_Clients::SendIORunningNotifications: Sending kAudioDevicePropertyDeviceIsRunning");
      addresses[count++] = {kAudioDevicePropertyDeviceIsRunning, kAudioObjectPropertyScopeGlobal,
                            kAudioObjectPropertyElementMaster};
    }
    if (runningElsewhereChanged) {
      DebugMsg(
          "KAV_Clients::SendIORunningNotifications: Sending "
          "kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp");
      addresses[count++] = {kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp,
                            kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMaster};
    }
    KAV_PlugIn::Host_PropertiesChanged(owner, count, addresses);
  });
}

bool KAV_Clients::SetMusicPlayer(pid_t pid) {
  if (pid < 0) {
    DebugMsg("KAV_Clients::SetMusicPlayer: Invalid music player PID");
    throw KAV_InvalidClientPIDException();
  }
  CAMutex::Locker locker(mMutex);
  if (pid == mMusicPlayerProcessID.load()) return false;
  mMusicPlayerProcessID.store(pid);
  CFRelease(mMusicPlayerBundleID);
  mMusicPlayerBundleID = CFSTR("");
  DebugMsg("KAV_Clients::SetMusicPlayer: Setting music player by PID. inPID=%d", pid);
  mClientMap.UpdateMusicPlayerFlags(pid);
  return true;
}

bool KAV_Clients::SetMusicPlayer(CFStringRef bundleID) {
  if (!bundleID) {
    DebugMsg("KAV_Clients::SetMusicPlayer: Invalid CACFString given as bundle ID");
    return false;
  }
  CAMutex::Locker locker(mMutex);
  if (CFEqual(bundleID, mMusicPlayerBundleID)) return false;
  CFRelease(mMusicPlayerBundleID);
  mMusicPlayerBundleID = static_cast<CFStringRef>(CFRetain(bundleID));
  mMusicPlayerProcessID.store(0);
  DebugMsg("KAV_Clients::SetMusicPlayer: Setting music player by bundle ID. inBundleID=%s",
           CFStringGetCStringPtr(bundleID, kCFStringEncodingUTF8));
  mClientMap.UpdateMusicPlayerFlags(bundleID);
  return true;
}

CFStringRef KAV_Clients::CopyMusicPlayerBundleIDProperty() const {
  return static_cast<CFStringRef>(CFRetain(mMusicPlayerBundleID));
}

bool KAV_Clients::SetClientsRelativeVolumes(CFArrayRef appVolumes) {
  bool changed = false;
  for (CFIndex i = 0; i < CFArrayGetCount(appVolumes); ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(appVolumes, i);
    CFDictionaryRef d = element && CFGetTypeID(element) == CFDictionaryGetTypeID()
                            ? static_cast<CFDictionaryRef>(element)
                            : nullptr;
    SInt32 pid = 0;
    bool hasPID = d && readSInt32(d, "pid", pid);
    CFTypeRef bidValue = d ? CFDictionaryGetValue(d, CFSTR("bid")) : nullptr;
    CFStringRef bid = bidValue && CFGetTypeID(bidValue) == CFStringGetTypeID()
                          ? static_cast<CFStringRef>(bidValue)
                          : nullptr;
    if (!hasPID && !bid) {
      DebugMsg(
          "KAV_Clients::SetClientsRelativeVolumes: App volume was sent without PID or bundle ID "
          "for app");
      throw KAV_InvalidClientRelativeVolumeException();
    }
    SInt32 rvol = 0;
    SInt32 ppos = 0;
    bool hasRVol = readSInt32(d, "rvol", rvol);
    bool hasPPos = readSInt32(d, "ppos", ppos);
    if (hasRVol) {
      if (rvol < 0 || rvol > 100) {
        DebugMsg(
            "KAV_Clients::SetClientsRelativeVolumes: Relative volume for app out of valid range");
        throw KAV_InvalidClientRelativeVolumeException();
      }
      Float32 v = 4.0f * mRelativeVolumeCurve.ConvertRawToScalar(rvol);
      if (hasPID && mClientMap.SetClientsRelativeVolume(pid_t(pid), v)) {
        changed = true;
      } else if (bid && mClientMap.SetClientsRelativeVolume(bid, v)) {
        changed = true;
      }
    }
    if (hasPPos) {
      if (ppos < -100 || ppos > 100) {
        DebugMsg("KAV_Clients::SetClientsRelativeVolumes: Pan position for app out of valid range");
        throw KAV_InvalidClientPanPositionException();
      }
      if (hasPID && mClientMap.SetClientsPanPosition(pid_t(pid), ppos)) {
        changed = true;
      } else if (bid && mClientMap.SetClientsPanPosition(bid, ppos)) {
        changed = true;
      }
    }
    if (!hasRVol && !hasPPos) {
      DebugMsg("KAV_Clients::SetClientsRelativeVolumes: No volume or pan position in request");
      throw KAV_InvalidClientRelativeVolumeException();
    }
  }
  return changed;
}

CFArrayRef KAV_Clients::CopyClientRelativeVolumesAsAppVolumes() const {
  return mClientMap.CopyClientRelativeVolumesAsAppVolumes(mRelativeVolumeCurve);
}

bool KAV_Clients::IsMusicPlayerRT(UInt32 clientID) const {
  KAV_Client c;
  return mClientMap.GetClientRT(clientID, c) && c.mIsMusicPlayer;
}

Float32 KAV_Clients::GetClientRelativeVolumeRT(UInt32 clientID) const {
  KAV_Client c;
  return mClientMap.GetClientRT(clientID, c) ? c.mRelativeVolume : 1.0f;
}

SInt32 KAV_Clients::GetClientPanPositionRT(UInt32 clientID) const {
  KAV_Client c;
  return mClientMap.GetClientRT(clientID, c) ? c.mPanPosition : 0;
}
