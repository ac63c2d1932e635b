#include "areffect/qzar_effect/effect_frame_stat.h"

#include <gtest/gtest.h>

#include <string>

#include "areffect/qzar_effect/effect_time_collection.h"

namespace qzar {
namespace {

// Frames arriving at a steady rate on an injected clock.
class SteadyStream {
 public:
  explicit SteadyStream(int fps)
      : fps_(fps), stat_([this] { return 5000.0 + frame_ * 1000.0 / fps_; }) {}

  // Queries one frame and moves the clock on to the next.
  std::pair<EFFECT_FRAME_TYPE, EFFECT_FRAME_TYPE> next() {
    std::pair<EFFECT_FRAME_TYPE, EFFECT_FRAME_TYPE> kinds;
    stat_.query_current_and_next(&kinds.first, &kinds.second);
    ++frame_;
    return kinds;
  }
  // The kinds of the next `n` frames, "x" skipped and "_" processed.
  std::string kinds(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += next().first == EFFECT_FRAME_SKIPPED ? 'x' : '_';
    return out;
  }
  const EffectFrameStat& stat() const { return stat_; }
  long frame() const { return frame_; }

 private:
  int fps_;
  long frame_ = 0;
  EffectFrameStat stat_;
};

std::string pattern_skipping(int n, std::initializer_list<int> skipped) {
  std::string out(n, '_');
  for (int j : skipped) out[j] = 'x';
  return out;
}
std::string pattern_keeping(int n, std::initializer_list<int> kept) {
  std::string out(n, 'x');
  for (int j : kept) out[j] = '_';
  return out;
}

TEST(FrameStatTest, MapsForSteadyRates) {
  const struct {
    int fps;
    std::string map;
  } cases[] = {
      {16, pattern_skipping(16, {1})},
      {20, pattern_skipping(20, {1, 5, 9, 13, 17})},
      {30, pattern_skipping(30, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29})},
      {40, pattern_keeping(40, {0, 2, 5, 8, 10, 13, 16, 18, 21, 24, 26, 29, 32, 34, 37})},
      {60, pattern_keeping(60, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56})},
      {15, std::string(15, '_')},
      {10, std::string(10, '_')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    SteadyStream stream(c.fps);
    // The first window, its measuring frame included, is all processed.
    EXPECT_EQ(stream.kinds(10 * c.fps + 1), std::string(10 * c.fps + 1, '_'));
    EXPECT_EQ(stream.stat().measured_rate(), c.fps);
    EXPECT_EQ(stream.stat().frame_map().size(), 1u);
    // The next frame ends the first real window: the map is built and this
    // frame is its entry 0; the frames after it follow the map in order.
    const std::string seen = stream.kinds(2 * c.fps);
    EXPECT_EQ(stream.stat().pattern(), c.map);
    EXPECT_EQ(seen, c.map + c.map);
    int kept = 0;
    for (char k : c.map) kept += k == '_';
    EXPECT_EQ(kept, c.fps < 15 ? c.fps : 15);
  }
}

TEST(FrameStatTest, TheNextFramesKindIsTheFollowingEntry) {
  SteadyStream stream(30);
  stream.kinds(10 * 30 + 1);
  for (int i = 0; i < 60; ++i) {
    const auto kinds = stream.next();
    EXPECT_EQ(kinds.first == EFFECT_FRAME_SKIPPED, i % 2 == 1) << i;
    EXPECT_EQ(kinds.second == EFFECT_FRAME_SKIPPED, i % 2 == 0) << i;
  }
}

TEST(FrameStatTest, MapIsRenewedAtEveryWindowEnd) {
  double now = 5000;
  EffectFrameStat stat([&] { return now; });
  auto feed = [&](int fps, int seconds) {
    for (int i = 0; i < fps * seconds; ++i) {
      stat.query_current_and_next(nullptr, nullptr);
      now += 1000.0 / fps;
    }
  };
  feed(30, 11);
  EXPECT_EQ(stat.measured_rate(), 30);
  EXPECT_EQ(stat.frame_map().size(), 30u);
  // The host slows down: the next window's end brings a map without skips.
  feed(12, 22);
  EXPECT_EQ(stat.measured_rate(), 12);
  EXPECT_EQ(stat.pattern(), std::string(12, '_'));
}

TEST(FrameStatTest, PatternLineIsPrintedWhenTheMapIsBuilt) {
  SteadyStream stream(20);
  ::testing::internal::CaptureStdout();
  stream.kinds(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "VQDebug:  \n");
  stream.kinds(10 * 20);
  ::testing::internal::CaptureStdout();
  stream.kinds(1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "VQDebug: _x___x___x___x___x__ \n");
}

TEST(FrameStatTest, RoundFps) {
  EXPECT_EQ(EffectFrameStat::round_fps(29.49f), 29);
  EXPECT_EQ(EffectFrameStat::round_fps(29.5f), 30);
}

TEST(TimeCollectionTest, SettersFillTheirMembersAndResetClearsAll) {
  EffectTimeCollection costs;
  costs.setPreCost(1);
  costs.setFaceScaleCost(2);
  costs.setFaceDetectCost(3);
  costs.setFaceTrackCost(4);
  costs.setFaceTotalCost(5);
  costs.setImgScaleCost(6);
  costs.setImgSegCost(7);
  costs.setAlgoTotalCost(8);
  costs.setRenderCost(9);
  costs.setAfterCost(10);
  costs.setSingleFrameCost(11);
  const qzar_time_cost_t c = costs.get_time_cost();
  const double* values = &c.pre_cost;
  for (int i = 0; i < 11; ++i) EXPECT_EQ(values[i], i + 1) << i;
  costs.reset();
  const qzar_time_cost_t z = costs.get_time_cost();
  values = &z.pre_cost;
  for (int i = 0; i < 11; ++i) EXPECT_EQ(values[i], 0) << i;
}

}  // namespace
}  // namespace qzar
