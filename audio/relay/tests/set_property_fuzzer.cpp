// Sets every settable property of the loaded driver with values built from
// the input: CF values of any kind and shape for the custom properties, raw
// bytes of any length for the others, then lets the server perform whatever
// configuration change the driver asked for. IO cycles at arbitrary sample
// times and lengths run in between.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/coreaudio/harness/audio_server_harness.h"

namespace {

// Hands out the fuzzer's bytes in order without copying them, so it must not outlive the call that
// supplied them. Once the input runs out, byte() gives 0 and bytes() returns fewer than asked, so
// a value begun near the end can still be completed.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool empty() const { return mPos >= mSize; }
  uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
  std::vector<uint8_t> bytes(size_t n) {
    std::vector<uint8_t> out;
    while (n-- > 0 && !empty()) out.push_back(byte());
    return out;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

// An owned CF value of a shape the input picks; depth keeps it small.
CFTypeRef makeValue(Input& in, int depth) {
  static const char* const kKeys[] = {"pid", "bid", "rvol", "ppos", "x"};
  // Arrays and dictionaries can be picked at depths 0 to 2; at depth 3 the modulus drops to 4 and
  // leaves the plain values. Exhausted input gives 0, a boolean, so the recursion ends there too.
  switch (in.byte() % (depth > 2 ? 4 : 6)) {
    case 0:
      // The constants are not owned by this function, but callers release what they get, so a
      // reference is added first.
      return CFRetain(in.byte() & 1 ? kCFBooleanTrue : kCFBooleanFalse);
    case 1: {
      uint8_t b[4];
      for (auto& x : b) x = in.byte();
      int32_t v;
      std::memcpy(&v, b, 4);
      return CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
    }
    case 2: {
      // Taking the raw bit pattern lets NaN, infinities and denormals through as well as ordinary
      // numbers.
      uint8_t b[8];
      for (auto& x : b) x = in.byte();
      double v;
      std::memcpy(&v, b, 8);
      return CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
    }
    case 3: {
      auto b = in.bytes(in.byte() % 24);
      // The string is built from a C string, so a zero byte among the up to 23 taken cuts it
      // short.
      std::string s(b.begin(), b.end());
      return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
    }
    case 4: {
      CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, nullptr);
      for (int n = in.byte() % 5; n > 0; --n) {
        CFTypeRef v = makeValue(in, depth + 1);
        CFArrayAppendValue(a, v);
        CFRelease(v);
      }
      return a;
    }
    default: {
      CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
      for (int n = in.byte() % 5; n > 0; --n) {
        CFTypeRef v = makeValue(in, depth + 1);
        CFDictionarySetValue(d, CFSTR(kKeys[in.byte() % 5]), v);
        CFRelease(v);
      }
      return d;
    }
  }
}

// One settable property; takesCF decides whether it receives a CF reference or raw bytes.
struct Target {
  AudioObjectID object;
  UInt32 selector;
  bool takesCF;
};

// A byte picks a row by its remainder, so adding, removing or moving rows changes what an existing
// input does. With 16 rows, the 240 values below 0xF0 reach each row equally often.
const Target kTargets[] = {
    {1, fourCC("nuld"), true},
    {2, fourCC("apvs"), true},
    {2, fourCC("kvct"), true},
    {2, fourCC("mppi"), true},
    {2, fourCC("mpbi"), true},
    {9, fourCC("apvs"), true},
    {9, fourCC("kvct"), true},
    {2, kAudioDevicePropertyNominalSampleRate, false},
    {9, kAudioDevicePropertyNominalSampleRate, false},
    {3, kAudioStreamPropertyVirtualFormat, false},
    {4, kAudioStreamPropertyPhysicalFormat, false},
    {8, kAudioStreamPropertyPhysicalFormat, false},
    {11, kAudioStreamPropertyIsActive, false},
    {5, kAudioLevelControlPropertyScalarValue, false},
    {12, kAudioLevelControlPropertyDecibelValue, false},
    {6, kAudioBooleanControlPropertyValue, false},
};

// The server is created once and never destroyed, so driver state carries over from one input to
// the next and a failure may depend on inputs run before it.
ca::AudioServerHarness& server() {
  static auto* s = new ca::AudioServerHarness(RELAY_BUNDLE_DIR);
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  ca::AudioServerHarness& s = server();
  // Clients give the application-volume entries something to reach.
  static bool clients = [&] {
    // Clients 1 and 3 are the same process and bundle on the two devices; client 2 has no bundle
    // ID. The IO calls below run as client 1 on device 2 or client 3 on device 9.
    s.addClient(2, 1, 100, "org.example.a");
    s.addClient(2, 2, 200, nullptr);
    s.addClient(9, 3, 100, "org.example.a");
    return true;
  }();
  (void)clients;
  // Each round uses up at least one byte, so the loop ends.
  while (!in.empty()) {
    uint8_t pick = in.byte();
    if (pick >= 0xF0) {
      static const UInt32 kOps[] = {
          kAudioServerPlugInIOOperationWriteMix, kAudioServerPlugInIOOperationReadInput,
          kAudioServerPlugInIOOperationProcessOutput, kAudioServerPlugInIOOperationProcessMix};
      UInt32 frames = (UInt32(in.byte()) << 8 | in.byte()) % 17000;
      uint8_t b[8];
      for (auto& x : b) x = in.byte();
      Float64 time;
      std::memcpy(&time, b, 8);
      // Two samples per frame, at most 16999 frames. The extra element keeps the buffer from being
      // empty when frames is 0.
      std::vector<Float32> buffer(size_t(frames) * 2 + 1, 0.25f);
      // The low bit selects device, stream and client together: 0xF1 means device 9, stream 11,
      // client 3 and the second operation. Device 2 therefore gets the first and third operations,
      // device 9 the second and fourth.
      AudioObjectID device = pick & 1 ? 9 : 2;
      auto info = ca::makeCycleInfo(frames, time, time);
      s.table().DoIOOperation(s.driver(), device, device + 2, 1 + (pick & 1) * 2, kOps[pick % 4],
                              frames, &info, buffer.data(), nullptr);
      continue;
    }
    const Target& t = kTargets[pick % (sizeof kTargets / sizeof kTargets[0])];
    if (t.takesCF) {
      // One byte value in eight sends a null reference instead of a made value.
      CFTypeRef v = in.byte() % 8 == 0 ? nullptr : makeValue(in, 0);
      s.setCF(t.object, t.selector, v);
      if (v) CFRelease(v);
    } else {
      auto raw = in.bytes(in.byte() % 48);
      // A raw value is 1 to 47 bytes long, so the setter gets a real pointer in every case.
      if (raw.empty()) raw.push_back(0);
      s.set(t.object, t.selector, raw.data(), UInt32(raw.size()));
    }
    // Roughly one set in four is followed by the pending changes, so several requests can gather
    // before they are carried out.
    if (in.byte() % 4 == 0) s.performRequestedConfigChanges();
  }
  // Whatever was set, the readable state still reads.
  for (AudioObjectID d : {2u, 9u}) {
    for (UInt32 sel : {fourCC("apvs"), fourCC("kvct"), fourCC("mpbi")}) {
      if (CFTypeRef v = s.readCF(d, sel, kAudioObjectPropertyScopeGlobal)) CFRelease(v);
    }
    s.readIDs(d, kAudioObjectPropertyOwnedObjects, 64, kAudioObjectPropertyScopeGlobal);
  }
  return 0;
}
