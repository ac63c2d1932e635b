// Dropout and the running sum in one-operator models: masks from the
// graph's generator (fresh per call, replayed over shared stream frames),
// the carried sum across chunks with context, and every refusal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;
using A = AttrSpec;
using zur_eredi::mobile::KestoStreamPos;

OpModel dropout(float rate, std::vector<AttrSpec> more = {}) {
  OpModel m{"dropout", {OpInput::Fed("x")}, {A::Float("dropout_rate", rate)}};
  m.attrs.insert(m.attrs.end(), more.begin(), more.end());
  return m;
}

// The keep-mask a fresh graph draws first: u = w·2^−32 from MT19937(5489).
std::vector<float> first_mask(int n, float rate) {
  std::mt19937 g(5489u);
  std::vector<float> m(n);
  for (auto& v : m) v = static_cast<float>(g()) * 2.3283064e-10f < rate ? 0.0f : 1.0f;
  return m;
}

TEST(HistoryOpsTest, DropoutMasksFromTheGraphsGenerator) {
  const std::vector<float> ones(200, 1.0f);
  OpGraph zero(dropout(0));
  ASSERT_TRUE(zero.run({{ones, {20, 10}}}));
  EXPECT_EQ(zero.y(), ones);

  // Graphs seed from the clock when created; a fixed seed makes the masks
  // those of MT19937 itself.
  OpGraph half(dropout(0.5f));
  half.graph->_random_engine.seed(5489u);
  ASSERT_TRUE(half.run({{ones, {20, 10}}}));
  const auto first = half.y();
  std::vector<float> want = first_mask(200, 0.5f);
  for (auto& v : want) v *= 2.0f;
  EXPECT_EQ(first, want);
  int kept = 0;
  for (float v : first) kept += v != 0.0f;
  EXPECT_GT(kept, 70);
  EXPECT_LT(kept, 130);
  ASSERT_TRUE(half.run({{ones, {20, 10}}}));
  EXPECT_NE(half.y(), first);  // the generator moved on
  OpGraph again(dropout(0.5f));
  again.graph->_random_engine.seed(5489u);
  ASSERT_TRUE(again.run({{ones, {20, 10}}}));
  EXPECT_EQ(again.y(), first);  // the same seed starts over

  // Rates of 1 and more are taken: every value is dropped, then scaled by
  // 1 / 0 (not a number) or by a negative factor (zero).
  OpGraph all(dropout(1.0f));
  ASSERT_NE(all.graph, nullptr);
  ASSERT_TRUE(all.run({{ones, {20, 10}}}));
  for (float v : all.y()) EXPECT_TRUE(std::isnan(v)) << v;
  OpGraph past(dropout(3.0f));
  ASSERT_NE(past.graph, nullptr);
  ASSERT_TRUE(past.run({{ones, {20, 10}}}));
  EXPECT_EQ(past.y(), std::vector<float>(200, 0.0f));
}

// Context 4 on chunks of 10 frames: offsets 7, so frames 7–9 of a chunk and
// frames 0–2 of the next share their mask.
TEST(HistoryOpsTest, StreamDropoutReplaysSharedFrames) {
  OpModel m = dropout(0.5f, {A::Str("mode", "stream")});
  m.model_attrs = {A::Int("context", 4)};
  OpGraph g(m);
  const int C = 6;
  const std::vector<float> ones(10 * C, 1.0f);
  std::vector<std::vector<float>> chunks;
  for (KestoStreamPos pos : {KestoStreamPos::START, KestoStreamPos::MIDDLE, KestoStreamPos::END}) {
    ASSERT_TRUE(g.run({{ones, {10, C}}}, pos));
    chunks.push_back(g.y());
  }
  for (int k = 0; k + 1 < 3; ++k) {
    EXPECT_EQ(std::vector<float>(chunks[k].begin() + 7 * C, chunks[k].end()),
              std::vector<float>(chunks[k + 1].begin(), chunks[k + 1].begin() + 3 * C))
        << k;
    EXPECT_NE(std::vector<float>(chunks[k].begin(), chunks[k].begin() + 3 * C),
              std::vector<float>(chunks[k + 1].begin(), chunks[k + 1].begin() + 3 * C))
        << k;
  }
}

