// Convolution and pooling over time in one-operator models: float64
// references for every padding rule, dilation, groups and reflection; the
// streaming convolution against the whole one; pooling borders; refusals.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;
using zur_eredi::mobile::KestoStreamPos;

// Each test builds a model holding a single operator, feeds it through OpGraph and checks the
// dimensions and values that come back. Expected values come from recorded cases, from results
// worked out by hand, or, for streaming, from the same convolution run over the whole input. The
// streaming test sends several calls through one graph, so the order of positions matters and the
// state is cleared between passes. Refusals are checked by the text of the failed condition, so
// rewording a check in the operators breaks them.
OpModel conv_model(const NamedCase& c) {
  // A group sees C / G channels, so the weight has K * C / G rows: K 3, C 4 and G 2 would need 6
  // rows of O columns.
  const int C = c.i("C"), K = c.i("K"), G = c.i("G"), O = c.i("O");
  OpModel m{"conv1d",
            {OpInput::Fed("x"), OpInput::Const("w", {K * C / G, O}, c.f("w")),
             OpInput::Const("b", {O}, c.f("b"))}};
  // The recorded cases store the padding as an index into this array: 0 is "same", 1 "valid" and 2
  // "explicit". Reordering it would change what the cases mean, and the comparison with 2 below
  // depends on it too.
  const char* paddings[] = {"same", "valid", "explicit"};
  m.attrs = {AttrSpec::Int("group_num", G),
             AttrSpec::Int("kernel", K),
             AttrSpec::Int("stride", c.i("s")),
             AttrSpec::Str("padding", paddings[c.i("padding")]),
             AttrSpec::Int("dilation", c.i("d")),
             AttrSpec::Str("padding_mode", c.i("reflection") ? "reflection" : "zero")};
  if (c.i("padding") == 2) {
    m.attrs.push_back(AttrSpec::Int("padding_top", c.i("top")));
    m.attrs.push_back(AttrSpec::Int("padding_bottom", c.i("bottom")));
  }
  return m;
}

TEST(Conv1dOpsTest, ConvolutionMatchesReference) {
  const auto all = named_cases("conv1d");
  // Pins the number of recorded cases, since an empty or shortened list would let the loop pass
  // while checking less.
  ASSERT_EQ(all.size(), 8u);
  for (const auto& c : all) {
    OpGraph g(conv_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("C")}}})) << c.name;
    // The case holds no output length, so it is derived from the flat reference: 12 values over 3
    // output channels would be 4 rows.
    const int Ty = static_cast<int>(c.a.at("y").size()) / c.i("O");
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{Ty, c.i("O")})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// Reflection with a top pad of 2 over rows a, b, c, d starts c, b, a: with a
// one-tap identity kernel and "explicit" pads the output is P itself.
TEST(Conv1dOpsTest, ReflectionSkipsTheEdgeRow) {
  // No bias input is given, so nothing is added to the copied rows.
  OpModel m{"conv1d", {OpInput::Fed("x"), OpInput::Const("w", {1, 1}, {1.0f})}};
  m.attrs = {AttrSpec::Int("kernel", 1),           AttrSpec::Int("stride", 1),
             AttrSpec::Str("padding", "explicit"), AttrSpec::Int("padding_top", 2),
             AttrSpec::Int("padding_bottom", 1),   AttrSpec::Str("padding_mode", "reflection")};
  OpGraph g(m);
  ASSERT_TRUE(g.run({{{1, 2, 3, 4}, {4, 1}}}));
  // The 4 rows grow to 2 + 4 + 1 = 7. The top pad mirrors around the 1 and reads 3, 2; the bottom
  // pad mirrors around the 4 and reads 3. Repeating the edge row instead would give 2, 1, 1, 2, 3,
  // 4, 4.
  EXPECT_EQ(g.y(), (std::vector<float>{3, 2, 1, 2, 3, 4, 3}));
}

// Leaves padding unset and relies on the operator's default, which has to be "same": the streaming
// form refuses "valid", as the refusal table below shows. The weight's K * C rows mean a single
// group.
OpModel stream_model(int K, int C, int O, const std::vector<float>& w,
                     const std::vector<float>& b) {
  OpModel m{"conv1d_stream",
            {OpInput::Fed("x"), OpInput::Const("w", {K * C, O}, w), OpInput::Const("b", {O}, b)}};
  m.attrs = {AttrSpec::Int("kernel", K), AttrSpec::Int("stride", 1)};
  return m;
}

