// Time-axis pooling into equal regions (overlapping bounds, 4-D slices, the
// running average and maximum of a stream) and frame splicing (no padding,
// streamed = whole, the state after clearing, positions that are whole
// utterances), with the refused models and calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

// x[r][w] = 10 r + w.
std::vector<float> ramp(int rows, int W) {
  std::vector<float> v;
  for (int r = 0; r < rows; ++r)
    for (int w = 0; w < W; ++w) v.push_back(static_cast<float>(10 * r + w));
  return v;
}

OpModel pool_model(int groups, const char* type, const char* mode = "normal") {
  OpModel m{"audio_roi_pool", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("group_size", groups), AttrSpec::Str("pool_type", type),
             AttrSpec::Str("mode", mode)};
  return m;
}

TEST(AudioRoiPoolOpTest, RegionsShareTheRowsOfFractionalBounds) {
  // H 10, G 3: rows 0-3, 3-6 and 6-9, four each.
  for (const auto& [type, firsts] : {std::pair{"avg", std::vector<float>{15, 45, 75}},
                                     {"max", std::vector<float>{30, 60, 90}}}) {
    OpGraph g(pool_model(3, type));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{ramp(10, 4), {10, 4}}}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{3, 4}));
    std::vector<float> want;
    for (float f : firsts)
      for (int w = 0; w < 4; ++w) want.push_back(f + static_cast<float>(w));
    EXPECT_EQ(g.y(), want) << type;
  }
  // 4-D: every (n, c) slice pools alone; H 5, G 2 gives rows 0-2 and 2-4.
  OpGraph g(pool_model(2, "avg"));
  ASSERT_NE(g.graph, nullptr);
  std::vector<float> x = ramp(5, 2), second = ramp(5, 2);
  for (float& v : second) v += 1000;
  x.insert(x.end(), second.begin(), second.end());
  ASSERT_TRUE(g.run({{x, {1, 2, 5, 2}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 2, 2, 2}));
  EXPECT_EQ(g.y(), (std::vector<float>{10, 11, 30, 31, 1010, 1011, 1030, 1031}));
}

