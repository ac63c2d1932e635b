// A loopback mirror under Xvfb: the display's test pattern is captured,
// encoded and sent over a real link to the scripted box, which decodes the
// picture; the box's PNG shows the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "casting/link/tests/link_fixture.h"
#include "casting/mirror/inner_new_tolm_mirror.h"
#include "casting/mirror/output_switcher.h"
#include "casting/mirror/sound_encoder.h"
#include "casting/mirror/tests/mirror_events.h"
#include "casting/mirror/tests/pulse_server.h"
#include "casting/mirror/x11_screen_recorder.h"
#include "casting/test_tools/box/box_aac_decoder.h"
#include "casting/test_tools/box/box_video_decoder.h"
#include "platform/defaults/user_defaults.h"
#include "platform/input/testing/xvfb_server.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;

// Four coloured quarters on the root window.
const uint32_t kColours[4] = {0xD02020, 0x20C040, 0x2040E0, 0xF0F0F0};

// Fills the root window with the four colours, one per quarter, and returns false only when the
// display cannot be reached.
bool paintPattern(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) return false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int16_t w = static_cast<int16_t>(screen->width_in_pixels / 2);
  const int16_t h = static_cast<int16_t>(screen->height_in_pixels / 2);
  // The column is i % 2 and the row is i / 2. On a 640 by 480 screen, i = 3 fills 320 by 240
  // pixels from (320, 240), the lower right quarter.
  for (int i = 0; i < 4; ++i) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t values[] = {kColours[i]};
    xcb_create_gc(c, gc, screen->root, XCB_GC_FOREGROUND, values);
    const xcb_rectangle_t r{static_cast<int16_t>((i % 2) * w), static_cast<int16_t>((i / 2) * h),
                            static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    xcb_poly_fill_rectangle(c, screen->root, gc, 1, &r);
    xcb_free_gc(c, gc);
  }
  // A round trip: the drawing is done before the capture looks.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  return true;
}

using XvfbMirrorTest = testing::ReportingLinkFixture;

// Runs the whole video path, from the painted screen to the box's decoder, and compares one
// decoded picture with the colours that were painted.
TEST_F(XvfbMirrorTest, TheBoxShowsTheScreensTestPattern) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  ASSERT_TRUE(paintPattern(xvfb.display()));
  testing::MirrorEvents events;
  MVInnerNewTolmConnection link(nullptr, &events);
  auto recorder = std::make_unique<NXScreenRecorderX11>(xvfb.display());
  // The expected picture size and the sampling points further down are fixed numbers that rely on
  // this screen size.
  ASSERT_EQ(recorder->screenSize(), (MVSize{640, 480}));
  MVInnerNewTolmMirror mirror(&link, std::move(recorder));
  mirror.delegate = &events;
  // The link has to be up before the mirror starts on it, so each stage is pumped to its end
  // before the next one begins.
  link.connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return events.linked == 1; }));
  mirror.startMirror();
  ASSERT_TRUE(pump([&] { return mirror.tolmCastConnection().tolmVideoSocket().isConnect(); }));
  settle();
  queue_.advance(200ms);  // the capture starts
  ASSERT_TRUE(mirror.screenRecorder().isRecording());
  // A decoder can begin only at a key frame, so the wait is for one of those and not just for some
  // frame.
  ASSERT_TRUE(pump([&] {
    for (const auto& f : box_.media().videoFrames())
      if (f.keyFrame) return true;
    return false;
  }));
  EXPECT_TRUE(mirror.isMirrored());
  EXPECT_EQ(events.mirroring, 1);
  ASSERT_TRUE(box_.media().parameterSets());

  box::BoxVideoDecoder decoder;
  // The parameter sets describe how the stream is coded, so the decoder gets them before the first
  // frame.
  decoder.setParameterSets(*box_.media().parameterSets());
  std::optional<box::BoxPicture> picture;
  for (const auto& f : box_.media().videoFrames()) {
    // Frames of other types carry no picture. A video frame may also yield none yet, so the loop
    // goes on until the first decoded picture.
    if (f.header.type != MirrorFrame::kVideo) continue;
    if (auto p = decoder.decode(f.payload)) picture = p;
    if (picture) break;
  }
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 640);
  EXPECT_EQ(picture->height, 480);
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's picture.
  const std::string png = ::testing::TempDir() + "xvfb_mirror_" + std::to_string(getpid()) + ".png";
  EXPECT_TRUE(picture->writePng(png));
  for (int i = 0; i < 4; ++i) {
    // Each sample is the centre of a quarter, for i = 3 the point (480, 360), well away from the
    // edges where lossy coding blends neighbouring colours.
    const auto rgb = picture->rgbAt(160 + 320 * (i % 2), 120 + 240 * (i / 2));
    const uint32_t want = kColours[i];
    // The coding shifts colours slightly, hence the margin of 24 per channel. Quarter 0 wants red
    // 0xD0, which is 208, so 184 to 232 passes.
    EXPECT_NEAR(rgb[0], (want >> 16) & 0xFF, 24) << "quarter " << i;
    EXPECT_NEAR(rgb[1], (want >> 8) & 0xFF, 24) << "quarter " << i;
    EXPECT_NEAR(rgb[2], want & 0xFF, 24) << "quarter " << i;
  }
  if (!std::getenv("VELACORD_KEEP_PNG")) std::remove(png.c_str());
  // The mirror is pumped until it has ended while the link and the events object it uses still
  // exist.
  mirror.stop();
  ASSERT_TRUE(pump([&] { return !mirror.isMirrored(); }));
}

