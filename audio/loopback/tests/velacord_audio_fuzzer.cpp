// Drives the second plug-in with input-chosen property sets, starts, stops
// and IO cycles at arbitrary sample times and lengths: nothing may touch
// memory outside the ring or the caller's buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/coreaudio/harness/audio_server_harness.h"

namespace {

// One harness serves the whole process, so plug-in state left behind by one input is still there
// when the next one starts.
ca::AudioServerHarness& server() {
  static auto* s = new ca::AudioServerHarness(VELACORD_AUDIO_BUNDLE_DIR);
  return *s;
}

struct Reader {
  const uint8_t* p;
  size_t n;
  // Copies what is left, up to the size of T, and leaves the missing bytes zero. With 3 bytes
  // left, a Float64 gets those 3 and n drops to 0, so the main loop ends after that step.
  template <typename T>
  T take() {
    T v{};
    size_t k = n < sizeof v ? n : sizeof v;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

const UInt32 kSettable[][2] = {
    {2, kAudioDevicePropertyNominalSampleRate}, {3, kAudioStreamPropertyIsActive},
    {4, kAudioStreamPropertyPhysicalFormat},    {3, kAudioStreamPropertyVirtualFormat},
    {5, kAudioLevelControlPropertyScalarValue}, {5, kAudioLevelControlPropertyDecibelValue},
    {6, kAudioBooleanControlPropertyValue},     {1, kAudioPlugInPropertyTranslateUIDToDevice},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ca::AudioServerHarness& s = server();
  Reader in{data, size};
  int running = 0;
  while (in.n > 0) {
    switch (in.take<uint8_t>() % 5) {
      case 0: {
        const auto& t = kSettable[in.take<uint8_t>() % (sizeof kSettable / sizeof kSettable[0])];
        // The length is 0 to 47, and 0 becomes one byte so that data() points at real storage.
        uint8_t len = in.take<uint8_t>() % 48;
        std::vector<uint8_t> bytes(len ? len : 1);
        for (auto& b : bytes) b = in.take<uint8_t>();
        s.set(t[0], t[1], bytes.data(), UInt32(bytes.size()));
        break;
      }
      case 1:
        if (s.startIO(2, 1) == 0) ++running;
        break;
      case 2:
        if (s.stopIO(2, 1) == 0) --running;
        break;
      default: {
        // Up to 5999 frames, which goes past the 5120-frame ring. The time takes any bit pattern,
        // NaN and infinities included.
        UInt32 frames = in.take<uint16_t>() % 6000;
        Float64 time = in.take<Float64>();
        bool write = in.take<uint8_t>() & 1;
        // Two samples per frame, and one extra so that zero frames still give a buffer.
        std::vector<Float32> buffer(size_t(frames) * 2 + 1, 0.5f);
        auto info = ca::makeCycleInfo(frames, time, time);
        s.table().DoIOOperation(
            s.driver(), 2, write ? 4 : 3, 1,
            write ? kAudioServerPlugInIOOperationWriteMix : kAudioServerPlugInIOOperationReadInput,
            frames, &info, buffer.data(), nullptr);
        break;
      }
    }
  }
  while (running-- > 0) s.stopIO(2, 1);
  // Changes asked for by accepted format sets are carried out here, after the counted starts have
  // been stopped.
  s.performRequestedConfigChanges();
  return 0;
}
