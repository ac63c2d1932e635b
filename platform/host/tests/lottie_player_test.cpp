// The host plays the bundled Lottie animations with rlottie into texture
// frames, keeps one texture per view, loops, and reads nothing outside the
// bundle.
#include "platform/host/lottie_player.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace {

using devhost::LottiePlayer;

struct Sent {
  devhost::EngineId engine;
  int64_t texture;
  QImage frame;
};

class LottiePlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "host_lottie_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  LottiePlayer player{LottiePlayer::defaultAssetRoot(),
                      [this](devhost::EngineId e, int64_t t, const QImage& f) {
                        sent.push_back({e, t, f});
                      }};
  std::vector<Sent> sent;
};

// Share of pixels that are drawn (not transparent).
double covered(const QImage& frame) {
  int drawn = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) drawn += qAlpha(frame.pixel(x, y)) > 0;
  return static_cast<double>(drawn) / (frame.width() * frame.height());
}

TEST_F(LottiePlayerTest, TheBundledAnimationsDrawAndLoopAtTwiceTheirViewsSize) {
  struct Case {
    const char* path;
    double width, height;
    double minCovered;
  };
  const Case cases[] = {
      {"images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json", 96, 30, 0.9},
      {"images/meeting/toolbar/videoconf_desktopbar_hide.json", 20, 44, 0.5},
      {"images/meeting/toolbar/videoconf_toolbar_mic_animation.json", 26, 26, 0.05},
  };
  int64_t view = 1;
  for (const Case& c : cases) {
    sent.clear();
    const auto started = player.start(7, view++, c.path, c.width, c.height);
    ASSERT_TRUE(std::holds_alternative<int64_t>(started)) << std::get<std::string>(started);
    ASSERT_EQ(sent.size(), 1u) << c.path;
    EXPECT_EQ(sent[0].engine, 7);
    EXPECT_EQ(sent[0].texture, std::get<int64_t>(started));
    EXPECT_GE(sent[0].texture, LottiePlayer::kFirstTexture);
    EXPECT_EQ(sent[0].frame.size(), QSize(std::lround(c.width * 2), std::lround(c.height * 2)));
    EXPECT_EQ(sent[0].frame.format(), QImage::Format_ARGB32);
    EXPECT_GE(covered(sent[0].frame), c.minCovered) << c.path;
  }
  // Every tick sends each animation's next frame; the frames change.
  sent.clear();
  for (int i = 0; i < LottiePlayer::kTicksPerSecond * 3; ++i) player.tick();
  ASSERT_EQ(sent.size(), 3u * LottiePlayer::kTicksPerSecond * 3);
  bool changed = false;
  for (const Sent& s : sent)
    changed = changed || (s.texture == sent[0].texture && s.frame != sent[0].frame);
  EXPECT_TRUE(changed);
}

