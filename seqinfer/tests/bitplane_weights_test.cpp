// Bit-plane weights in the dense layer and the projected-input LSTM: the
// same layer with the weights decoded to floats gives the same rows within
// the error of quantising the activations to eight planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;

// P planes of sign bits for `out` groups of `in` values (one group per
// output column), then P·out scales: value = Σ_p (bit ? s_p : −s_p).
struct Planes {
  int P, in, out;
  std::vector<uint8_t> bytes;
  std::vector<float> values;  // (in, out), row-major: the decoded weight
};

Planes make_planes(int P, int in, int out, unsigned seed) {
  Planes pl{P, in, out, {}, std::vector<float>(size_t(in) * out, 0.0f)};
  const int R = ((in + 127) / 128) * 16;
  pl.bytes.assign(size_t(P) * out * R, 0);
  std::vector<float> scales(size_t(P) * out);
  unsigned s = seed;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return (s >> 16) & 0x7fff;
  };
  for (int p = 0; p < P; ++p)
    for (int j = 0; j < out; ++j)
      scales[size_t(p) * out + j] = 0.05f * static_cast<float>(1 << p) + 0.001f * j;
  for (int p = 0; p < P; ++p)
    for (int j = 0; j < out; ++j)
      for (int k = 0; k < in; ++k) {
        const bool bit = next() & 1;
        if (bit) pl.bytes[(size_t(p) * out + j) * R + k / 8] |= uint8_t(1u << (k % 8));
        pl.values[size_t(k) * out + j] +=
            bit ? scales[size_t(p) * out + j] : -scales[size_t(p) * out + j];
      }
  const auto sb = float_bytes(scales);
  pl.bytes.insert(pl.bytes.end(), sb.begin(), sb.end());
  return pl;
}

OpInput planes_input(const Planes& pl) {
  OpInput in{"w", {pl.in, pl.out}, pl.bytes};
  in.data_type = static_cast<uint8_t>(5 + pl.P);  // BITPLANE2..4
  in.quant_type = 2;                              // one group per output column
  return in;
}

// The largest Σ_k |w_kj| over the output columns.
double column_abs_sum(const Planes& pl) {
  double best = 0;
  for (int j = 0; j < pl.out; ++j) {
    double s = 0;
    for (int k = 0; k < pl.in; ++k) s += std::fabs(pl.values[size_t(k) * pl.out + j]);
    best = std::max(best, s);
  }
  return best;
}

TEST(BitplaneWeightsTest, FullMatchesItsDecodedWeights) {
  const int rows = 5, in = 40, out = 7;
  for (int P : {2, 3, 4}) {
    const Planes pl = make_planes(P, in, out, 11u + P);
    std::vector<float> x(rows * in);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.37f * static_cast<float>(i)) * 2.0f;
    OpModel planes{
        "full", {OpInput::Fed("x"), planes_input(pl)}, {AttrSpec::Int("in_quant_bit", 8)}};
    OpModel floats{"full", {OpInput::Fed("x"), OpInput::Const("w", {in, out}, pl.values)}};
    OpGraph a(planes), b(floats);
    ASSERT_NE(a.graph, nullptr) << P;
    ASSERT_TRUE(a.run({{x, {rows, in}}})) << P;
    ASSERT_TRUE(b.run({{x, {rows, in}}})) << P;
    const auto ya = a.y(), yb = b.y();
    ASSERT_EQ(ya.size(), yb.size());
    for (int r = 0; r < rows; ++r) {
      double xmax = 0;
      for (int k = 0; k < in; ++k) xmax = std::max(xmax, std::fabs(double(x[r * in + k])));
      // Each activation is off by at most one step of its eight planes.
      const double bound = column_abs_sum(pl) * xmax / 255.0 + 1e-5;
      for (int j = 0; j < out; ++j)
        EXPECT_NEAR(ya[r * out + j], yb[r * out + j], bound) << P << " " << r << "," << j;
    }
    // A plain float product would be exact: the quantisation shows.
    EXPECT_NE(ya, yb) << P;
  }
}

TEST(BitplaneWeightsTest, LstmTfMatchesItsDecodedWeights) {
  const int H = 6, N = 8;
  const Planes pl = make_planes(2, H, 4 * H, 5u);
  std::vector<float> x(N * 4 * H);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::cos(0.61f * static_cast<float>(i));
  OpModel planes{
      "lstm_tf", {OpInput::Fed("x"), planes_input(pl)}, {AttrSpec::Int("in_quant_bit", 8)}};
  OpModel floats{"lstm_tf", {OpInput::Fed("x"), OpInput::Const("w", {H, 4 * H}, pl.values)}};
  OpGraph a(planes), b(floats);
  ASSERT_NE(a.graph, nullptr);
  ASSERT_TRUE(a.run({{x, {N, 4 * H}}}));
  ASSERT_TRUE(b.run({{x, {N, 4 * H}}}));
  const auto ya = a.y(), yb = b.y();
  ASSERT_EQ(ya.size(), yb.size());
  // |h| < 1, so a gate is off by at most Σ|w|/255 a step; the cell adds the
  // error of every earlier step.
  const double per_step = column_abs_sum(pl) / 255.0;
  for (int t = 0; t < N; ++t)
    for (int u = 0; u < H; ++u)
      EXPECT_NEAR(ya[t * H + u], yb[t * H + u], 2.0 * per_step * (t + 1) + 1e-5) << t << "," << u;
}

// Without activation planes ("in_quant_bit" 0, its default) the product
// adds nothing: the layer gives zeros.
TEST(BitplaneWeightsTest, WithoutActivationPlanesTheProductIsZero) {
  const Planes pl = make_planes(2, 8, 3, 3u);
  OpGraph g({"full", {OpInput::Fed("x"), planes_input(pl)}});
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{std::vector<float>(16, 0.5f), {2, 8}}}));
  EXPECT_EQ(g.y(), std::vector<float>(6, 0.0f));
}

}  // namespace
