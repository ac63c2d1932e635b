#include "casting/mirror/sound_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "casting/mirror/output_switcher.h"
#include "casting/mirror/tests/stub_recorder.h"
#include "casting/session/miv_log.h"
#include "casting/test_tools/box/box_aac_decoder.h"

namespace casting {
namespace {

struct Recorder : testing::StubRecorder, NXScreenRecorderDelegate {
  Recorder() { delegate = this; }
  void gotAudioAACEncodedData(const std::vector<uint8_t>& d) override { units.push_back(d); }
  std::vector<std::vector<uint8_t>> units;
};

std::vector<uint8_t> samples(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> out(values.size() * 2);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

std::vector<int16_t> asSamples(const std::vector<uint8_t>& b) {
  std::vector<int16_t> out(b.size() / 2);
  std::memcpy(out.data(), b.data(), out.size() * 2);
  return out;
}

// A stereo sine of `hz` as interleaved 16-bit samples.
std::vector<uint8_t> tone(double hz, size_t frames, size_t offset = 0) {
  std::vector<uint8_t> out(frames * 4);
  for (size_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * (i + offset) / 44100.0));
    std::memcpy(out.data() + 4 * i, &s, 2);
    std::memcpy(out.data() + 4 * i + 2, &s, 2);
  }
  return out;
}

TEST(SoundGainTest, VolumeMuteUnreadAndSuspended) {
  const auto input = samples({1000, -1000, 32767, -32768, 7});
  const struct {
    double volume;
    bool suspended;
    std::vector<int16_t> out;
  } cases[] = {
      {-1.0, false, {1000, -1000, 32767, -32768, 7}},  // not read yet: unchanged
      {0.0, false, {0, 0, 0, 0, 7}},                   // muted; a trailing half frame stays
      {0.5, false, {499, -500, 16383, -16384, 7}},     // × 32767 / 65536
      // The float 0.045243 times 65535.0 is 2964.99..., so the gain is 2964
      // (a product rounded in float would give 2965 and 1482 for 32767).
      {0.0452429987, false, {45, -46, 1481, -1482, 7}},
      {0.5, true, {0, 0, 0, 0, 7}},  // suspended
      {-1.0, true, {0, 0, 0, 0, 7}},
  };
  for (const auto& c : cases) {
    auto pcm = input;
    NXScreenRecorderSound::applyGain(pcm, c.volume, c.suspended);
    EXPECT_EQ(asSamples(pcm), c.out) << c.volume << c.suspended;
  }
}

TEST(SoundEncoderTest, ChunksAreStagedAndCutInto1920ByteFrames) {
  Recorder r;
  NXScreenRecorderSound sound(r);
  ASSERT_EQ(sound.initAudioEncoder(), 0);
  // What an earlier capture left staged is encoded first.
  sound.audioEncoder(std::vector<uint8_t>(1920 - sound.staged()));
  ASSERT_EQ(sound.staged(), 0u);
  r.units.clear();
  const uint64_t before = sound.framesEncoded();
  sound.audioEncoder(std::vector<uint8_t>(3840));
  EXPECT_EQ(sound.framesEncoded() - before, 2u);
  EXPECT_EQ(sound.staged(), 0u);
  sound.audioEncoder(std::vector<uint8_t>(1000));
  EXPECT_EQ(sound.framesEncoded() - before, 2u);
  EXPECT_EQ(sound.staged(), 1000u);
  sound.audioEncoder(std::vector<uint8_t>(1000));
  EXPECT_EQ(sound.framesEncoded() - before, 3u);
  EXPECT_EQ(sound.staged(), 80u);
  sound.audioEncoder(std::vector<uint8_t>(16384));  // too large: dropped
  sound.audioEncoder({});
  EXPECT_EQ(sound.staged(), 80u);
  sound.audioEncoder(std::vector<uint8_t>(16383));  // accepted, and nothing overflows
  EXPECT_EQ(sound.framesEncoded() - before, 3u + (80 + 16383) / 1920);
  EXPECT_EQ(sound.staged(), (80 + 16383) % 1920);
  for (const auto& unit : r.units) EXPECT_LE(unit.size(), NXScreenRecorderSound::kOutputCapacity);
}

TEST(SoundEncoderTest, WhatIsStagedCarriesOverToTheNextStart) {
  Recorder r;
  auto first = std::make_unique<NXScreenRecorderSound>(r);
  ASSERT_EQ(first->initAudioEncoder(), 0);
  first->audioEncoder(std::vector<uint8_t>(1920 - first->staged()));
  first->audioEncoder(std::vector<uint8_t>(1000));
  ASSERT_EQ(first->staged(), 1000u);
  first.reset();  // the stop
  NXScreenRecorderSound second(r);
  ASSERT_EQ(second.initAudioEncoder(), 0);
  EXPECT_EQ(second.staged(), 1000u);
  second.audioEncoder(std::vector<uint8_t>(1000));
  EXPECT_EQ(second.framesEncoded(), 1u);
  EXPECT_EQ(second.staged(), 80u);
}

// Outputs 1 and 2; listeners are recorded and called by hand.
struct ScriptedOutputs : OutputDeviceBackend {
  std::vector<uint32_t> deviceIDs() override { return {1, 2}; }
  std::optional<bool> hasOutputStreams(uint32_t) override { return true; }
  std::optional<std::string> deviceName(uint32_t id) override { return std::to_string(id); }
  uint32_t defaultOutputDevice() override { return current; }
  bool setDefaultOutputDevice(uint32_t id) override { return current = id, true; }
  std::vector<std::string> captureDeviceNames() override { return {}; }
  int32_t volumeScalar(uint32_t id, float& value) override {
    if (volumeStatus) return volumeStatus;
    value = volume[id];
    return 0;
  }
  int32_t mute(uint32_t id, uint32_t& value) override {
    if (muteStatus) return muteStatus;
    value = muted[id];
    return 0;
  }
  int32_t addPropertyListener(uint32_t device, Property property, std::function<void()> listener,
                              ListenerId& id) override {
    added.emplace_back(device, property);
    if (refuse) return refuse;
    id = ++next;
    listeners[id] = {device, std::move(listener)};
    properties[id] = property;
    return 0;
  }
  // CoreAudio's answer for a listener that is not on the object.
  static constexpr int32_t kUnknownProperty = 0x77686f3f;  // 'who?'
  int32_t removePropertyListener(uint32_t device, Property property, ListenerId id) override {
    const auto it = listeners.find(id);
    if (it == listeners.end() || it->second.first != device || properties[id] != property)
      return kUnknownProperty;
    listeners.erase(it);
    return 0;
  }
  void change(uint32_t device) {
    for (auto& [id, l] : listeners)
      if (l.first == device) l.second();
  }
  uint32_t current = 1;
  float volume[3] = {0, 0.25f, 0.75f};
  uint32_t muted[3] = {0, 0, 0};
  int32_t refuse = 0, volumeStatus = 0, muteStatus = 0;
  std::map<ListenerId, Property> properties;
  ListenerId next = 0;
  std::vector<std::pair<uint32_t, Property>> added;
  std::map<ListenerId, std::pair<uint32_t, std::function<void()>>> listeners;
};

// The casting log's level-4 lines while it lives.
class ErrorLines {
 public:
  ErrorLines() {
    MIVLog::redirectMIVLogToTarget([this](const std::string& line, unsigned level) {
      if (level == 4) lines.push_back(line);
    });
  }
  ~ErrorLines() { MIVLog::redirectMIVLogToTarget(nullptr); }
  bool has(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::vector<std::string> lines;
};

TEST(SoundVolumeTest, ListenersAreRemovedFromTheDefaultOutputOfTheStop) {
  Recorder r;
  ScriptedOutputs outputs;
  auto sound = std::make_unique<NXScreenRecorderSound>(r);
  sound->updateSystemVolume_mv(&outputs);
  EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.25);
  sound->systemVolumeAddListener_mv(&outputs);
  EXPECT_EQ(outputs.added, (std::vector<std::pair<uint32_t, OutputDeviceBackend::Property>>{
                               {1, OutputDeviceBackend::Property::volumeScalar},
                               {1, OutputDeviceBackend::Property::mute}}));
  outputs.volume[1] = 0.5f;
  outputs.change(1);
  EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.5);
  outputs.muted[1] = 1;
  outputs.change(1);
  EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.0);
  outputs.muted[1] = 0;

  // Output 2 became the default: the removal asks it, which holds neither
  // listener, so both failures are logged and the listeners stay on 1.
  outputs.current = 2;
  {
    ErrorLines errors;
    sound.reset();
    EXPECT_EQ(errors.lines.size(), 2u);
    EXPECT_TRUE(errors.has("AudioObjectRemovePropertyListener OSStatus 2003332927"));
  }
  ASSERT_EQ(outputs.listeners.size(), 2u);
  // A change on output 1 still reads the default output, now 2.
  outputs.change(1);
  EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.75);

  // From the default output itself they go, and the volume keeps its value.
  outputs.listeners.clear();
  outputs.current = 1;
  auto again = std::make_unique<NXScreenRecorderSound>(r);
  again->systemVolumeAddListener_mv(&outputs);
  ErrorLines errors;
  again.reset();
  EXPECT_TRUE(outputs.listeners.empty());
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.75);
}