// Every animation the app's views ask the host (or their own player) for,
// at the size they ask for it: each is in the bundle, draws something and
// moves; an opening that plays once moves too, on its way to its end.
TEST_F(LottiePlayerTest, EveryAnimationTheAppNamesIsBundledAndPlays) {
  struct Case {
    const char* path;
    double width, height;
  };
  const Case cases[] = {
      {"images/meeting/aigc/aigc_screenshot_c.json", 56, 80},
      {"images/meeting/aigc/aigc_screenshot_c1.json", 56, 80},
      {"images/meeting/aigc/aigc_screenshot_s.json", 56, 80},
      {"images/meeting/aigc/aigc_screenshot_s1.json", 56, 80},
      {"images/meeting/aigc/aigc_screenshot_show.json", 56, 80},
      {"images/meeting/aigc/aigc_screenshot_show1.json", 56, 80},
      {"images/meeting/basic/conf_member_loading.json", 24, 24},
      {"images/meeting/basic/conf_member_loading_large.json", 60, 60},
      {"images/meeting/basic/videoconf_main_waving.json", 100, 100},
      {"images/meeting/guide/aigc_record_guide_json.json", 30, 30},
      {"images/meeting/guide/speak_inmute_toast.json", 30, 30},
      {"images/meeting/main/conf_loading.json", 140, 140},
      {"images/meeting/memberlist/conf_memberlist_speaking.json", 14, 14},
      {"images/meeting/timer/meeting_template_timer_panel.json", 216, 150},
      {"images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json", 96, 30},
      {"images/meeting/titlebar/voice_record.json", 16, 16},
      {"images/meeting/titlebar/voice_record.json", 12, 12},
      {"images/meeting/toolbar/videoconf_desktopbar_hide.json", 20, 44},
      {"images/meeting/toolbar/videoconf_share_mic_animation.json", 20, 20},
      {"images/meeting/toolbar/videoconf_toolbar_mic_animation.json", 26, 26},
      {"images/meeting/toolbar/videoconf_toolbar_mic_animation.json", 24, 24},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_listen.json", 46, 52},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_off_click.json", 46, 52},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_off_hover.json", 46, 52},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_on_click.json", 46, 52},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_on_hover.json", 46, 52},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_start.json", 46, 52},
      {"images/meeting/toolbar/videoconf_toorbar_aigc_stop.json", 46, 52},
      {"images/meeting/waiting_room/waitingroom1.json", 160, 160},
      {"images/meeting/waiting_room/waitingroom2.json", 160, 160},
      {"images/meeting_room/meeting_room_genarete.json", 48, 48},
      {"images/meeting_room/meeting_room_listen.json", 48, 48},
      {"images/meeting_room/meeting_room_loading.json", 16, 16},
  };
  for (const Case& c : cases) {
    LottiePlayer own{LottiePlayer::defaultAssetRoot(),
                     [this](devhost::EngineId e, int64_t t, const QImage& f) {
                       sent.push_back({e, t, f});
                     }};
    sent.clear();
    const auto started = own.start(1, 1, c.path, c.width, c.height);
    ASSERT_TRUE(std::holds_alternative<int64_t>(started))
        << c.path << ": " << std::get<std::string>(started);
    for (int i = 0; i < LottiePlayer::kTicksPerSecond; ++i) own.tick();
    ASSERT_FALSE(sent.empty()) << c.path;
    EXPECT_EQ(sent[0].frame.size(), QSize(std::lround(c.width * 2), std::lround(c.height * 2)))
        << c.path;
    double most = 0;
    bool moved = false;
    for (const Sent& s : sent) {
      most = std::max(most, covered(s.frame));
      moved = moved || s.frame != sent[0].frame;
    }
    EXPECT_GT(most, 0.01) << c.path << " draws nothing";
    EXPECT_TRUE(moved) << c.path << " stands still";
  }
}

// The title bar's recording light is red at its middle, the member list's
// speaking level is green in the lower part of the microphone's capsule
// (x 4.8 to 9.2, y 1.2 to 8.8 of the 14 by 14 icon) and clear around it, and
// the timer panel's glow is red all over; each comes back after its loop.
TEST_F(LottiePlayerTest, TheRecordingLightTheSpeakingLevelAndTheTimerGlowLookAsTheyShould) {
  struct Case {
    const char* path;
    double width, height;
    QPoint coloured;  // in the doubled frame
    std::optional<QPoint> clear;
    bool red;  // else green
    int loop;  // frames at 30 a second
  };
  const Case cases[] = {
      {"images/meeting/titlebar/voice_record.json", 16, 16, {16, 16}, QPoint(1, 1), true, 30},
      {"images/meeting/memberlist/conf_memberlist_speaking.json",
       14,
       14,
       {14, 16},
       QPoint(3, 24),
       false,
       24},
      {"images/meeting/timer/meeting_template_timer_panel.json",
       216,
       150,
       {216, 150},
       {},
       true,
       30},
  };
  for (const Case& c : cases) {
    sent.clear();
    ASSERT_TRUE(std::holds_alternative<int64_t>(player.start(1, 1, c.path, c.width, c.height)))
        << c.path;
    const QColor first = sent.at(0).frame.pixelColor(c.coloured);
    if (c.red) {
      EXPECT_GT(first.red(), 180) << c.path;
      EXPECT_LT(first.green(), 120) << c.path;
      EXPECT_LT(first.blue(), 120) << c.path;
    } else {
      EXPECT_GT(first.green(), 150) << c.path;
      EXPECT_LT(first.red(), 120) << c.path;
    }
    EXPECT_GT(first.alpha(), 200) << c.path;
    if (c.clear) EXPECT_EQ(sent[0].frame.pixelColor(*c.clear).alpha(), 0) << c.path;
    for (int i = 0; i < c.loop; ++i) player.tick();
    const QImage& again = sent.back().frame;
    EXPECT_NEAR(again.pixelColor(c.coloured).red(), first.red(), 3) << c.path;
    EXPECT_NEAR(again.pixelColor(c.coloured).green(), first.green(), 3) << c.path;
    player.stop(1, 1);
  }
}