OpModel cusum(int left, int right, int dim = 1) {
  return {
      "cusum",
      {OpInput::Fed("x")},
      {A::Int("left_context", left), A::Int("right_context", right), A::Int("dim_context", dim)}};
}

TEST(HistoryOpsTest, RunningSumCarriesAcrossChunks) {
  OpGraph whole(cusum(0, 0));
  ASSERT_TRUE(whole.run({{{1, 2, 3, 4, 5}, {5, 1}}}));
  EXPECT_EQ(whole.y(), (std::vector<float>{1, 3, 6, 10, 15}));
  EXPECT_EQ(whole.state(0), (std::vector<float>{0}));  // outside a stream: untouched

  // Frames are the rows of the 2-D view, in any rank.
  OpGraph three(cusum(0, 0));
  ASSERT_TRUE(three.run({{{1, 2, 3, 4, 5}, {5, 1, 1}}}));
  EXPECT_EQ(three.y(), (std::vector<float>{1, 3, 6, 10, 15}));

  OpGraph plain(cusum(0, 0));
  ASSERT_TRUE(plain.run({{{1, 2, 3}, {3, 1}}}, KestoStreamPos::START));
  EXPECT_EQ(plain.y(), (std::vector<float>{1, 3, 6}));
  EXPECT_EQ(plain.state(0), (std::vector<float>{6}));
  ASSERT_TRUE(plain.run({{{4, 5}, {2, 1}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(plain.y(), (std::vector<float>{10, 15}));
  EXPECT_EQ(plain.state(0), (std::vector<float>{15}));

  OpGraph context(cusum(1, 1));
  ASSERT_TRUE(context.run({{{1, 2, 3}, {3, 1}}}, KestoStreamPos::START));
  EXPECT_EQ(context.y(), (std::vector<float>{1, 3, 6}));
  EXPECT_EQ(context.state(0), (std::vector<float>{3}));
  ASSERT_TRUE(context.run({{{2, 3, 4, 5}, {4, 1}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(context.y(), (std::vector<float>{3, 6, 10, 15}));
  EXPECT_EQ(context.state(0), (std::vector<float>{10}));
}

TEST(HistoryOpsTest, RefusedModelsAndInputs) {
  OpModel ctx0 = dropout(0.1f, {A::Str("mode", "stream")});
  ctx0.model_attrs = {A::Int("context", 0)};
  OpModel ctx12 = dropout(0.1f, {A::Str("mode", "stream")});
  ctx12.model_attrs = {A::Int("context", 12)};
  const OpModel offsets = dropout(
      0.1f, {A::Str("mode", "stream"), A::Int("first_offset", 10), A::Int("mid_offset", 10)});
  const Fed ten{std::vector<float>(20, 1.0f), {10, 2}};
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    KestoStreamPos pos;
    std::string report;
  } cases[] = {
      {{"dropout", {OpInput::Fed("a"), OpInput::Fed("b")}},
       {},
       KestoStreamPos::NONE,
       "_inputs.size() == 1u"},
      {dropout(-0.1f), {}, KestoStreamPos::NONE, "_dropout_rate >= 0"},
      {dropout(std::nanf("")), {}, KestoStreamPos::NONE, "_dropout_rate >= 0"},
      {dropout(0.1f, {A::Str("mode", "train")}),
       {},
       KestoStreamPos::NONE,
       "_mode == \"normal\" || _mode == \"stream\""},
      {ctx0, {}, KestoStreamPos::NONE, "_context > 0"},
      {dropout(0.1f, {A::Str("mode", "stream")}), {}, KestoStreamPos::NONE, "_first_offset > 0"},
      {dropout(0.1f, {A::Str("mode", "stream"), A::Int("first_offset", 2)}),
       {},
       KestoStreamPos::NONE,
       "_mid_offset > 0"},
      {offsets, {ten}, KestoStreamPos::NONE, "pos != KestoStreamPos::NONE"},
      {offsets, {ten}, KestoStreamPos::START, "input.size(0) > _first_offset"},
      {offsets, {ten}, KestoStreamPos::MIDDLE, "input.size(0) > _mid_offset"},
      {ctx12, {ten}, KestoStreamPos::START, "_first_offset > 0"},
      {cusum(-1, 0), {}, KestoStreamPos::NONE, "_left_context >= 0"},
      {cusum(0, -1), {}, KestoStreamPos::NONE, "_right_context >= 0"},
      {cusum(0, 0, 0), {}, KestoStreamPos::NONE, "_dim_context > 0"},
      {cusum(0, 0), {{std::vector<float>(6, 1), {3, 2}}}, KestoStreamPos::NONE, "x->size(1) == 1"},
      {cusum(0, 3), {{{1, 2, 3}, {3, 1}}}, KestoStreamPos::START, "right_context < height"},
  };
  for (const auto& k : cases) {
    ReportCapture log;
    OpGraph g(k.m);
    if (k.fed.empty()) {
      EXPECT_EQ(g.graph, nullptr) << k.report;
    } else {
      ASSERT_NE(g.graph, nullptr) << k.report << log.all();
      EXPECT_FALSE(g.run(k.fed, k.pos)) << k.report;
    }
    EXPECT_TRUE(log.contains(k.report + " was not true.")) << k.report << ": " << log.all();
  }
  // Normal mode draws a fresh mask outside a stream as well.
  OpGraph normal(dropout(0.5f));
  EXPECT_TRUE(normal.run({ten}, KestoStreamPos::NONE));
}

// A later chunk no longer than its left context is reported, gives zeros
// after the activation and carries the sum on; the call goes on.
TEST(HistoryOpsTest, AChunkWithinItsLeftContextGivesZeros) {
  OpModel m = cusum(3, 0);
  m.activation = 1;  // sigmoid: the zeros come out as halves
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{1, 2, 3, 4}, {4, 1}}}, KestoStreamPos::START));
  ASSERT_EQ(g.state(0), (std::vector<float>{10}));
  for (int32_t t : {3, 2}) {
    ReportCapture log;
    EXPECT_TRUE(g.run({{std::vector<float>(t, 1.0f), {t, 1}}}, KestoStreamPos::MIDDLE)) << t;
    EXPECT_TRUE(log.contains("height > left_context was not true.")) << t << log.all();
    EXPECT_EQ(g.y(), std::vector<float>(t, 0.5f)) << t;
    EXPECT_EQ(g.state(0), (std::vector<float>{10})) << t;
  }
}

// A chunk of no frames (an upstream operator may give one) sums nothing: the
// output has no rows and the carried sum stays for the next chunk.
TEST(HistoryOpsTest, RunningSumOfAnEmptyChunkCarriesTheSumOn) {
  for (KestoStreamPos pos : {KestoStreamPos::MIDDLE, KestoStreamPos::NONE}) {
    SCOPED_TRACE(static_cast<int>(pos));
    OpGraph g(cusum(0, 0));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{{1, 2, 3}, {3, 1}}}, KestoStreamPos::START));
    ASSERT_EQ(g.state(0), (std::vector<float>{6}));
    zur_eredi::mobile::Operator& op = *g.graph->_operators[0];
    op._inputs[0]->_shape = zur_eredi::mobile::Shape{0, 1};
    g.graph->_stream_pos = pos;
    ASSERT_TRUE(op.resize());
    EXPECT_TRUE(op.run());
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(g.state(0), (std::vector<float>{6}));
  }
}

}  // namespace
