/*
 * Drives the native and texture Lottie views against a scripted host and reads back the event
 * messages they send. The services fixture supplies the host, the idle clock and the list of
 * uncaught errors; the fixture here adds a hand-stepped control clock and a window to parent the
 * views. A native view sends its rectangle from control-clock ticks, so its tests step frames. A
 * texture view asks for a texture when it is created and shows it once the idle clock has
 * delivered the answer. Both kinds send a stop event when they are destroyed.
 */
#include "app/shell/controls/native_lottie.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

#include "app/services/asset_bundle.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/native_layer.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/window_input.h"

namespace {

using Json = nlohmann::ordered_json;

class LottieTest : public ServicesTest {
 protected:
  // The window is made in the body, not in an initializer, because a QWidget may only be
  // constructed once the application object exists. Its 400 × 300 size comes back as viewSize in
  // the start message.
  LottieTest() {
    ensureTestApplication();
    window = std::make_unique<QWidget>();
    window->resize(400, 300);
  }
  // Returns the parsed bodies of the messages sent under this event since the test began. The list
  // is cumulative, so a test that acts twice compares growing counts. Json is the ordered variant,
  // which makes dump() comparisons sensitive to key order as well as to values.
  std::vector<Json> sent(const std::string& event) {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event)) {
      EXPECT_FALSE(m.msgType.has_value());
      out.push_back(Json::parse(*m.params));
    }
    return out;
  }
  // Steps one frame interval at a time, so a repeating tick gets its turn in each, then drains the
  // idle clock so that queued messages and replies have arrived before the test looks.
  void frames(int n) {
    for (int i = 0; i < n; ++i) controls.advance(_NativeLottieState::kFrameMs);
    clock.runUntilIdle();
  }
  ManualControlClock controls;
  // Holds the address of the clock above, so it must be declared after it and is destroyed before
  // it.
  ScopedControlClock useControls{&controls};
  // Declared last and so destroyed first: child views still alive go while the control clock and
  // the host exist.
  std::unique_ptr<QWidget> window;
};

// The length a view waits for when the host plays an animation once: the
// file's frames over its frame rate, and nothing for a file that gives none.
TEST_F(LottieTest, FileDurationComesFromTheFilesFramesAndRate) {
  const QString dir = QString::fromUtf8(::testing::TempDir().c_str()) + "/lottie_lengths";
  QDir().mkpath(dir + "/images");
  // The bundle root is static state shared with other tests, so it is kept here and put back at
  // the end.
  const QString saved = AssetBundle::root();
  AssetBundle::setRoot(dir);
  // The length is (op - ip) / fr in seconds: 15 / 30 gives 500 ms, and (60 - 10) / 25 gives 2000
  // ms. A rate that is absent, zero or text, a span of no frames, and content that is not a JSON
  // object give no length.
  const struct {
    const char* name;
    const char* text;
    std::optional<double> ms;
  } cases[] = {
      {"images/half.json", R"({"v":"5.7","fr":30,"ip":0,"op":15,"w":56,"h":80,"layers":[]})", 500},
      {"images/offset.json", R"({"fr":25,"ip":10,"op":60})", 2000},
      {"images/no_rate.json", R"({"ip":0,"op":15})", std::nullopt},
      {"images/zero_rate.json", R"({"fr":0,"ip":0,"op":15})", std::nullopt},
      {"images/backwards.json", R"({"fr":30,"ip":15,"op":15})", std::nullopt},
      {"images/text_rate.json", R"({"fr":"30","ip":0,"op":15})", std::nullopt},
      {"images/not_json.json", "{fr:30", std::nullopt},
      {"images/list.json", "[30, 0, 15]", std::nullopt},
  };
  for (const auto& c : cases) {
    QFile file(dir + "/" + c.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    file.close();
    EXPECT_EQ(NativeLottie::fileDurationMs(c.name), c.ms) << c.name;
  }
  // Neither of these two files was written, so both calls must return nothing instead of failing.
  EXPECT_EQ(NativeLottie::fileDurationMs("images/missing.json"), std::nullopt);
  EXPECT_EQ(NativeLottie::fileDurationMs("images/half.png"), std::nullopt);
  AssetBundle::setRoot(saved);
}

TEST_F(LottieTest, NativeLottieFollowsItsPlaceAndStops) {
  auto* view =
      NativeLottie{"images/lottie/wave.json", 40, 20, {"left", "top"}}.createState(window.get());
  view->move(30, 50);
  // Five frames pass but one message is expected: a place that has not changed is not sent again.
  frames(5);
  auto starts = sent("start_native_lottie");
  ASSERT_EQ(starts.size(), 1u);
  const std::string id = view->id();
  EXPECT_EQ(starts[0].dump(),
            Json({{"path", "images/lottie/wave.json"},
                  {"id", id},
                  {"anchor", {"left", "top"}},
                  {"rect", {{"left", 30.0}, {"top", 50.0}, {"width", 40.0}, {"height", 20.0}}},
                  {"viewSize", {{"width", 400.0}, {"height", 300.0}}}})
                .dump());
  // One pixel of scrolling sends the new place once.
  view->move(30, 49);
  // Three more frames raise the total from one to two, under the same id, so the host can treat it
  // as a move.
  frames(3);
  starts = sent("start_native_lottie");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1]["rect"]["top"], 49.0);
  EXPECT_EQ(starts[1]["id"], id);
  delete view;
  frames(3);
  EXPECT_EQ(sent("start_native_lottie").size(), 2u);
  const auto stops = sent("stop_native_lottie");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].dump(), Json({{"id", id}}).dump());
  // The view's repeating tick has to be cancelled with it; a timer left behind would show up here.
  EXPECT_EQ(controls.pendingTimers(), 0u);
  // Window requests of the channel manager: not counted as host-API traffic.
  EXPECT_TRUE(ChannelHostApiMonitor::instance().frontToNACallTimes.empty());
}