TEST_F(LottiePlayerTest, TheRedPulseComesBackAfterASecond) {
  const char* path = "images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json";
  ASSERT_TRUE(std::holds_alternative<int64_t>(player.start(1, 1, path, 60, 14)));
  const QColor first = sent[0].frame.pixelColor(60, 14);
  for (int i = 0; i < LottiePlayer::kTicksPerSecond / 2; ++i) player.tick();
  const QColor middle = sent.back().frame.pixelColor(60, 14);
  for (int i = 0; i < LottiePlayer::kTicksPerSecond / 2; ++i) player.tick();
  const QColor again = sent.back().frame.pixelColor(60, 14);
  EXPECT_GT(first.red(), 200);
  EXPECT_GT(middle.alpha(), first.alpha() + 15);  // the deeper tint at its height
  EXPECT_NEAR(again.alpha(), first.alpha(), 3);
}

// The share bar's timer draws its red digits (#F96355) over this animation
// on the bar's dark strip (#292A2B): at every frame they keep a contrast of
// at least 3:1 under the digits, so "00:04" reads.
TEST_F(LottiePlayerTest, TheRedDigitsReadOverTheRedDanceAtEveryFrame) {
  auto luminance = [](QColor c) {
    auto lin = [](double v) {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
  };
  const QColor digit(0xF9, 0x63, 0x55);
  const char* path = "images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json";
  // A 60 by 20 timer, drawn at twice its size: the digits sit in the middle
  // 10 of its height.
  ASSERT_TRUE(std::holds_alternative<int64_t>(player.start(1, 1, path, 60, 20)));
  for (int i = 0; i < LottiePlayer::kTicksPerSecond; ++i) player.tick();
  ASSERT_GT(sent.size(), 10u);
  double worst = 100;
  for (const Sent& s : sent) {
    QImage onStrip(s.frame.size(), QImage::Format_ARGB32);
    onStrip.fill(QColor(0x29, 0x2A, 0x2B));
    QPainter(&onStrip).drawImage(0, 0, s.frame);
    for (int y = 10; y < 30; y += 4)
      for (int x = 20; x < 100; x += 8) {
        const double a = luminance(digit), b = luminance(onStrip.pixelColor(x, y));
        worst = std::min(worst, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
      }
  }
  EXPECT_GE(worst, 3.0);
}

// The waiting room's opening runs through once and stays on its settled ring
// while the loop beneath goes on.
TEST_F(LottiePlayerTest, TheWaitingRoomsOpeningPlaysOnceOverItsLoop) {
  const auto loop = std::get<int64_t>(
      player.start(1, 1, "images/meeting/waiting_room/waitingroom2.json", 160, 160));
  const auto opening = std::get<int64_t>(
      player.start(1, 2, "images/meeting/waiting_room/waitingroom1.json", 160, 160));
  auto framesOf = [&](int64_t texture) {
    std::vector<QImage> frames;
    for (const auto& s : sent)
      if (s.texture == texture) frames.push_back(s.frame);
    return frames;
  };
  // It opens from nothing; the loop's dots are there from the start.
  ASSERT_EQ(framesOf(opening).size(), 1u);
  EXPECT_LT(covered(framesOf(opening)[0]), 0.01);
  EXPECT_GT(covered(framesOf(loop)[0]), 0.005);
  for (int i = 0; i < 3 * LottiePlayer::kTicksPerSecond; ++i) player.tick();
  const auto opened = framesOf(opening);
  // 30 frames at 30 a second: the first, 28 between and the last, no more.
  EXPECT_EQ(opened.size(), 30u);
  EXPECT_EQ(framesOf(loop).size(), 1u + 3 * LottiePlayer::kTicksPerSecond);
  // Midway the flash covers the centre; held, only the ring is left: blue
  // at the view's (160 + 96, 160) in the doubled frame, and clear inside,
  // so the loop's dots beneath show through.
  EXPECT_GT(opened[15].pixelColor(160, 160).alpha(), 100);
  const QColor ring = opened.back().pixelColor(256, 160);
  EXPECT_GT(ring.blue(), 200);
  EXPECT_LT(ring.red(), 120);
  for (const int x : {116, 160, 204}) EXPECT_EQ(opened.back().pixelColor(x, 160).alpha(), 0) << x;
  // Started again, the view plays its opening again.
  sent.clear();
  player.start(1, 2, "images/meeting/waiting_room/waitingroom1.json", 160, 160);
  player.tick();
  EXPECT_EQ(framesOf(opening).size(), 2u);
}

// An engine that has not taken the last frame gets none; once it can, the
// animation's newest frame goes, the held one included.
TEST_F(LottiePlayerTest, FramesWaitForTheEngineAndTheNewestGoes) {
  bool open = false;
  int asked = 0;
  LottiePlayer gated(
      LottiePlayer::defaultAssetRoot(),
      [this](devhost::EngineId e, int64_t t, const QImage& f) {
        sent.push_back({e, t, f});
      },
      [&](devhost::EngineId, int64_t) { return ++asked, open; });
  const char* red = "images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json";
  // Its first frame, from an engine that takes every frame.
  player.start(9, 9, red, 60, 14);
  const QColor first = sent.at(0).frame.pixelColor(60, 14);
  sent.clear();
  const auto loop = std::get<int64_t>(gated.start(1, 1, red, 60, 14));
  const auto opening =
      std::get<int64_t>(gated.start(1, 2, "images/meeting/waiting_room/waitingroom1.json", 40, 40));
  EXPECT_TRUE(sent.empty());
  // Half a second of time goes by unsent; then one frame each, the newest.
  for (int i = 0; i < LottiePlayer::kTicksPerSecond / 2; ++i) gated.tick();
  EXPECT_TRUE(sent.empty());
  EXPECT_GT(asked, LottiePlayer::kTicksPerSecond / 2);
  open = true;
  gated.tick();
  ASSERT_EQ(sent.size(), 2u);
  const QColor middle =
      sent[0].texture == loop ? sent[0].frame.pixelColor(60, 14) : sent[1].frame.pixelColor(60, 14);
  EXPECT_GT(middle.alpha(), first.alpha() + 15);  // the tint at its height, not the first frame
  // The opening ends while the engine is busy: its last frame still goes, once.
  open = false;
  for (int i = 0; i < 2 * LottiePlayer::kTicksPerSecond; ++i) gated.tick();
  sent.clear();
  open = true;
  for (int i = 0; i < 3; ++i) gated.tick();
  size_t openingFrames = 0;
  for (const Sent& s : sent) openingFrames += s.texture == opening;
  EXPECT_EQ(openingFrames, 1u);
  EXPECT_EQ(sent.size() - openingFrames, 3u);
}

TEST_F(LottiePlayerTest, AViewKeepsItsTextureAndEndsWithItsEngine) {
  const char* path = "images/meeting/toolbar/videoconf_desktopbar_hide.json";
  const auto a = std::get<int64_t>(player.start(1, 10, path, 20, 44));
  EXPECT_EQ(std::get<int64_t>(player.start(1, 10, path, 40, 88)), a);
  EXPECT_EQ(sent.back().frame.size(), QSize(80, 176));
  const auto b = std::get<int64_t>(player.start(1, 11, path, 20, 44));
  const auto c = std::get<int64_t>(player.start(2, 10, path, 20, 44));
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(player.playing(), 3u);
  player.stop(1, 11);
  player.stop(1, 99);
  EXPECT_EQ(player.playing(), 2u);
  player.engineGone(1);
  EXPECT_EQ(player.playing(), 1u);
  sent.clear();
  player.tick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].engine, 2);
  player.engineGone(2);
  EXPECT_EQ(player.playing(), 0u);
}

