// The lip image generator against the reference: the recurrent unit with its
// padded input and carried state, the two layers and the four transposed
// convolutions; calls split anyhow equal the whole; the column scatter's
// cropping; refused models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// The decoder's large weights, as the reference makes them.
std::vector<float> wave(int64_t n, double salt, double scale) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k)
    v[k] = static_cast<float>(scale * std::sin(0.61803398875 * k + salt));
  return v;
}

OpModel lip_model(const NamedCase& c) {
  const int32_t H = c.i("H"), P = c.i("P");
  OpModel m{"liptransfer_rnn", {OpInput::Fed("x")}};
  m.inputs.push_back(OpInput::Const("w1", {P, 3 * H}, c.f("w1")));
  m.inputs.push_back(OpInput::Const("b2", {3 * H}, c.f("b2")));
  m.inputs.push_back(OpInput::Const("w3", {H, 3 * H}, c.f("w3")));
  // Bound and left alone; 10 is transposed all the same.
  for (int i = 4; i < 12; ++i)
    m.inputs.push_back(
        i % 2 == 0 ? OpInput::Const("u" + std::to_string(i), {2, 3}, std::vector<float>(6, 0.5f))
                   : OpInput::Const("u" + std::to_string(i), {3}, std::vector<float>(3, 0.5f)));
  const std::vector<float> spec = c.f("spec");
  const std::vector<std::vector<int32_t>> dims = {{H, 256},    {256}, {256, 3200}, {3200},
                                                  {1152, 128}, {128}, {576, 128},  {64},
                                                  {144, 64},   {16},  {9, 16},     {1}};
  for (size_t k = 0; k < dims.size(); ++k)
    m.inputs.push_back(
        OpInput::Const("d" + std::to_string(k), dims[k],
                       wave(static_cast<int64_t>(spec[3 * k]), spec[3 * k + 1], spec[3 * k + 2])));
  return m;
}

std::vector<float> frames(const NamedCase& c, int32_t from, int32_t to) {
  const std::vector<float> x = c.f("x");
  return std::vector<float>(x.begin() + int64_t{from} * c.i("Dx"),
                            x.begin() + int64_t{to} * c.i("Dx"));
}

TEST(LiptransferRnnOpTest, ImagesFollowTheReferenceWholeAndInCalls) {
  const NamedCase c = layer_case("liptransfer_rnn", "small");
  const int32_t T = c.i("T"), Dx = c.i("Dx");
  const std::vector<float> want = c.f("y");
  OpGraph g(lip_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(c, 0, T), {T, Dx}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{T, 20, 20, 1}));
  expect_layer_near(g.y(), want, "whole");
  expect_layer_near(g.state(0), c.f("h"), "state");
  // From a cleared state, one frame and then two continue where the first left.
  g.graph->clear_state();
  ASSERT_TRUE(g.run({{frames(c, 0, 1), {1, Dx}}}));
  expect_layer_near(g.y(), rows_of(want, 400, 0, 1), "first call");
  ASSERT_TRUE(g.run({{frames(c, 1, T), {T - 1, Dx}}}));
  expect_layer_near(g.y(), rows_of(want, 400, 1, T - 1), "second call");
}

// The gates read the first 3H columns of the input and recurrent weights and
// the first 3H values of the input bias: wider ones, whatever their further
// columns hold, give the reference images.
TEST(LiptransferRnnOpTest, WiderGateWeightsAreReadForTheirFirstColumns) {
  const NamedCase c = layer_case("liptransfer_rnn", "small");
  const int32_t T = c.i("T"), Dx = c.i("Dx"), H = c.i("H"), P = c.i("P");
  const auto wider = [](const std::vector<float>& m, int32_t rows, int32_t cols) {
    std::vector<float> w;
    for (int32_t r = 0; r < rows; ++r) {
      w.insert(w.end(), m.begin() + int64_t{r} * cols, m.begin() + int64_t{r + 1} * cols);
      w.insert(w.end(), {50.0f, -50.0f});
    }
    return w;
  };
  OpModel m = lip_model(c);
  m.inputs[1] = OpInput::Const("w1", {P, 3 * H + 2}, wider(c.f("w1"), P, 3 * H));
  m.inputs[3] = OpInput::Const("w3", {H, 3 * H + 2}, wider(c.f("w3"), H, 3 * H));
  m.inputs[2] = OpInput::Const("b2", {3 * H + 2}, wider(c.f("b2"), 1, 3 * H));
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  ASSERT_TRUE(g.run({{frames(c, 0, T), {T, Dx}}})) << log.all();
  expect_layer_near(g.y(), c.f("y"), "images");
  expect_layer_near(g.state(0), c.f("h"), "state");
}

TEST(LiptransferRnnOpTest, ZeroDecoderWeightsGiveBlackImages) {
  const NamedCase c = layer_case("liptransfer_rnn", "small");
  OpModel m = lip_model(c);
  for (size_t k = 12; k < 24; ++k) {
    int64_t n = 1;
    for (int32_t d : m.inputs[k].dims) n *= d;
    m.inputs[k] = OpInput::Const(m.inputs[k].name, m.inputs[k].dims, std::vector<float>(n, 0.0f));
  }
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(c, 0, 2), {2, c.i("Dx")}}}));
  for (float v : g.y()) ASSERT_EQ(v, 0.0f);
}