// The host draws the animation in the view's place: the window's picture
// waits for its first frame, the view naming the host's layer by its id.
TEST_F(LottieTest, TheWindowsPictureWaitsForTheHostsFirstFrame) {
  std::unique_ptr<_NativeLottieState> view(
      NativeLottie{"images/lottie/wave.json", 40, 20, {"left", "top"}}.createState(window.get()));
  // No frame has been stepped yet, so both properties must be in place as soon as createState
  // returns.
  EXPECT_TRUE(view->property(engine::kLayoutPendingProperty).toBool());
  EXPECT_EQ(std::to_string(view->property(engine::kNativeLayerIdProperty).toLongLong()),
            view->id());
}

TEST_F(LottieTest, TwoLiveViewsHaveDifferentIds) {
  // The two configurations are identical, so the ids have to come from the instances and not from
  // the path or size.
  std::unique_ptr<_NativeLottieState> a(NativeLottie{"a.json", 1, 1, {}}.createState(window.get()));
  std::unique_ptr<_NativeLottieState> b(NativeLottie{"a.json", 1, 1, {}}.createState(window.get()));
  EXPECT_NE(a->id(), b->id());
  // The host is told the identity as a decimal text.
  for (const std::string& id : {a->id(), b->id()}) {
    // Checked first because the digit search below also finds nothing wrong with an empty string.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
  }
}

TEST_F(LottieTest, TextureLottieShowsTheHostsTexture) {
  struct Case {
    Value answer;
    std::optional<int64_t> texture;
  };
  // Integers of either width are accepted, and 1 << 40 does not fit in 32 bits, so a narrowed id
  // would be caught. Text and null leave the view without a texture.
  const Case cases[] = {
      {Value(int32_t{7}), 7},
      {Value(int64_t{1} << 40), int64_t{1} << 40},
      {Value("7"), std::nullopt},
      {Value(), std::nullopt},
  };
  for (const Case& c : cases) {
    // Set before the view is created, since creation is what sends the request.
    host.answerHostEvent("start_texture_lottie", c.answer);
    std::unique_ptr<_TextureLottieState> view(
        TextureLottie{"images/lottie/ring.json", 48, 32}.createState(window.get()));
    clock.runUntilIdle();
    EXPECT_EQ(view->textureId(), c.texture);
    EXPECT_EQ(view->size(), QSize(48, 32));
    if (c.texture) {
      ASSERT_NE(view->textureView(), nullptr);
      EXPECT_EQ(view->textureView()->geometry(), QRect(0, 0, 48, 32));
      EXPECT_EQ(view->textureView()->property("textureId").toLongLong(), *c.texture);
    } else {
      EXPECT_EQ(view->textureView(), nullptr);
    }
  }
  const auto starts = sent("start_texture_lottie");
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[0]["path"], "images/lottie/ring.json");
  EXPECT_EQ(starts[0]["width"], 48.0);
  EXPECT_EQ(starts[0]["height"], 32.0);
  // Each view is destroyed at the end of its pass, and the two that got no texture send a stop
  // too.
  EXPECT_EQ(sent("stop_texture_lottie").size(), 4u);
}