TEST_F(LottiePlayerTest, NothingOutsideTheBundleOrWithoutASizeIsPlayed) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QFile bad(root.filePath("broken.json"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("{\"v\": \"5.7.4\", \"layers\": ");
  bad.close();
  QFile outside(root.filePath("outside.json"));
  ASSERT_TRUE(QFile::copy(
      LottiePlayer::defaultAssetRoot() + "/images/meeting/toolbar/videoconf_desktopbar_hide.json",
      outside.fileName()));
  LottiePlayer inner(root.filePath("bundle"),
                     [this](devhost::EngineId e, int64_t t, const QImage& f) {
                       sent.push_back({e, t, f});
                     });
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string path;
    double width, height;
  };
  const Case refused[] = {
      {"../outside.json", 20, 20},
      {"images/../../outside.json", 20, 20},
      {root.filePath("outside.json").toStdString(), 20, 20},
      {"images/missing.json", 20, 20},
      {"", 20, 20},
      {"images/hide.svg", 20, 20},
      {"images/meeting/toolbar/videoconf_desktopbar_hide.json", 0, 20},
      {"images/meeting/toolbar/videoconf_desktopbar_hide.json", nan, 20},
      {"images/meeting/toolbar/videoconf_desktopbar_hide.json", 20, 5000},
  };
  for (const Case& c : refused) {
    EXPECT_TRUE(std::holds_alternative<std::string>(inner.start(1, 1, c.path, c.width, c.height)))
        << c.path;
    EXPECT_TRUE(std::holds_alternative<std::string>(player.start(1, 1, c.path, c.width, c.height)))
        << c.path;
  }
  // A file that is not an animation.
  LottiePlayer rooted(root.path(), [](devhost::EngineId, int64_t, const QImage&) {});
  const auto broken = rooted.start(1, 1, "broken.json", 20, 20);
  ASSERT_TRUE(std::holds_alternative<std::string>(broken));
  EXPECT_NE(std::get<std::string>(broken).find("not a Lottie"), std::string::npos);
  EXPECT_EQ(inner.playing(), 0u);
  EXPECT_EQ(rooted.playing(), 0u);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(player.playing(), 0u);
}

}  // namespace

