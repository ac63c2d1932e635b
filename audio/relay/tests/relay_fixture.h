#pragma once
// Loads the relayaudio bundle into the stand-in audio server on a virtual
// host clock, with a private bootstrap directory for the companion service.
// The driver's objects are process-wide, so each case drives a private copy
// of the plug-in, as a new server process would load.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "clock_wait_watch.h"
#include "platform/coreaudio/harness/audio_server_harness.h"
#include "platform/coreaudio/harness/bootstrap_directory.h"
#include "platform/coreaudio/mach.h"

namespace relay_test {

enum : AudioObjectID {
  kPlugIn = 1,
  kDevice = 2,
  kInput = 3,
  kOutput = 4,
  kVolume = 5,
  kMute = 6,
  kNull = 7,
  kNullStream = 8,
  kUIDevice = 9,
  kUIInput = 10,
  kUIOutput = 11,
  kUIVolume = 12,
};

constexpr UInt32 kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr UInt32 kIn = kAudioObjectPropertyScopeInput;
constexpr UInt32 kOut = kAudioObjectPropertyScopeOutput;
constexpr UInt32 kPlayThrough = kAudioObjectPropertyScopePlayThrough;

// Owns a CF value made for a test.
struct CF {
  CFTypeRef ref = nullptr;
  CF() = default;
  explicit CF(CFTypeRef r) : ref(r) {}
  CF(const CF&) = delete;
  CF(CF&& o) noexcept : ref(o.ref) { o.ref = nullptr; }
  ~CF() {
    if (ref) CFRelease(ref);
  }
  operator CFTypeRef() const { return ref; }
};

inline CF number(SInt32 v) { return CF(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v)); }
inline CF real(Float64 v) { return CF(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v)); }
inline CF text(const char* s) {
  return CF(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8));
}
inline CF array(std::initializer_list<CFTypeRef> values) {
  std::vector<const void*> v(values.begin(), values.end());
  return CF(CFArrayCreate(nullptr, v.data(), CFIndex(v.size()), nullptr));
}
// A dictionary from alternating keys and values.
inline CF dict(std::initializer_list<std::pair<const char*, CFTypeRef>> entries) {
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
  for (auto& [k, v] : entries) CFDictionarySetValue(d, CFSTR(k), v);
  return CF(d);
}
inline SInt32 intOf(CFTypeRef v) {
  SInt32 out = -12345;
  if (v && CFGetTypeID(v) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &out);
  return out;
}
inline SInt32 intIn(CFTypeRef d, const char* key) {
  return intOf(CFDictionaryGetValue(static_cast<CFDictionaryRef>(d), CFSTR(key)));
}

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ca::setHostClock(&clock);
    server = std::make_unique<ca::AudioServerHarness>(RELAY_BUNDLE_DIR, ca::PlugInCopy::fresh);
  }
  void TearDown() override { server.reset(); }

  UInt32 word(AudioObjectID object, UInt32 selector, UInt32 scope = kGlobal) {
    return server->read<UInt32>(object, selector, scope);
  }
  std::vector<UInt32> ids(AudioObjectID object, UInt32 selector, UInt32 room,
                          UInt32 scope = kGlobal) {
    return server->readIDs(object, selector, room, scope);
  }
  OSStatus getStatus(AudioObjectID object, UInt32 selector, UInt32 room, UInt32 scope = kGlobal) {
    std::vector<uint8_t> out;
    return server->get(object, selector, room, out, scope);
  }
  // Reads a CF value the caller owns.
  CF cf(AudioObjectID object, UInt32 selector, UInt32 scope = kGlobal) {
    return CF(server->readCF(object, selector, scope));
  }
  // Selectors reported for object since the last clear, in order.
  std::vector<UInt32> reported(AudioObjectID object) {
    server->drain();
    std::vector<UInt32> out;
    for (auto& n : server->notifications())
      if (n.objectID == object)
        for (auto& a : n.addresses) out.push_back(a.mSelector);
    return out;
  }
  std::vector<UInt64> requestedActions(AudioObjectID device) {
    server->drain();
    std::vector<UInt64> out;
    for (auto& r : server->configRequests())
      if (r.deviceID == device) out.push_back(r.action);
    return out;
  }
  OSStatus setFloat(AudioObjectID object, UInt32 selector, Float32 v, UInt32 scope = kGlobal) {
    return server->set(object, selector, &v, sizeof v, scope);
  }
  Float32 readFloat(AudioObjectID object, UInt32 selector) {
    return server->read<Float32>(object, selector);
  }

  WatchedHostClock clock;
  ca::TestDirectory bootstrap{ca::TestDirectory::Use::Bootstrap};
  std::unique_ptr<ca::AudioServerHarness> server;
};

}  // namespace relay_test