// The stored [in, out] matrix as INT8 values with one scale per output
// column behind them.
OpInput int8_weight(const OpInput& w) {
  const int32_t in = w.dims[0], out = w.dims[1];
  const float* v = reinterpret_cast<const float*>(w.bytes.data());
  std::vector<float> scale(out, 0.0f);
  for (int32_t i = 0; i < in; ++i)
    for (int32_t o = 0; o < out; ++o)
      scale[o] = std::max(scale[o], std::fabs(v[i * out + o]) / 127.0f);
  OpInput q = w;
  q.bytes.clear();
  for (int32_t i = 0; i < in; ++i)
    for (int32_t o = 0; o < out; ++o)
      q.bytes.push_back(static_cast<uint8_t>(
          static_cast<int8_t>(scale[o] > 0 ? std::lround(v[i * out + o] / scale[o]) : 0)));
  while (q.bytes.size() % 4) q.bytes.push_back(0);
  const std::vector<uint8_t> s = float_bytes(scale);
  q.bytes.insert(q.bytes.end(), s.begin(), s.end());
  q.data_type = 3;
  return q;
}

// The unit's input weights and both layers may be INT8: the images stay
// within the quantisation's reach of the float ones.
TEST(LiptransferRnnOpTest, Int8WeightsDecodeCloseToTheFloatOnes) {
  const NamedCase c = layer_case("liptransfer_rnn", "small");
  const int32_t T = c.i("T"), Dx = c.i("Dx");
  OpModel m = lip_model(c);
  for (size_t k : {1, 12, 14}) m.inputs[k] = int8_weight(m.inputs[k]);
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(c, 0, T), {T, Dx}}}));
  const std::vector<float> y = g.y(), want = c.f("y");
  ASSERT_EQ(y.size(), want.size());
  double worst = 0;
  for (size_t k = 0; k < y.size(); ++k) worst = std::max(worst, std::fabs(double{y[k]} - want[k]));
  EXPECT_LT(worst, 0.01);
  EXPECT_GT(worst, 0.0);  // the products did take the 8-bit path
}

// One input pixel into a 2 × 2 image at stride 2: taps (0, 0), (0, 1),
// (1, 0) and (1, 1) land, the third row and column fall outside. Padded by
// one at stride 1, a 2 × 2 image keeps its size and each pixel sums the taps
// whose kernel centre meets it.
TEST(LiptransferRnnOpTest, TheColumnScatterCropsAndPads) {
  using zur_eredi::mobile::make_matrix;
  std::vector<float> col(18);
  for (int k = 0; k < 18; ++k) col[k] = static_cast<float>(k + 1);  // 9 taps × 2 channels
  std::vector<float> image(8, -1.0f);
  zur_eredi::mobile::kesto_col2im_nhwc(
      make_matrix<const float>(col.data(), 1, 18),
      zur_eredi::mobile::Array<4, float>(image.data(), {1, 2, 2, 2}), 0, 0, 2, 2);
  EXPECT_EQ(image, (std::vector<float>{1, 2, 3, 4, 7, 8, 9, 10}));

  // Four input pixels of one channel, all taps 1: pixel (0, 0) of the image
  // takes taps from every input pixel whose 3 × 3 window covers it.
  std::vector<float> ones(4 * 9, 1.0f), out(4, 0.0f);
  zur_eredi::mobile::kesto_col2im_nhwc(make_matrix<const float>(ones.data(), 4, 9),
                                       zur_eredi::mobile::Array<4, float>(out.data(), {1, 2, 2, 1}),
                                       1, 1, 1, 1);
  EXPECT_EQ(out, (std::vector<float>{4, 4, 4, 4}));
}

TEST(LiptransferRnnOpTest, RefusedModelsAndFrames) {
  const NamedCase c = layer_case("liptransfer_rnn", "small");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = lip_model(c);
    edit(m);
    return m;
  };
  const int32_t H = c.i("H"), P = c.i("P");
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"23 inputs", with([](OpModel& m) { m.inputs.pop_back(); }), "input_num == 24u"},
      {"an activation", with([](OpModel& m) { m.activation = 2; }),
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {"a first layer of 255", with([&](OpModel& m) {
         m.inputs[12] = OpInput::Const("d0", {H, 255}, std::vector<float>(H * 255, 0.1f));
       }),
       "input 12 is [H, 256] and input 13 holds 256 values"},
      {"a filter short", with([](OpModel& m) {
         m.inputs[18] = OpInput::Const("d6", {575, 128}, std::vector<float>(575 * 128, 0.1f));
       }),
       "each filter is [3, 3, C_out, C_in] with C_out biases"},
      {"input gates narrower", with([&](OpModel& m) {
         m.inputs[1] =
             OpInput::Const("w1", {P, 3 * H - 1}, std::vector<float>(P * (3 * H - 1), 0.1f));
       }),
       "input 1 is [P, 3H] and input 2 holds 3H values"},
      {"an input bias short", with([&](OpModel& m) {
         m.inputs[2] = OpInput::Const("b2", {3 * H - 1}, std::vector<float>(3 * H - 1, 0.1f));
       }),
       "input 1 is [P, 3H] and input 2 holds 3H values"},
      {"recurrent gates narrower", with([&](OpModel& m) {
         m.inputs[3] =
             OpInput::Const("w3", {H, 3 * H - 1}, std::vector<float>(H * (3 * H - 1), 0.1f));
       }),
       "input 3 is [H, 3H]"},
      {"recurrent weights of 32-bit integers", with([](OpModel& m) { m.inputs[3].data_type = 2; }),
       "the biases, the recurrent weights and the filters are FLOAT32"},
  };
  for (const Case& k : cases) expect_refused(k.m, {}, k.report);
  // Wider than the unit's input, or more than 256 values short of it.
  expect_refused(lip_model(c), {2, P + 1}, "P >= D_x && P - D_x <= 256");
}

}  // namespace
}  // namespace seqinfer_test