namespace {

// An animation the host draws above the window: its frames, and its place
// over the window, which a repeated start only moves; a stop takes it away.
TEST(LottiePlayerNativeTest, AHostDrawnAnimationIsPlacedMovedAndRemoved) {
  static int argc = 1;
  static char name[] = "host_lottie_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  std::vector<int64_t> frames;
  std::vector<engine::NativeLayerMessage> layers;
  LottiePlayer player{
      LottiePlayer::defaultAssetRoot(),
      [&](devhost::EngineId, int64_t texture, const QImage&) { frames.push_back(texture); },
      nullptr,
      [&](devhost::EngineId, const engine::NativeLayerMessage& m) { layers.push_back(m); }};
  const std::string path = "images/meeting/toolbar/videoconf_toorbar_aigc_listen.json";
  engine::NativeLayer at{5, 0, 604, 748, 46, 52, {"left", "bottom"}, 1280, 800};
  const auto started = player.startNative(1, path, at);
  ASSERT_TRUE(std::holds_alternative<int64_t>(started));
  const int64_t texture = std::get<int64_t>(started);
  ASSERT_EQ(frames, std::vector<int64_t>{texture});
  ASSERT_EQ(layers.size(), 1u);
  at.textureId = texture;
  EXPECT_EQ(layers[0], (engine::NativeLayerMessage{at, false}));

  // Moved: the same texture goes on playing, at the new place.
  at.left = 700;
  EXPECT_EQ(player.startNative(1, path, at), (std::variant<int64_t, std::string>(texture)));
  EXPECT_EQ(frames.size(), 1u) << "not started again";
  EXPECT_EQ(layers.back().layer.left, 700);
  player.tick();
  EXPECT_EQ(frames.size(), 2u);

  player.stopNative(1, 5);
  EXPECT_EQ(layers.back(), (engine::NativeLayerMessage{engine::NativeLayer{5}, true}));
  EXPECT_EQ(player.playing(), 0u);
  const size_t told = layers.size();
  player.stopNative(1, 5);
  EXPECT_EQ(layers.size(), told) << "nothing to take away twice";
  EXPECT_TRUE(std::holds_alternative<std::string>(player.startNative(1, "../secret.json", at)));
  EXPECT_EQ(layers.size(), told);
}

}  // namespace

namespace {

// The engine names each view in decimal text: two views are two animations,
// and a stop ends only the view it names.
TEST(LottiePlayerRequestsTest, ViewsAreNamedByTheirDecimalText) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  devhost::HostSettings settings;
  settings.dataDir = dir.path().toStdString();
  devhost::DevHost host(settings);
  devhost::HostApiService api(host);
  const auto player = LottiePlayer::install(host, api);
  const auto ask = [&](const std::string& event, const std::string& params) {
    channels::EncodableValue out;
    std::optional<devhost::HostApiError> failed;
    api.toHostMessage(1, Front2NAMessage{std::nullopt, event, params},
                      [&](channels::EncodableValue result, std::optional<devhost::HostApiError> e) {
                        failed = std::move(e);
                        out = std::move(result);
                      });
    EXPECT_FALSE(failed) << event << " " << params;
    return out;
  };
  const std::string path = "images/meeting/toolbar/videoconf_toolbar_mic_animation.json";
  const auto start = [&](const char* id) {
    return ask("start_texture_lottie", std::string(R"({"id":")") + id + R"(","path":")" + path +
                                           R"(","width":26,"height":26})");
  };
  const channels::EncodableValue first = start("1001");
  const channels::EncodableValue second = start("1002");
  ASSERT_TRUE(first.is<int64_t>());
  ASSERT_TRUE(second.is<int64_t>());
  EXPECT_NE(first, second);
  EXPECT_EQ(player->playing(), 2u);
  // A view that starts again keeps its texture.
  EXPECT_EQ(start("1001"), first);
  ask("stop_texture_lottie", R"({"id":"1002","path":")" + path + R"("})");
  EXPECT_EQ(player->playing(), 1u);
  ask("stop_texture_lottie", R"({"id":"1001","path":")" + path + R"("})");
  EXPECT_EQ(player->playing(), 0u);
}

}  // namespace