// Biases fed at run time are read for their first values, one an output
// channel, as a constant's are.
TEST(Conv1dOpsTest, LongerFedBiasesReadTheirFirstValues) {
  for (const auto& c : named_cases("conv1d")) {
    // The checks happen inside a shared helper, so the trace is what ties a failure to its
    // recorded case.
    SCOPED_TRACE(c.name);
    expect_longer_fed_bias_reads_its_first(conv_model(c), 2, {{c.f("x"), {c.i("T"), c.i("C")}}});
  }
  // The streaming form has no recorded cases here, so its input and weights are generated. O must
  // stay 3 to match the three biases passed below.
  const int K = 3, C = 2, O = 3, T = 6;
  std::vector<float> x(T * C), w(K * C * O);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.7f * static_cast<float>(i));
  for (size_t i = 0; i < w.size(); ++i) w[i] = std::cos(0.3f * static_cast<float>(i));
  expect_longer_fed_bias_reads_its_first(stream_model(K, C, O, w, {0.1f, -0.2f, 0.3f}), 2,
                                         {{x, {T, C}}});
}

// Chunks of 10, 10, 10 rows at START, MIDDLE, END give 8, 10 and 12 rows:
// together the "same" convolution of the 30 rows. A second stream, after
// the graph's state clearing, gives the same rows again.
TEST(Conv1dOpsTest, StreamChunksGiveTheWholeConvolution) {
  const int K = 5, C = 3, O = 4, T = 30;
  std::vector<float> x(T * C), w(K * C * O), b(O);
  // The sine and cosine fills are repeatable and vary in sign and size, so a shifted row or a
  // swapped tap changes the sums instead of cancelling out.
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.7f * static_cast<float>(i));
  for (size_t i = 0; i < w.size(); ++i) w[i] = std::cos(0.3f * static_cast<float>(i)) * 0.5f;
  for (int i = 0; i < O; ++i) b[i] = 0.1f * static_cast<float>(i) - 0.2f;
  OpModel whole_m{
      "conv1d",
      {OpInput::Fed("x"), OpInput::Const("w", {K * C, O}, w), OpInput::Const("b", {O}, b)}};
  whole_m.attrs = {AttrSpec::Int("kernel", K), AttrSpec::Int("stride", 1)};
  OpGraph whole(whole_m);
  ASSERT_TRUE(whole.run({{x, {T, C}}}));
  const auto want = whole.y();
  // Makes sure the reference really has 30 * 4 = 120 values before the streamed rows are measured
  // against it.
  ASSERT_EQ(want.size(), size_t{T * O});

  // One graph serves both passes, so the second also shows that nothing from the first stream
  // leaks into it.
  OpGraph g(stream_model(K, C, O, w, b));
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> got;
    const KestoStreamPos pos[] = {KestoStreamPos::START, KestoStreamPos::MIDDLE,
                                  KestoStreamPos::END};
    // With K 5, "same" pads 2 rows at each end. START has 2 + 10 rows, giving 12 - 4 = 8 outputs;
    // MIDDLE adds the 4 rows carried over, 14 - 4 = 10; END has the carried rows and the bottom
    // pad, 16 - 4 = 12. The sum is the full 30.
    const int rows[] = {8, 10, 12};
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(g.run(
          {{std::vector<float>(x.begin() + k * 10 * C, x.begin() + (k + 1) * 10 * C), {10, C}}},
          pos[k]));
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{rows[k], O})) << pass << " " << k;
      const auto y = g.y();
      got.insert(got.end(), y.begin(), y.end());
    }
    // Must be fatal, because the loop below indexes want by the length of got.
    ASSERT_EQ(got.size(), want.size());
    // Compared with a tolerance because sums formed chunk by chunk need not round exactly like
    // those of the whole input.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << pass << " " << i;
    g.graph->clear_state();
  }
  // One call outside streaming, on a cleared state, is the whole convolution.
  OpGraph none(stream_model(K, C, O, w, b));
  ASSERT_TRUE(none.run({{x, {T, C}}}, KestoStreamPos::NONE));
  const auto y = none.y();
  ASSERT_EQ(y.size(), want.size());
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], want[i], 1e-5) << i;
}

// The flags max and same are plain numbers in the recorded case; zero selects average pooling and
// "valid" padding.
OpModel pool_model(const NamedCase& c) {
  OpModel m{"pool1d", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("kernel", c.i("k")), AttrSpec::Int("stride", c.i("s")),
             AttrSpec::Str("pooling", c.i("max") ? "max" : "average"),
             AttrSpec::Str("padding", c.i("same") ? "same" : "valid")};
  return m;
}