TEST(SoundVolumeTest, AFailedReadLogsItsStatusAndKeepsTheVolume) {
  ScriptedOutputs outputs;
  NXScreenRecorderSound::setSystemVolume(0.4);
  struct Case {
    int32_t volumeStatus, muteStatus;
    const char* logged;
  } cases[] = {{2003332927, 0, "AudioObjectGetPropertyData OSStatus 2003332927"},
               {0, -50, "AudioObjectGetPropertyData OSStatus -50"}};
  for (const auto& c : cases) {
    outputs.volumeStatus = c.volumeStatus;
    outputs.muteStatus = c.muteStatus;
    ErrorLines errors;
    NXScreenRecorderSound::updateSystemVolume_mv(&outputs);
    EXPECT_EQ(errors.lines.size(), 1u) << c.logged;
    EXPECT_TRUE(errors.has(c.logged)) << c.logged;
    EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.4) << c.logged;
  }
  // No default output: nothing, not even a line.
  outputs.volumeStatus = outputs.muteStatus = 0;
  outputs.current = 0;
  ErrorLines errors;
  NXScreenRecorderSound::updateSystemVolume_mv(&outputs);
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_DOUBLE_EQ(NXScreenRecorderSound::systemVolume(), 0.4);
}

TEST(SoundVolumeTest, AFailedVolumeListenerSkipsTheMuteListener) {
  Recorder r;
  ScriptedOutputs outputs;
  outputs.refuse = 560947818;
  NXScreenRecorderSound sound(r);
  sound.systemVolumeAddListener_mv(&outputs);
  EXPECT_EQ(outputs.added.size(), 1u);
  sound.systemVolumeAddListener_mv(nullptr);  // no backend: nothing
  outputs.current = 0;
  outputs.refuse = 0;
  sound.systemVolumeAddListener_mv(&outputs);  // no default output: nothing
  EXPECT_EQ(outputs.added.size(), 1u);

  // The stop still removes both listeners, and both failures are logged.
  outputs.current = 1;
  outputs.refuse = 560947818;
  auto refused = std::make_unique<NXScreenRecorderSound>(r);
  refused->systemVolumeAddListener_mv(&outputs);
  ErrorLines errors;
  refused.reset();
  EXPECT_EQ(errors.lines.size(), 2u);
  EXPECT_TRUE(errors.has("AudioObjectRemovePropertyListener OSStatus 2003332927"));
}

