// The frame-level autoregressive decoder against the reference: whole,
// chunked (the states and the last frame carry over) and after a clear;
// refused weight widths.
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

// This is also the order of the operator's inputs after x: weight k becomes input k + 1, so
// wb_rzw0, at index 3 here, is inputs[4] in the tests below.
const char* const kWeights[] = {"w0",     "b0",     "w_rzw0", "wb_rzw0", "u_rzw0", "ub_rzw0",
                                "w_rzw1", "wb_rzw1", "u_rzw1", "ub_rzw1", "w1",     "b1"};

// Builds the case's model, or one in which the weight named by edit is replaced by a constant of
// shape dims. The default empty edit matches no weight name.
OpModel melrnn_model(const NamedCase& c, const std::string& edit = "", std::vector<int32_t> dims = {}) {
  const int32_t X = c.i("X"), W0 = c.i("W0"), H0 = c.i("H0"), H1 = c.i("H1"), M = c.i("M");
  // The shapes follow the data: the previous frame of M values passes w0 to W0 values, joins a row
  // of X, and enters the first unit as X + W0. H0 values lead on to the second unit and H1 values
  // to the M-wide output. The units' weights are three times their state's width.
  const std::vector<std::vector<int32_t>> shapes = {{M, W0},      {W0},     {X + W0, 3 * H0}, {3 * H0},
                                                    {H0, 3 * H0}, {3 * H0}, {H0, 3 * H1},     {3 * H1},
                                                    {H1, 3 * H1}, {3 * H1}, {H1, M},          {M}};
  OpModel m{"melrnn", {OpInput::Fed("x")}};
  for (int k = 0; k < 12; ++k) {
    if (edit == kWeights[k]) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      m.inputs.push_back(OpInput::Const(kWeights[k], dims, std::vector<float>(n, 0.1f)));
      continue;
    }
    m.inputs.push_back(OpInput::Const(kWeights[k], shapes[k], c.f(kWeights[k])));
  }
  return m;
}

// The length of got sets how many values are compared, so a chunk can be held against its part of
// the full reference: from = 4 * M starts at frame 4.
void expect_frames(const std::vector<float>& got, const std::vector<float>& want, size_t from,
                   const std::string& what) {
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[from + i], 2e-5f) << what << " at " << i;
}

TEST(MelrnnOpTest, FramesFollowTheReferenceWholeChunkedAndAfterAClear) {
  const NamedCase c = layer_case("melrnn", "small");
  const int32_t T = c.i("T"), X = c.i("X"), M = c.i("M");
  const std::vector<float> x = c.f("x"), want = c.f("y");
  OpGraph g(melrnn_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{x, {T, X}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, M}));
  expect_frames(g.y(), want, 0, "whole");
  // From cleared states: 4 rows, then 5.
  g.graph->clear_state();
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin(), x.begin() + 4 * X), {4, X}}}));
  expect_frames(g.y(), want, 0, "first chunk");
  // No clear before this call: the first of these frames needs the states and the output frame
  // that the previous call left behind.
  ASSERT_TRUE(g.run({{std::vector<float>(x.begin() + 4 * X, x.end()), {T - 4, X}}}));
  expect_frames(g.y(), want, 4 * M, "second chunk");
}

TEST(MelrnnOpTest, RefusedWidths) {
  const NamedCase c = layer_case("melrnn", "small");
  const int32_t X = c.i("X"), W0 = c.i("W0"), H0 = c.i("H0"), H1 = c.i("H1"), M = c.i("M");
  // Each entry changes one extent of one weight. Where a width grows it grows by 3, so it still
  // divides by 3 and the mismatch with the bias is what gets reported; where the rows grow, the
  // width still fits the bias.
  struct Case {
    std::string weight;
    std::vector<int32_t> dims;
    std::string report;
  } cases[] = {
      {"b0", {W0 + 1}, "_w0->raw_width() == _b0.size()"},
      {"w_rzw0", {X + W0, 3 * H0 + 3}, "_w_rzw0->raw_width() == _wb_rzw0.size()"},
      {"u_rzw0", {H0, 3 * H0 + 3}, "_u_rzw0->raw_width() == _ub_rzw0.size()"},
      {"w_rzw1", {H0, 3 * H1 + 3}, "_w_rzw1->raw_width() == _wb_rzw1.size()"},
      {"b1", {M + 1}, "_w1->raw_width() == _b1.size()"},
      {"w0", {M + 1, W0}, "_w0 reads the M-wide previous frame"},
      {"u_rzw1", {H1 + 1, 3 * H1}, "_u_rzw1 and _w1 read H1 values"},
      {"w_rzw1", {H0 + 1, 3 * H1}, "_u_rzw0 and _w_rzw1 read H0 values"},
  };
  for (const Case& k : cases) expect_refused(melrnn_model(c, k.weight, k.dims), {}, k.report);
  // Output widths that match their biases but are no multiple of 3.
  OpModel odd = melrnn_model(c, "w_rzw0", {X + W0, 3 * H0 + 1});
  // Both weights and both biases of the first unit get the width 3 * H0 + 1, so they agree with
  // each other and only the remainder of 1 is left to refuse.
  odd.inputs[4] = OpInput::Const("wb_rzw0", {3 * H0 + 1}, std::vector<float>(3 * H0 + 1, 0.1f));
  odd.inputs[5] = OpInput::Const("u_rzw0", {H0, 3 * H0 + 1}, std::vector<float>(H0 * (3 * H0 + 1), 0.1f));
  odd.inputs[6] = OpInput::Const("ub_rzw0", {3 * H0 + 1}, std::vector<float>(3 * H0 + 1, 0.1f));
  expect_refused(odd, {}, "_w_rzw0->raw_width() % 3 == 0");
  OpModel twelve = melrnn_model(c);
  // x and the 12 weights make 13 inputs; dropping b1 leaves twelve.
  twelve.inputs.pop_back();
  expect_refused(twelve, {}, "_inputs.size() == 13");
  // The input row must fill the first unit's input with the prenet's output.
  expect_refused(melrnn_model(c), {2, X + 1}, "_w_rzw0 reads X + W0 values");
}

// The set-up's own checks come first; what else the kernels need is looked at after them.
TEST(MelrnnOpTest, TheSetUpsChecksComeFirst) {
  const NamedCase c = layer_case("melrnn", "small");
  struct Case {
    const char* what;
    uint8_t output_type;
  } cases[] = {{"float output", 1}, {"int8 output", 3}};
  for (const Case& k : cases) {
    // Both cases carry the same activation fault. The int8 output must not change which report
    // comes out, which pins the order of the checks.
    OpModel m = melrnn_model(c);
    m.activation = 1;
    m.output_type = k.output_type;
    SCOPED_TRACE(k.what);
    expect_refused(m, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE");
  }
}

}  // namespace
}  // namespace seqinfer_test