TEST_F(LottieTest, TheTextureViewDrawsTheHostsLatestFrameOverItsPlace) {
  host.answerHostEvent("start_texture_lottie", Value(int64_t{41}));
  std::unique_ptr<_TextureLottieState> view(
      TextureLottie{"images/lottie/ring.json", 40, 20}.createState(window.get()));
  clock.runUntilIdle();
  ASSERT_NE(view->textureView(), nullptr);
  // Nothing is drawn before the first frame.
  EXPECT_EQ(view->textureView()->grab().toImage().pixelColor(20, 10).alpha(), 0);
  // Twice the view's size in both directions; the samples below lie near opposite corners of the
  // 40 × 20 view.
  QImage frame(80, 40, QImage::Format_ARGB32);
  frame.fill(QColor(229, 46, 46));
  engine::TextureFrames::instance().publish(41, frame);
  // Another texture's frame does not reach it.
  QImage other(8, 8, QImage::Format_ARGB32);
  other.fill(Qt::blue);
  engine::TextureFrames::instance().publish(42, other);
  const QImage shown = view->textureView()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(229, 46, 46));
  EXPECT_EQ(shown.pixelColor(38, 18), QColor(229, 46, 46));
  // The frame store is shared by the whole process, so published frames are dropped before the
  // next test.
  engine::TextureFrames::instance().clear();
}

// Requests go out without the view waiting for them; one the host refuses
// still reaches the engine's error report, and the texture view keeps its
// placeholder.
TEST_F(LottieTest, RequestsTheHostRefusesAreReportedAsUncaught) {
  // Each event fails with its own name as the message, which lets the final comparison tell the
  // four refusals apart and check their order.
  for (const char* event :
       {"start_native_lottie", "stop_native_lottie", "start_texture_lottie", "stop_texture_lottie"})
    host.failHostEvent(event, "E", event);
  auto* native = NativeLottie{"a.json", 4, 4, {"left", "top"}}.createState(window.get());
  frames(1);
  delete native;
  std::unique_ptr<_TextureLottieState> texture(
      TextureLottie{"images/lottie/ring.json", 48, 32}.createState(window.get()));
  clock.runUntilIdle();
  EXPECT_EQ(texture->textureId(), std::nullopt);
  EXPECT_EQ(texture->textureView(), nullptr);
  // Destroying the view sends the stop; its refusal is only reported once the idle clock runs
  // again.
  texture.reset();
  clock.runUntilIdle();
  EXPECT_EQ(uncaught,
            (std::vector<std::string>{"E: start_native_lottie", "E: stop_native_lottie",
                                      "E: start_texture_lottie", "E: stop_texture_lottie"}));
}

TEST_F(LottieTest, TextureLottieRemovedBeforeTheAnswerStopsAndNeverShows) {
  host.answerHostEvent("start_texture_lottie", Value(int32_t{7}));
  auto* view = TextureLottie{"images/lottie/ring.json", 48, 32}.createState(window.get());
  // Copied now, because the view is gone when the stop message is compared.
  const std::string id = view->id();
  // The answer is prepared but not yet delivered, so it arrives for a view that no longer exists.
  delete view;
  clock.runUntilIdle();
  const auto stops = sent("stop_texture_lottie");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].dump(), Json({{"id", id}, {"path", "images/lottie/ring.json"}}).dump());
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
