#pragma once
// One audio-server client of a loopback device. The record holds its own
// reference to the bundle ID; copies take their own.
#include "platform/coreaudio/core_audio_types.h"

struct KAV_Client {
  KAV_Client() = default;
  explicit KAV_Client(const AudioServerPlugInClientInfo& info)
      : mClientID(info.mClientID),
        mProcessID(info.mProcessID),
        mIsNativeEndian(info.mIsNativeEndian != 0),
        mBundleID(info.mBundleID ? static_cast<CFStringRef>(CFRetain(info.mBundleID)) : nullptr) {}
  KAV_Client(const KAV_Client& other) { *this = other; }
  KAV_Client& operator=(const KAV_Client& other) {
    if (this == &other) return *this;
    CFStringRef old = mBundleID;
    mClientID = other.mClientID;
    mProcessID = other.mProcessID;
    mIsNativeEndian = other.mIsNativeEndian;
    mBundleID = other.mBundleID ? static_cast<CFStringRef>(CFRetain(other.mBundleID)) : nullptr;
    mDoingIO = other.mDoingIO;
    mIsMusicPlayer = other.mIsMusicPlayer;
    mRelativeVolume = other.mRelativeVolume;
    mPanPosition = other.mPanPosition;
    if (old) CFRelease(old);
    return *this;
  }
  ~KAV_Client() {
    if (mBundleID) CFRelease(mBundleID);
  }
  // The fields the IO thread reads, without touching the bundle ID's count.
  void CopyScalarsTo(KAV_Client& out) const {
    out.mClientID = mClientID;
    out.mProcessID = mProcessID;
    out.mIsNativeEndian = mIsNativeEndian;
    out.mDoingIO = mDoingIO;
    out.mIsMusicPlayer = mIsMusicPlayer;
    out.mRelativeVolume = mRelativeVolume;
    out.mPanPosition = mPanPosition;
  }
  bool HasBundleID() const { return mBundleID != nullptr; }
  const char* BundleIDText() const {
    return mBundleID ? CFStringGetCStringPtr(mBundleID, kCFStringEncodingUTF8) : "";
  }

  UInt32 mClientID = 0;
  pid_t mProcessID = 0;
  bool mIsNativeEndian = true;
  CFStringRef mBundleID = nullptr;
  bool mDoingIO = false;
  bool mIsMusicPlayer = false;
  Float32 mRelativeVolume = 1.0f;
  SInt32 mPanPosition = 0;
};
