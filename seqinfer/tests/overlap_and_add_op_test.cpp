// Overlap-add of frames against the direct sum y[i] = Σ x[t][i − t·S]:
// whole utterances of several frame lengths and steps, streams split into
// chunks of any sizes (equal to the whole), and the refused models and
// positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/graph/graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

// The step and length go in unchecked, so the refusal test can build bad models with the same
// helper. The stream flag is passed as an integer attribute, 0 or 1.
OpModel ola_model(int32_t L, int32_t S, bool stream) {
  OpModel m{"overlap_and_add", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("frame_length", L), AttrSpec::Int("frame_step", S), AttrSpec::Int("is_stream", stream)};
  return m;
}

// T frames of L samples lie one after another, so sample k of frame t is at t * L + k. The sine
// plus a small period-3 ripple varies from sample to sample, which lets a shifted or swapped frame
// show up in the sums.
std::vector<float> frames(int32_t T, int32_t L) {
  std::vector<float> x(static_cast<size_t>(T) * L);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.9f * static_cast<float>(i + 1)) + 0.1f * (i % 3);
  return x;
}

// The sum written out, one output sample at a time.
std::vector<float> direct(const std::vector<float>& x, int32_t T, int32_t L, int32_t S) {
  // The last frame starts at (T - 1) * S and runs L samples, so L = 5, S = 2, T = 4 gives 11. T
  // must be at least 1.
  std::vector<float> y(static_cast<size_t>(L + (T - 1) * S), 0.0f);
  // With L = 5 and S = 2, sample 4 takes offset 4 of frame 0, offset 2 of frame 1 and offset 0 of
  // frame 2; frame 3 would need offset -2 and is skipped.
  for (int32_t i = 0; i < static_cast<int32_t>(y.size()); ++i)
    for (int32_t t = 0; t < T; ++t)
      if (i - t * S >= 0 && i - t * S < L) y[i] += x[static_cast<size_t>(t) * L + (i - t * S)];
  return y;
}

struct Shape2 {
  int32_t L, S;
};
// {4, 4} has frames that only touch, {6, 3} overlaps by exactly half, and in {5, 2}, {7, 3} the
// length is no multiple of the step, so the number of frames per inner sample varies.
const Shape2 kShapes[] = {{5, 2}, {4, 4}, {6, 3}, {7, 3}, {3, 1}};

TEST(OverlapAndAddOpTest, WholeUtterancesAreTheDirectSum) {
  for (const Shape2& s : kShapes)
    for (int32_t T : {1, 4, 9}) {
      const std::string what = std::to_string(s.L) + "/" + std::to_string(s.S) + " T " + std::to_string(T);
      OpGraph g(ola_model(s.L, s.S, false));
      ASSERT_NE(g.graph, nullptr) << what;
      const std::vector<float> x = frames(T, s.L);
      ASSERT_TRUE(g.run({{x, {T, s.L}}})) << what;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{s.L + (T - 1) * s.S, 1})) << what;
      expect_layer_near(g.y(), direct(x, T, s.L, s.S), what);
    }
}

TEST(OverlapAndAddOpTest, ChunkedStreamsEqualTheWhole) {
  // The splits add up to 9, 5, 9 and 9 frames.
  const std::vector<std::vector<int32_t>> splits = {{3, 1, 2, 3}, {1, 1, 1, 1, 1}, {9}, {2, 7}};
  for (const Shape2& s : kShapes)
    for (const auto& split : splits) {
      int32_t T = 0;
      for (int32_t c : split) T += c;
      const std::string what = std::to_string(s.L) + "/" + std::to_string(s.S) + " chunks " + std::to_string(split.size());
      const std::vector<float> x = frames(T, s.L);
      // Built once per shape and split, outside the round loop, so state left by round 0 is still
      // there when round 1 begins.
      OpGraph g(ola_model(s.L, s.S, true));
      ASSERT_NE(g.graph, nullptr) << what;
      // Two streams through one graph: the second START forgets the first.
      for (int round = 0; round < 2; ++round) {
        std::vector<float> y;
        int32_t at = 0;
        for (size_t c = 0; c < split.size(); ++c) {
          // The last chunk is tested first, so {2, 7} runs as START, END with no MIDDLE.
          const KestoStreamPos pos = c + 1 == split.size() ? KestoStreamPos::END
                                     : c == 0              ? KestoStreamPos::START
                                                           : KestoStreamPos::MIDDLE;
          const std::vector<float> part(x.begin() + int64_t{at} * s.L, x.begin() + int64_t{at + split[c]} * s.L);
          ASSERT_TRUE(g.run({{part, {split[c], s.L}}}, split.size() == 1 ? KestoStreamPos::END : pos)) << what;
          const std::vector<float> out = g.y();
          // Only the joined output is compared, so the number of samples each chunk yields is left
          // open.
          y.insert(y.end(), out.begin(), out.end());
          at += split[c];
        }
        if (split.size() == 1) {
          // END alone continues the previous stream; only the first round
          // starts from nothing.
          if (round == 0) expect_layer_near(y, direct(x, T, s.L, s.S), what);
          continue;
        }
        expect_layer_near(y, direct(x, T, s.L, s.S), what + " round " + std::to_string(round));
      }
    }
}

TEST(OverlapAndAddOpTest, RefusedModelsAndPositions) {
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"step past the length", ola_model(2, 3, false), "_frame_length >= _frame_step was not true."},
      {"no length", ola_model(0, 0, false), "_frame_length > 0 was not true."},
      {"negative step", ola_model(3, -1, false), "_frame_step > 0 was not true."},
  };
  // The "no length" case has a zero step too, yet the length report is the one expected.
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  expect_fed_refused(ola_model(5, 2, false), {{std::vector<float>(8, 0.1f), {2, 4}}},
                     "x->size(1) == _frame_length was not true.");
  // A stream knows START, MIDDLE and END only; the refusal moves nothing.
  OpGraph g(ola_model(5, 2, true));
  ASSERT_NE(g.graph, nullptr);
  const std::vector<float> x = frames(4, 5);
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin(), x.begin() + 10), {2, 5}}}, KestoStreamPos::START));
  std::vector<float> y = g.y();
  for (KestoStreamPos bad : {KestoStreamPos::NONE, KestoStreamPos::START_END}) {
    // A fresh capture per position, so the report of the first refusal cannot satisfy the check
    // for the second.
    ReportCapture log;
    EXPECT_FALSE(g.run({{std::vector<float>(x.begin() + 10, x.end()), {2, 5}}}, bad));
    EXPECT_TRUE(log.contains("not implemeted, please check it.")) << log.all();
  }
  // The same two frames that were refused are now accepted. Had a refused run added them to the
  // kept overlap, they would be counted more than once and the sum over all 4 frames would differ.
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin() + 10, x.end()), {2, 5}}}, KestoStreamPos::END));
  const std::vector<float> tail = g.y();
  y.insert(y.end(), tail.begin(), tail.end());
  expect_layer_near(y, direct(x, 4, 5, 2), "after the refusals");
}

}  // namespace
}  // namespace seqinfer_test