TEST(SoundEncoderTest, AOneKilohertzToneReachesTheBoxsDecoderAtOneKilohertz) {
  Recorder r;
  NXScreenRecorderSound sound(r);
  ASSERT_EQ(sound.initAudioEncoder(), 0);
  sound.setSystemVolume(1.0);
  for (size_t i = 0; i < 100; ++i) sound.audioEncoder(tone(1000, 441, i * 441));
  ASSERT_GE(r.units.size(), 80u);
  box::BoxAacDecoder decoder(NXScreenRecorderSound::audioSpecificConfig());
  ASSERT_TRUE(decoder.ready());
  std::vector<int16_t> left;
  for (const auto& unit : r.units) {
    const auto pcm = decoder.decode(unit);
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) left.push_back(pcm[i]);
  }
  ASSERT_GT(left.size(), 44100u / 2);
  // Past the codec's delay: count rising zero crossings over half a second.
  const size_t from = 4800, n = 22050;
  int crossings = 0;
  double energy = 0;
  for (size_t i = from + 1; i < from + n; ++i) {
    crossings += left[i - 1] < 0 && left[i] >= 0;
    energy += double(left[i]) * left[i];
  }
  EXPECT_NEAR(crossings * 2.0, 1000.0, 20.0);
  EXPECT_GT(std::sqrt(energy / n), 4000.0);  // the tone, not silence
  // Muted, the same tone decodes to near silence.
  sound.setSystemVolume(0.0);
  r.units.clear();
  for (size_t i = 0; i < 20; ++i) sound.audioEncoder(tone(1000, 441, i * 441));
  double quiet = 0;
  size_t count = 0;
  // Past the units the codec's delay still fills with the tone.
  for (size_t u = 0; u < r.units.size(); ++u) {
    const auto pcm = decoder.decode(r.units[u]);
    if (u < 8) continue;
    for (int16_t s : pcm) quiet += double(s) * s, ++count;
  }
  ASSERT_GT(count, 0u);
  EXPECT_LT(std::sqrt(quiet / count), 600.0);
}

}  // namespace
}  // namespace casting