TEST(Conv1dOpsTest, PoolingMatchesReference) {
  for (const auto& c : named_cases("pool1d")) {
    OpGraph g(pool_model(c));
    ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("C")}}})) << c.name;
    // Pooling keeps the channel count, so the reference is divided by C where the convolution test
    // divides by O.
    const int Ty = static_cast<int>(c.a.at("y").size()) / c.i("C");
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{Ty, c.i("C")})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// A "same" max-pool window over negative values and a zero padding row
// yields 0; a stride past the window pads nothing and reads only x.
TEST(Conv1dOpsTest, PoolingBorders) {
  OpModel m{"pool1d", {OpInput::Fed("x")}};
  // Neither pooling nor padding is set, so the expected values also pin the defaults, "max" and
  // "same".
  m.attrs = {AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 2)};
  OpGraph g(m);
  ASSERT_TRUE(g.run({{{-1, -2, -3, -4, -5}, {5, 1}}}));
  // Five rows at stride 2 give 3 outputs, which need (3 - 1) * 2 + 2 = 6 rows, hence one zero row
  // at the bottom. The windows are (-1, -2), (-3, -4) and (-5, 0).
  EXPECT_EQ(g.y(), (std::vector<float>{-1, -3, 0}));
  m.attrs = {AttrSpec::Int("kernel", 1), AttrSpec::Int("stride", 4)};
  OpGraph wide(m);
  ASSERT_TRUE(wide.run({{{-1, -2, -3, -4, -5, -6}, {6, 1}}}));
  // Six rows at stride 4 give 2 outputs covering only (2 - 1) * 4 + 1 = 5 rows, so no padding is
  // due and the windows read rows 0 and 4.
  EXPECT_EQ(wide.y(), (std::vector<float>{-1, -5}));
}

TEST(Conv1dOpsTest, FindMax) {
  using zur_eredi::mobile::kesto_find_max;
  using zur_eredi::mobile::make_vector;
  const float inf = INFINITY;
  // The expected results are those of a strict comparison that starts from -FLT_MAX with index -1.
  // Of equal maxima the first wins, and an input that is empty or holds nothing above -FLT_MAX
  // leaves the index at -1.
  struct Case {
    std::vector<float> a;
    float value;
    int32_t index;
  } cases[] = {
      {{1, 5, 5, 2}, 5, 1},
      {{-3, -1, -2}, -1, 1},
      {{-FLT_MAX, -inf}, -FLT_MAX, -1},
      {{}, -FLT_MAX, -1},
  };
  for (const auto& c : cases) {
    // Starts from a value no case expects, so a call that forgets to write the index is caught.
    int32_t index = 7;
    EXPECT_EQ(kesto_find_max(make_vector(c.a.data(), static_cast<int32_t>(c.a.size())), &index),
              c.value);
    EXPECT_EQ(index, c.index);
  }
}

// The default weight of 3 rows and 2 columns suits kernel 3, one input channel and two output
// channels. There is no bias; tests that need one append it.
OpModel conv_with(std::vector<AttrSpec> attrs, std::vector<int32_t> w_dims = {3, 2},
                  uint8_t w_type = 1) {
  int n = 1;
  for (int32_t d : w_dims) n *= d;
  OpInput w = OpInput::Const("w", w_dims, std::vector<float>(n, 0.5f));
  if (w_type == 3) {
    // INT8 values, then one scale per output column.
    w.bytes.assign(n, 1);
    const auto s = float_bytes(std::vector<float>(w_dims[1], 0.5f));
    // For the default shape this makes 6 value bytes followed by 2 floats, 14 bytes in all. The
    // scales must come after the values.
    w.bytes.insert(w.bytes.end(), s.begin(), s.end());
    w.data_type = 3;
  }
  OpModel m{"conv1d", {OpInput::Fed("x"), w}};
  m.attrs = std::move(attrs);
  return m;
}