TEST(AudioRoiPoolOpTest, StreamsKeepARunningAverageAndMaximum) {
  OpGraph avg(pool_model(1, "avg", "stream"));
  ASSERT_NE(avg.graph, nullptr);
  const std::vector<float> x = ramp(5, 2);  // column means 20 and 21
  const std::vector<float> first(x.begin(), x.begin() + 4), rest(x.begin() + 4, x.end());
  ASSERT_TRUE(avg.run({{first, {2, 2}}}, KestoStreamPos::START));
  EXPECT_EQ(avg.y(), (std::vector<float>{5, 6}));
  ASSERT_TRUE(avg.run({{rest, {3, 2}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(avg.dims(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(avg.y(), (std::vector<float>{20, 21}));
  // A START forgets the frames before it.
  ASSERT_TRUE(avg.run({{rest, {3, 2}}}, KestoStreamPos::START));
  EXPECT_EQ(avg.y(), (std::vector<float>{30, 31}));
  ASSERT_TRUE(avg.run({{first, {2, 2}}}, KestoStreamPos::END));
  EXPECT_EQ(avg.y(), (std::vector<float>{20, 21}));

  OpGraph top(pool_model(1, "max", "stream"));
  ASSERT_NE(top.graph, nullptr);
  ASSERT_TRUE(top.run({{rest, {3, 2}}}, KestoStreamPos::START));
  EXPECT_EQ(top.y(), (std::vector<float>{40, 41}));
  ASSERT_TRUE(top.run({{first, {2, 2}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(top.y(), (std::vector<float>{40, 41}));
  EXPECT_EQ(top.state(0), (std::vector<float>{40, 41}));
  // The running value is kept for the width it started with: a narrower call
  // goes on with its first columns, a wider one would read past them.
  ReportCapture log;
  EXPECT_FALSE(top.run({{ramp(2, 3), {2, 3}}}, KestoStreamPos::MIDDLE));
  EXPECT_TRUE(log.contains("_states[0]->size() >= W")) << log.all();
  ASSERT_TRUE(top.run({{{7, 50}, {2, 1}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(top.dims(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(top.y(), (std::vector<float>{50}));
}

TEST(AudioRoiPoolOpTest, RefusedModelsAndCalls) {
  expect_fed_refused(pool_model(0, "avg"), {}, "_group_size > 0 was not true.");
  expect_fed_refused(pool_model(2, "sum"), {}, "unsupport pool type sum");
  expect_fed_refused(pool_model(2, "avg", "online"), {},
                     "mode == \"normal\" || mode == \"stream\" was not true.");
  expect_fed_refused(pool_model(2, "avg", "stream"), {}, "_group_size == 1 was not true.");
  expect_fed_refused(pool_model(2, "avg"), {{ramp(2, 3), {1, 2, 3}}},
                     "x->ndim() == 4 || x->ndim() == 2");
  // A stream needs its position.
  ReportCapture log;
  OpGraph g(pool_model(1, "avg", "stream"));
  ASSERT_NE(g.graph, nullptr);
  EXPECT_FALSE(g.run({{ramp(2, 3), {2, 3}}}, KestoStreamPos::NONE));
  EXPECT_TRUE(log.contains("pos != KestoStreamPos::NONE")) << log.all();
  // A stream takes 2-D frames; its position is checked before their rank.
  for (KestoStreamPos pos : {KestoStreamPos::NONE, KestoStreamPos::START}) {
    ReportCapture log4;
    OpGraph g4(pool_model(1, "avg", "stream"));
    ASSERT_NE(g4.graph, nullptr);
    EXPECT_FALSE(g4.run({{ramp(2, 3), {1, 1, 2, 3}}}, pos));
    EXPECT_TRUE(log4.reported(pos == KestoStreamPos::NONE
                                  ? "pos != KestoStreamPos::NONE was not true."
                                  : "x->ndim() == 2 was not true."))
        << log4.all();
  }
}

OpModel splice_model(int left, int right, int W, bool stream = true) {
  OpModel m{"audio_splice", {OpInput{"x", {1, W}}}};
  m.attrs = {AttrSpec::Int("left_context", left), AttrSpec::Int("right_context", right),
             AttrSpec::Int("is_stream", stream ? 1 : 0)};
  return m;
}

// Row i = frames i .. i + K of x side by side.
std::vector<float> spliced(const std::vector<float>& x, int W, int K) {
  const int T = static_cast<int>(x.size()) / W;
  std::vector<float> y;
  for (int i = 0; i + K < T; ++i) y.insert(y.end(), x.begin() + i * W, x.begin() + (i + K + 1) * W);
  return y;
}

TEST(AudioSpliceOpTest, WholeUtterancesSpliceWithoutPadding) {
  OpGraph g(splice_model(5, 5, 2, false));  // K 10
  ASSERT_NE(g.graph, nullptr);
  EXPECT_FALSE(g.graph->_is_stream_model);
  ASSERT_TRUE(g.run({{ramp(12, 2), {12, 2}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, 22}));
  EXPECT_EQ(g.y(), spliced(ramp(12, 2), 2, 10));
  ASSERT_TRUE(g.run({{ramp(10, 2), {10, 2}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{0, 22}));
  ReportCapture log;
  EXPECT_FALSE(g.run({{ramp(9, 2), {9, 2}}}));
  EXPECT_TRUE(log.contains("T >= _total_context")) << log.all();
}

// Only the first two dimensions are read: frames of a third dimension of
// extent 1 splice as rows, one of extent 0 leaves no frames to read.
TEST(AudioSpliceOpTest, FramesOfHigherRankSpliceTheirFirstTwoDimensions) {
  OpGraph g(splice_model(1, 2, 2, false));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{ramp(6, 2), {6, 2, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(g.y(), spliced(ramp(6, 2), 2, 3));
  ReportCapture log;
  g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{6, 2, 0};
  EXPECT_FALSE(g.graph->run());
  EXPECT_TRUE(log.contains("x->size() >= int64_t{T} * _width was not true.")) << log.all();
}

TEST(AudioSpliceOpTest, StreamedCallsSpliceAsOneCallOverAllFrames) {
  const std::vector<float> x = ramp(19, 3);
  const auto rows = [&](int from, int n) {
    return std::vector<float>(x.begin() + from * 3, x.begin() + (from + n) * 3);
  };
  for (const auto& [left, right] : {std::pair{5, 5}, {2, 1}, {0, 0}}) {
    const int K = left + right;
    OpGraph g(splice_model(left, right, 3));
    ASSERT_NE(g.graph, nullptr);
    EXPECT_TRUE(g.graph->_is_stream_model);
    std::vector<float> all;
    int at = 0;
    for (const auto& [n, pos] : {std::pair{12, KestoStreamPos::START},
                                 {4, KestoStreamPos::MIDDLE},
                                 {3, KestoStreamPos::END}}) {
      ASSERT_TRUE(g.run({{rows(at, n), {n, 3}}}, pos)) << K;
      EXPECT_EQ(g.dims()[0], pos == KestoStreamPos::START ? n - K : n) << K;
      const std::vector<float> y = g.y();
      all.insert(all.end(), y.begin(), y.end());
      at += n;
    }
    EXPECT_EQ(all, spliced(x, 3, K)) << K;
    // Whole-utterance positions splice the call alone and keep the state.
    const std::vector<float> kept = g.state(0);
    for (KestoStreamPos pos : {KestoStreamPos::START_END, KestoStreamPos::NONE}) {
      ASSERT_TRUE(g.run({{rows(0, 12), {12, 3}}}, pos)) << K;
      EXPECT_EQ(g.y(), spliced(rows(0, 12), 3, K)) << K;
      EXPECT_EQ(g.state(0), kept) << K;
    }
  }
}

// Contexts have no cap: 5000 frames each side splice 10001 frames into one
// row that holds them all.
TEST(AudioSpliceOpTest, LongContextsSplice) {
  OpGraph g(splice_model(5000, 5000, 1, false));
  ASSERT_NE(g.graph, nullptr);
  const std::vector<float> x = ramp(10002, 1);
  ASSERT_TRUE(g.run({{x, {10002, 1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{2, 10001}));
  EXPECT_EQ(g.y(), spliced(x, 1, 10000));
}

TEST(AudioSpliceOpTest, AMiddleCallAfterClearingSplicesTheFillValue) {
  OpGraph g(splice_model(1, 1, 2));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{ramp(3, 2), {3, 2}}}, KestoStreamPos::MIDDLE));
  // Two zero frames, then frames 0, 1, 2.
  EXPECT_EQ(g.y(),
            (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 10, 11, 0, 1, 10, 11, 20, 21}));
}

TEST(AudioSpliceOpTest, RefusedModelsAndCalls) {
  expect_fed_refused(splice_model(-1, 5, 2), {}, "_left_context >= 0 was not true.");
  expect_fed_refused(splice_model(5, -2, 2), {}, "_right_context >= 0 was not true.");
  OpModel two = splice_model(1, 1, 2);
  two.inputs.push_back(OpInput::Fed("z"));
  expect_fed_refused(two, {}, "_inputs.size() == 1u was not true.");
  // An input declared without a frame width gives a state of empty frames,
  // which frames of width 2 do not fit.
  OpModel flat = splice_model(1, 1, 2);
  flat.inputs[0].dims = {4};
  expect_fed_refused(flat, {{ramp(4, 2), {4, 2}}}, "x->ndim() >= 2 && x->size(1) == _width");
  // Frames of another width than the state's, and a START shorter than K.
  expect_fed_refused(splice_model(1, 1, 2), {{ramp(4, 3), {4, 3}}},
                     "x->ndim() >= 2 && x->size(1) == _width");
  ReportCapture log;
  OpGraph g(splice_model(2, 2, 2));
  ASSERT_NE(g.graph, nullptr);
  EXPECT_FALSE(g.run({{ramp(3, 2), {3, 2}}}, KestoStreamPos::START));
  EXPECT_TRUE(log.contains("T >= _total_context")) << log.all();
  // Contexts whose sum, or spliced frames whose width, pass int32, refused
  // before the state is registered: 2^20 + 1 frames of the declared 2^20
  // values each.
  expect_fed_refused(splice_model(1 << 30, 1 << 30, 2), {},
                     "int64_t{_left_context} + _right_context < INT32_MAX was not true.");
  expect_fed_refused(splice_model(1 << 19, 1 << 19, 1 << 20), {}, "spliced width fits was not true.");
}

}  // namespace
}  // namespace seqinfer_test