// 16-bit stereo samples as a WAV file at 44,100 Hz.
void writeWav(const std::string& path, const std::vector<int16_t>& samples) {
  // The integers are written as they lie in memory, which gives the little-endian fields WAV asks
  // for on a little-endian host.
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out << "RIFF";
  // The RIFF size counts all that follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data chunk's header, then the samples. 44,100 samples make 88,200 bytes, so 88,236 is written.
  u32(36 + bytes);
  out << "WAVEfmt ";
  // In order: chunk length, PCM, two channels, sample rate, bytes per second, bytes per stereo
  // frame and bits per sample.
  u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
  out << "data";
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// sox's rough frequency of a sound file's left channel (on both channels
// interleaved its estimate is off); 0 when it cannot tell.
double soxFrequency(const std::string& path) {
  // sox prints its statistics on stderr, while popen reads only stdout, hence the redirection.
  const std::string command = "sox '" + path + "' -n remix 1 stat 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return 0;
  std::array<char, 256> line{};
  double frequency = 0;
  while (fgets(line.data(), line.size(), p))
    if (std::sscanf(line.data(), "Rough frequency: %lf", &frequency) == 1) break;
  pclose(p);
  return frequency;
}

// Plays a known tone into a sound device, lets the mirror capture and send it, and measures the
// pitch of what the box decodes.
TEST_F(XvfbMirrorTest, AToneIntoRelayAudioReachesTheBoxAtOneKilohertz) {
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.backend) << "pulseaudio did not start";
  // Set before pactl and sox are started, since both inherit it and so reach the test's own sound
  // server.
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  // The sink's name is what sox plays into below; its description is the device name the switcher
  // is expected to report.
  ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=relay_audio "
                        "\"sink_properties='device.description=\\\"Relay Audio\\\"'\" "
                        ">/dev/null"),
            0);
  AOCOutputSwitcher::setBackend(pulse.backend.get());
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  testing::MirrorEvents events;
  MVInnerNewTolmConnection link(nullptr, &events);
  auto owned = std::make_unique<NXScreenRecorderX11>(xvfb.display());
  // Ownership moves to the mirror on the next line, so this pointer is good only while the mirror
  // lives.
  NXScreenRecorderX11* recorder = owned.get();
  MVInnerNewTolmMirror mirror(&link, std::move(owned));
  mirror.delegate = &events;
  link.connectWithInnerTolmDeviceModel(device());
  ASSERT_TRUE(pump([&] { return events.linked == 1; }));
  mirror.startMirror();
  ASSERT_TRUE(pump([&] { return mirror.tolmCastConnection().tolmVideoSocket().isConnect(); }));
  settle();
  queue_.advance(200ms);  // the capture starts
  ASSERT_TRUE(recorder->isRecording());
  EXPECT_EQ(AOCOutputSwitcher::currentlySelectedOutputDeviceName(), "Relay Audio");
  ASSERT_TRUE(recorder->capturesSound());

  // The tone plays into the device while the box takes the stream.
  const pid_t sox = fork();
  if (sox == 0) {
    execlp("sox", "sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", "-t", "pulseaudio",
           "relay_audio", "synth", "1.5", "sine", "1000", "vol", "0.5",
           static_cast<char*>(nullptr));
    // Reached only if execlp fails. _exit ends the child without running the exit handlers it
    // copied from the test process, and 127 makes the status check below fail.
    _exit(127);
  }
  ASSERT_GT(sox, 0);
  int status = 0;
  pid_t ended = 0;
  ASSERT_TRUE(pump([&] {
    // WNOHANG keeps the wait from blocking, so the queue goes on working while sox plays. Once the
    // child is reaped it is not waited for again, as a second waitpid would fail.
    if (ended == 0) ended = waitpid(sox, &status, WNOHANG);
    return ended == sox;
  }));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sox failed";
  settle();
  mirror.stop();
  ASSERT_TRUE(pump([&] { return !mirror.isMirrored(); }));

  box::BoxAacDecoder decoder(NXScreenRecorderSound::audioSpecificConfig());
  ASSERT_TRUE(decoder.ready());
  std::vector<int16_t> tone;
  for (const auto& packet : box_.media().audioPackets()) {
    const auto pcm = decoder.decode(packet.payload);
    // The root mean square tells tone from silence. A sine at half volume peaks near 16,384 and
    // has a level of about 11,600, far above the limit of 3,000.
    double energy = 0;
    for (int16_t s : pcm) energy += double(s) * s;
    // The units that carry the tone; the silence around it is left out.
    if (!pcm.empty() && std::sqrt(energy / pcm.size()) > 3000)
      tone.insert(tone.end(), pcm.begin(), pcm.end());
  }
  // Both channels are counted, so 44,100 samples are 22,050 stereo frames.
  ASSERT_GT(tone.size(), 44100u);  // over half a second of it
  const std::string wav = ::testing::TempDir() + "relay_tone_" + std::to_string(getpid()) + ".wav";
  writeWav(wav, tone);
  // A sample rate mixed up on the way would show as a shifted pitch: sound made at 48,000 Hz but
  // written as 44,100 Hz would read about 919 Hz.
  EXPECT_NEAR(soxFrequency(wav), 1000.0, 25.0);
  if (!std::getenv("VELACORD_KEEP_WAV")) std::remove(wav.c_str());
  // The switcher was given a plain pointer to a backend that pulse owns, so it is cleared before
  // pulse goes out of scope.
  AOCOutputSwitcher::setBackend(nullptr);
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace casting