TEST(Conv1dOpsTest, RefusedModelsAndInputs) {
  using A = AttrSpec;
  // The smallest attribute list that loads. Most convolution rows below change one thing from it,
  // so that the named check is the one that fails.
  const std::vector<A> k3 = {A::Int("kernel", 3), A::Int("stride", 1)};
  // Appends without replacing, so it suits only attributes absent from k3. Rows that need another
  // kernel or stride, or lack one, spell out their whole list.
  auto plus = [&](std::vector<A> more) {
    std::vector<A> a = k3;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  OpModel biased = conv_with(k3);
  // Three biases against the weight's two output columns.
  biased.inputs.push_back(OpInput::Const("b", {3}, {1, 1, 1}));
  OpModel stream_b = stream_model(3, 1, 2, std::vector<float>(6, 0.5f), {1, 1});
  stream_b.inputs[2] = OpInput::Const("b", {3}, {1, 1, 1});
  OpModel pool = {"pool1d", {OpInput::Fed("x")}, {A::Int("kernel", 3), A::Int("stride", 1)}};
  auto pool_with = [&](std::vector<A> a) {
    OpModel p = pool;
    p.attrs = std::move(a);
    return p;
  };
  OpModel stream = stream_model(3, 1, 2, std::vector<float>(6, 0.5f), {1, 1});
  auto stream_with = [&](std::vector<A> a) {
    OpModel s = stream;
    s.attrs = std::move(a);
    return s;
  };
  // x_dims stays empty where the check needs no input, and gives the shape of x where it does. For
  // example, "valid" with kernel 3 over 2 rows leaves 2 - 3 + 1 = 0 output rows, and reflection
  // over a single row fails because the pad of 1 is not below T.
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {conv_with(plus({A::Int("group_num", 0)})), {}, "_group_num > 0"},
      {conv_with(plus({A::Int("group_num", 2)}), {3, 2}, 3),
       {},
       "_inputs[1]->_dtype == KestoDataType::FLOAT32"},
      {conv_with({A::Int("stride", 1)}), {}, "_kernel > 0"},
      {conv_with({A::Int("kernel", 3)}), {}, "_stride > 0"},
      {conv_with(plus({A::Str("padding", "full")})),
       {},
       "_padding == \"same\" || _padding == \"valid\" || _padding == \"explicit\""},
      {conv_with(plus({A::Str("padding", "explicit"), A::Int("padding_top", -1)})),
       {},
       "_pad_top >= 0"},
      {conv_with(plus({A::Str("padding", "explicit"), A::Int("padding_bottom", -2)})),
       {},
       "_pad_bottom >= 0"},
      {conv_with(plus({A::Int("dilation", 0)})), {}, "_dilation >= 1"},
      {conv_with(plus({A::Str("padding_mode", "edge")})),
       {},
       "_padding_mode == \"zero\" || _padding_mode == \"reflection\""},
      {biased, {}, "b->size() == w->raw_width()"},
      {conv_with(plus({A::Str("padding", "valid")})), {2, 1}, "y_height > 0"},
      // An explicit window longer than the padded rows has no output row.
      {conv_with({A::Int("kernel", 3), A::Int("stride", 2), A::Str("padding", "explicit")}),
       {1, 1},
       "y_height > 0"},
      {conv_with(k3), {4, 2}, "x->size(1) * _kernel == w->raw_height() * _group_num"},
      {conv_with(plus({A::Str("padding_mode", "reflection")})),
       {1, 1},
       "_pad_top < T && _pad_bottom < T"},
      {conv_with(plus({A::Int("group_num", 3)}), {3, 2}),
       {4, 3},
       "w->raw_width() % _group_num == 0"},
      {stream_with({A::Int("kernel", 1), A::Int("stride", 1)}), {}, "_kernel > 1"},
      {stream_with({A::Int("kernel", 3), A::Int("stride", 2)}), {}, "_stride == 1"},
      {stream_with({A::Int("kernel", 3), A::Int("stride", 1), A::Str("padding", "valid")}),
       {},
       "_padding == \"same\""},
      {stream_b, {}, "b->size() == w->size(1)"},
      {stream, {4, 2}, "x->size(1) * _kernel == w->size(1)"},
      {pool_with({A::Int("stride", 1)}), {}, "_pool_size > 0"},
      {pool_with({A::Int("kernel", 2)}), {}, "_stride > 0"},
      {pool_with({A::Int("kernel", 2), A::Int("stride", 1), A::Str("padding", "explicit")}),
       {},
       "_padding == \"same\" || _padding == \"valid\""},
      {pool_with({A::Int("kernel", 4), A::Int("stride", 1), A::Str("padding", "valid")}),
       {2, 3},
       "s[0] > 0"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);

  // The first stream call needs K rows once the top pad is counted.
  {
    ReportCapture log;
    OpGraph g(stream);
    // Kernel 3 pads one row on top, so a single row makes 2 padded rows, one short of a window: 2
    // - 3 + 1 = 0.
    EXPECT_FALSE(g.run({{{0.5f}, {1, 1}}}, KestoStreamPos::START));
    EXPECT_TRUE(log.contains("y_height > 0 was not true."));
  }
  // An unknown pooling kind fails the load without a report.
  ReportCapture log;
  OpGraph g(pool_with({A::Int("kernel", 2), A::Int("stride", 1), A::Str("pooling", "min")}));
  EXPECT_EQ(g.graph, nullptr);
  EXPECT_FALSE(log.contains("pool1d"));
}

// group 1 takes an INT8 weight.
TEST(Conv1dOpsTest, Int8WeightWithOneGroup) {
  OpGraph g(conv_with({AttrSpec::Int("kernel", 3), AttrSpec::Int("stride", 1)}, {3, 2}, 3));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{{1, 1, 1, 1}, {4, 1}}}));
  // Every weight is 1 × 0.5: interior rows sum three taps, border rows two.
  const auto y = g.y();
  // Four rows of two output channels, each value standing twice because both columns hold equal
  // weights.
  const std::vector<float> want = {1, 1, 1.5, 1.5, 1.5, 1.5, 1, 1};
  ASSERT_EQ(y.size(), want.size());
  // Looser than the float comparisons, yet far below the 0.5 that one lost or extra tap would
  // change.
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], want[i], 0.02) << i;
}

}  // namespace
