// The recorder's sound file player: decoding the shipped silent loop, and
// playing once or without end to a PulseAudio server of the test's own.
#include "casting/mirror/audio_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "casting/mirror/tests/pulse_server.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;

const std::string kSilence = std::string(VELACORD_CAST_RESOURCES) +
                             "/VUVezidoCastResources.bundle/Contents/Resources/no_sound.mp3";
// Twelve MPEG-1 Layer III frames of 1,152 samples at 44,100 Hz.
constexpr size_t kSilenceFrames = 12 * 1152;

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

TEST(AudioPlayerTest, TheShippedLoopIsSilenceInTheOutputsFormat) {
  std::string error;
  const auto player = AudioPlayer::initWithContentsOfFile(kSilence, &error);
  ASSERT_TRUE(player) << error;
  EXPECT_EQ(player->frameCount(), kSilenceFrames);
  EXPECT_EQ(player->samples().size(), kSilenceFrames * 2);
  EXPECT_TRUE(std::all_of(player->samples().begin(), player->samples().end(),
                          [](int16_t s) { return s == 0; }));
}

TEST(AudioPlayerTest, AFileThatIsNoSoundIsRefusedWithItsPath) {
  const std::string dir = ::testing::TempDir();
  const std::string text = dir + "/audio_player_not_sound.mp3";
  FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("not a sound", f);
  std::fclose(f);
  for (const std::string& path : {dir + "/audio_player_missing.mp3", text}) {
    std::string error;
    EXPECT_FALSE(AudioPlayer::initWithContentsOfFile(path, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  std::remove(text.c_str());
}

// A sound of any length is decoded whole; here ten minutes and one second
// of 8 kHz silence, kept small on disk.
TEST(AudioPlayerTest, ALongSoundIsDecodedWhole) {
  const std::string path = ::testing::TempDir() + "/audio_player_long.wav";
  const uint32_t rate = 8000, seconds = 601, bytes = rate * seconds;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
  };
  std::fputs("RIFF", f);
  le(36 + bytes, 4);
  std::fputs("WAVEfmt ", f);
  le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate, 4), le(1, 2), le(8, 2);
  std::fputs("data", f);
  le(bytes, 4);
  const std::vector<unsigned char> silence(rate, 128);
  for (uint32_t s = 0; s < seconds; ++s) std::fwrite(silence.data(), 1, silence.size(), f);
  std::fclose(f);
  std::string error;
  const auto player = AudioPlayer::initWithContentsOfFile(path, &error);
  std::remove(path.c_str());
  ASSERT_TRUE(player) << error;
  const double expected = double{seconds} * AudioPlayer::kRate;
  EXPECT_NEAR(static_cast<double>(player->frameCount()), expected, AudioPlayer::kRate / 100.0);
}

TEST(AudioPlayerTest, PlaysOnceOrLoopsWithoutEnd) {
  testing::PulseServer server;
  ASSERT_TRUE(server.backend);
  auto once = AudioPlayer::initWithContentsOfFile(kSilence);
  ASSERT_TRUE(once);
  ASSERT_TRUE(once->prepareToPlay(server.server().c_str()));
  ASSERT_TRUE(once->play());
  EXPECT_TRUE(waitFor([&] { return !once->isPlaying(); }));
  EXPECT_EQ(once->framesPlayed(), kSilenceFrames);

  auto endless = AudioPlayer::initWithContentsOfFile(kSilence);
  ASSERT_TRUE(endless);
  endless->numberOfLoops = -1;
  endless->volume = 0.0f;
  ASSERT_TRUE(endless->prepareToPlay(server.server().c_str()));
  ASSERT_TRUE(endless->play());
  EXPECT_TRUE(waitFor([&] { return endless->framesPlayed() > 2 * kSilenceFrames; }));
  EXPECT_TRUE(endless->isPlaying());
  endless->stop();
  EXPECT_FALSE(endless->isPlaying());
}

TEST(AudioPlayerTest, WithoutAnOutputItDoesNotPlay) {
  auto player = AudioPlayer::initWithContentsOfFile(kSilence);
  ASSERT_TRUE(player);
  std::string error;
  EXPECT_FALSE(player->prepareToPlay("unix:/nonexistent/pulse/native", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace casting
