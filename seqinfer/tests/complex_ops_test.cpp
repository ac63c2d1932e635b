// The complex-valued layers and the direction-of-arrival features in
// one-operator models: references of every path (float and 8-bit weights,
// "dsp_mock", direct and GEMM convolutions, two and three microphones),
// the roundings the Parts fix, the refusals, and a two-microphone model
// streamed through the function interface with its direction set.
#include "seqinfer/mobile/operators/complex_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

constexpr uint8_t kComplex = 11;

OpInput fed_complex(std::string name) { return OpInput{std::move(name), {1}, {}, kComplex}; }
OpInput complex_const(std::string name, std::vector<int32_t> dims, const std::vector<float>& v) {
  return OpInput{std::move(name), std::move(dims), float_bytes(v), kComplex};
}

TEST(ComplexAbsOpTest, MagnitudesWithTheRealOffset) {
  const auto c = layer_case("complex_abs", "with_zero");
  OpModel m{"complex_abs", {fed_complex("x")}};
  m.activation = 2;  // relu: magnitudes are never below 0
  OpGraph g(m);
  ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}}));
  EXPECT_EQ(g.dims(), c.ints("x_dims"));
  expect_all_near(g.y(), c.a.at("y"), "abs");
  EXPECT_FLOAT_EQ(g.y()[0], 1e-6f);  // a complex zero
}

OpModel full_model(const NamedCase& c) {
  const int32_t n = c.i("n"), out = c.i("out");
  OpModel m{"complex_full", {fed_complex("x"), complex_const("w", {n, out}, c.f("w"))}};
  if (!c.a.at("bias").empty()) m.inputs.push_back(complex_const("b", {1, out}, c.f("bias")));
  if (c.i("dsp_mock")) m.attrs.push_back(AttrSpec::Int("dsp_mock", 1));
  m.output_type = kComplex;
  return m;
}

// Rank 2, rank 4 by its last dimension or by its last three, a bias of
// shape [1, out], and "dsp_mock", which also rewrites the input in place.
TEST(ComplexFullOpTest, FloatAndDspMockMatchTheReference) {
  for (const auto& c : layer_cases("complex_full")) {
    ReportCapture log;
    OpGraph g(full_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.floats(), c.a.at("y"), c.name);
    const auto& x = g.input(0);
    const std::vector<float> after(x.data<const float>(), x.data<const float>() + 2 * x.size());
    expect_all_near(after, c.a.at("x_after"), c.name + " input");
  }
}

// A weight of higher rank is the matrix of its first two extents: [n, out, 1]
// gives the products of [n, out], also with "dsp_mock".
TEST(ComplexFullOpTest, AWeightOfRankThreeIsItsLeadingMatrix) {
  for (const auto& c : layer_cases("complex_full")) {
    ReportCapture log;
    OpModel m = full_model(c);
    m.inputs[1] = complex_const("w", {c.i("n"), c.i("out"), 1}, c.f("w"));
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.floats(), c.a.at("y"), c.name);
  }
  // A further extent of 0 leaves no value behind the matrix it names.
  const auto c = layer_case("complex_full", "rank_2");
  OpModel empty = full_model(c);
  empty.inputs[1] = complex_const("w", {c.i("n"), c.i("out"), 0}, {});
  expect_fed_refused(empty, {}, "holds_leading_matrix(_w)");
}

// The file format declares no 8-bit complex kind: the weight is loaded as
// COMPLEX64 of the same shape and re-declared in memory, as an engine that
// builds its tensors itself would hand it over. `bytes` holds [in, out]
// pairs of int8 (real, imaginary), then a float scale per column.
struct Int8Complex {
  Int8Complex(int32_t in, int32_t out, const std::vector<uint8_t>& bytes,
              std::vector<AttrSpec> attrs = {}) {
    OpModel m{"complex_full",
              {fed_complex("x"), complex_const("w", {in, out}, std::vector<float>(2 * in * out))},
              std::move(attrs)};
    m.output_type = kComplex;
    Loaded l = load_both(m.build());
    EXPECT_EQ(l.memory_rc, 0);
    model = std::move(l.from_memory);
    auto& config = *model->tensors[1];
    config.type = zur_eredi::mobile::KestoDataType::COMPLEX_INT8;
    auto& t = *config.tensor;
    t._dtype = config.type;
    t._buffer = std::make_shared<zur_eredi::mobile::Buffer>(bytes.size());
    std::memcpy(t.ptr(), bytes.data(), bytes.size());
    graph = make_graph(*model);
  }
  std::vector<float> run(const std::vector<float>& x, int32_t rows, int32_t cols) {
    if (!run_with(graph.get(), "x", x, {rows, cols})) return {};
    const auto& y = *graph->_tensors[2];
    return std::vector<float>(y.data<const float>(), y.data<const float>() + 2 * y.size());
  }
  ModelPtr model;
  std::unique_ptr<zur_eredi::mobile::Graph> graph;
};

std::vector<uint8_t> int8_bytes(const std::vector<float>& pairs, const std::vector<float>& scales) {
  std::vector<uint8_t> bytes;
  for (float v : pairs) bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(v)));
  const auto s = float_bytes(scales);
  bytes.insert(bytes.end(), s.begin(), s.end());
  return bytes;
}

TEST(ComplexFullOpTest, EightBitWeightsMatchTheReference) {
  const auto c = layer_case("complex_full_int8", "column_scales");
  ReportCapture log;
  Int8Complex g(c.i("n"), c.i("out"), int8_bytes(c.f("wq"), c.f("wscale")));
  ASSERT_NE(g.graph, nullptr) << log.all();
  expect_all_near(g.run(c.f("x"), c.i("M"), c.i("n")), c.a.at("y"), "int8");
}

// A part at exactly half a level goes to the level of larger magnitude:
// with the row's largest part 127, a part of 2.5 is level 3 and −2.5 is −3.
TEST(ComplexFullOpTest, InputLevelsRoundHalfAwayFromZero) {
  // Down one column: (1, 0), (0, 1), (0, 0), scale 1.
  Int8Complex g(3, 1, int8_bytes({1, 0, 0, 1, 0, 0}, {1.0f}));
  ASSERT_NE(g.graph, nullptr);
  // 3·(1 + 0i) + (−3)·(0 + 1i) = 3 − 3i.
  EXPECT_EQ(g.run({2.5f, 0, -2.5f, 0, 127, 0}, 1, 3), (std::vector<float>{3, -3}));
}

// An 8-bit product returns to float either times the row factor and then
// the column scale, or times the product of the two formed first; the
// filter-bank projection takes the latter. One row (m, 0) quantises to
// level 127 with factor 1 / (127 / m); a weight of level 1 with scale s
// gives 127 · factor · s in the order asked for. The cases include some
// where the two orders round apart.
TEST(ComplexFullOpTest, EightBitSumsReturnToFloatInTheOrderAsked) {
  using zur_eredi::mobile::Buffer;
  using zur_eredi::mobile::complex64;
  using zur_eredi::mobile::Int8Rescale;
  using zur_eredi::mobile::KestoDataType;
  using zur_eredi::mobile::Shape;
  using zur_eredi::mobile::Tensor;
  int apart = 0;
  for (float m : {0.3f, 1.7f, 3.1f, 5.9f, 11.3f})
    for (float scale : {0.013f, 0.0071f, 0.37f, 1.9f}) {
      // Planar, transposed: real plane [1, 1], imaginary plane, then the scale.
      std::vector<uint8_t> bytes = {1, 0};
      const auto sb = float_bytes({scale});
      bytes.insert(bytes.end(), sb.begin(), sb.end());
      auto buffer = std::make_shared<Buffer>(bytes.size());
      std::memcpy(buffer->ptr(), bytes.data(), bytes.size());
      Tensor w(buffer, Shape{1, 1}, KestoDataType::COMPLEX_INT8);
      w._is_transpose = true;
      const float factor = 1.0f / (127.0f / m);
      const float by_row = 127.0f * factor * scale, joint = 127.0f * (factor * scale);
      apart += by_row != joint;
      const complex64 x(m, 0.0f);
      for (const auto& [order, want] : {std::pair{Int8Rescale::row_then_column, by_row},
                                        std::pair{Int8Rescale::joint, joint}}) {
        Buffer ws;
        complex64 y;
        ASSERT_TRUE(zur_eredi::mobile::kesto_complex_product(&ws, &x, 1, 1, &w, &y, order));
        EXPECT_EQ(y.real(), want) << m << " " << scale;
        EXPECT_EQ(y.imag(), 0.0f);
      }
    }
  EXPECT_GT(apart, 0);
}

TEST(ComplexFullOpTest, EightBitWeightsRefused) {
  for (const auto& [bytes, attrs, report] :
       {std::tuple{std::vector<uint8_t>(40 + 16, 1),
                   std::vector<AttrSpec>{AttrSpec::Int("dsp_mock", 1)},
                   "w->data_type() == KestoDataType::COMPLEX64 was not true."},
        std::tuple{std::vector<uint8_t>(40, 1), std::vector<AttrSpec>{},
                   "_w->_buffer->size() >= need was not true."}}) {
    ReportCapture log;
    Int8Complex g(5, 4, bytes, attrs);
    EXPECT_EQ(g.graph, nullptr) << report;
    EXPECT_TRUE(log.reported(report)) << log.all();
  }
}

// An empty weight declaring two billion columns sets up at once: there is
// nothing to round.
TEST(ComplexFullOpTest, DspMockOnAnEmptyWeightRoundsNothing) {
  ModelWriter w;
  w.add_inline_buffer(float_bytes({0, 0}));
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1}, kComplex, 1);
  const int wt = w.add_tensor("w", {0, 2000000000}, kComplex, 0);
  const int y = w.add_tensor("y", {1}, kComplex, 2);
  w.add_operator("op", "complex_full", {x, wt}, {y}, 0, {AttrSpec::Int("dsp_mock", 1)});
  w.set_inputs({x});
  w.set_outputs({y});
  Loaded l = load_both(w.build());
  ASSERT_EQ(l.memory_rc, 0);
  EXPECT_NE(make_graph(*l.from_memory), nullptr);
}

// "dsp_mock" truncates toward zero: 0.99999 of the row's largest part is
// 32766/32767 of it, and a row of zeros stays zero.
TEST(ComplexFullOpTest, DspMockTruncatesAndKeepsZeroRows) {
  OpModel m{"complex_full",
            {fed_complex("x"), complex_const("w", {2, 1}, {1, 0, 0, 0})},
            {AttrSpec::Int("dsp_mock", 1)}};
  m.output_type = kComplex;
  OpGraph g(m);
  ASSERT_TRUE(g.run({{{0.99999f, 0, 1, 0, 0, 0, 0, 0}, {2, 2}}}));
  const auto y = g.floats();
  EXPECT_NEAR(y[0], 32766.0 / 32767.0, 2e-7);
  EXPECT_EQ(y[2], 0.0f);
  EXPECT_EQ(y[3], 0.0f);
}

TEST(ComplexFullOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("complex_full", "rank_2");  // x (3, 5), w (5, 4)
  OpModel with_act = full_model(c);
  with_act.activation = 1;
  OpModel one = full_model(c);
  one.inputs.resize(1);
  OpModel short_bias = full_model(c);
  short_bias.inputs[2] = complex_const("b", {3}, std::vector<float>(6, 0));
  OpModel float_weight = full_model(c);
  float_weight.inputs[1] = OpInput::Const("w", {5, 4}, std::vector<float>(20, 0));
  OpModel float_out = full_model(c);
  float_out.output_type = 1;
  const std::vector<float> v(60, 0.5f);
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {with_act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {one, {}, "input_num == 3u || input_num == 2u"},
      {float_weight,
       {},
       "_w->data_type() == KestoDataType::COMPLEX64 || _w->data_type() == "
       "KestoDataType::COMPLEX_INT8"},
      {full_model(c), {{v, {3, 5, 2}}}, "x->ndim() == 2 || x->ndim() == 4"},
      {full_model(c), {{v, {5, 6}}}, "x->size(1) == in_dim"},
      {full_model(c),
       {{std::vector<float>(2 * 210, 0), {2, 3, 5, 7}}},
       "x->size(1) * x->size(2) * x->size(3) == in_dim"},
      {float_out, {{v, {3, 5}}}, "y->data_type() == KestoDataType::COMPLEX64"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  expect_fed_refused_exactly(short_bias, {}, "bias.size() == w->raw_width() was not true.");
  // The model's own bias check reports before the weight's kind is looked at.
  OpModel short_bias_float_weight = float_weight;
  short_bias_float_weight.inputs[2] = complex_const("b", {3}, std::vector<float>(6, 0));
  expect_fed_refused_exactly(short_bias_float_weight, {},
                             "bias.size() == w->raw_width() was not true.");
  // x (2, 3, 4, 5) has 24 rows with in_dim 5, and 2 rows with in_dim 60.
  for (const auto& [in_dim, rows] : {std::pair{5, 24}, std::pair{60, 2}}) {
    OpModel m{
        "complex_full",
        {fed_complex("x"), complex_const("w", {in_dim, 1}, std::vector<float>(2 * in_dim, 0))}};
    m.output_type = kComplex;
    OpGraph g(m);
    ASSERT_TRUE(g.run({{std::vector<float>(240, 1), {2, 3, 4, 5}}})) << in_dim;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{rows, 1})) << in_dim;
  }
  // x an earlier layer declares, never set: 641 * 6700417 = 2^32 + 1 rows of
  // 5, which int32 would wrap to one output row.
  OpModel declared = full_model(c);
  declared.inputs[0] = OpInput::Unset("x", {641, 6700417, 1, 5});
  declared.inputs[0].data_type = kComplex;
  expect_unfed_run_refused(declared, "rows <= INT32_MAX was not true.");
  // A row of 65536 x 65536 x 7 values, a product past int32, is not in_dim.
  declared.inputs[0] = OpInput::Unset("x", {1, 65536, 65536, 7});
  declared.inputs[0].data_type = kComplex;
  expect_unfed_run_refused(declared, "x->size(1) * x->size(2) * x->size(3) == in_dim was not true.");
}

OpModel linear_model(const NamedCase& c, std::vector<AttrSpec> attrs) {
  OpModel m{"complex_linear",
            {fed_complex("x"), complex_const("w", c.ints("w_dims"), c.f("w"))},
            std::move(attrs)};
  m.output_type = kComplex;
  return m;
}

TEST(ComplexLinearOpTest, FixedBeamsAndRefusals) {
  const auto c = layer_case("complex_linear", "fix_beam");
  const std::vector<AttrSpec> beam = {AttrSpec::Str("op_type", "fix_beam"),
                                      AttrSpec::Int("channel", 2)};
  OpGraph g(linear_model(c, beam));
  ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}}));
  EXPECT_EQ(g.dims(), c.ints("x_dims"));
  expect_all_near(g.floats(), c.a.at("y"), "fix_beam");
  // Inputs of three dimensions are read by their 2-D views: the same frames
  // and beams.
  {
    const auto xd = c.ints("x_dims"), wd = c.ints("w_dims");
    OpModel m3 = linear_model(c, beam);
    m3.inputs[1] = complex_const("w", {1, wd[0], wd[1]}, c.f("w"));
    ReportCapture log;
    OpGraph g3(m3);
    ASSERT_NE(g3.graph, nullptr) << log.all();
    const std::vector<int32_t> x3 = {xd[0] / 2, 2, xd[1]};
    ASSERT_TRUE(g3.run({{c.f("x"), x3}})) << log.all();
    EXPECT_EQ(g3.dims(), x3);
    expect_all_near(g3.floats(), c.a.at("y"), "fix_beam in three dimensions");
  }
  OpModel three_rows = linear_model(c, beam);
  three_rows.inputs[1] = complex_const("w", {3, 6}, std::vector<float>(36, 0));
  OpModel narrow = linear_model(c, beam);
  narrow.inputs[1] = complex_const("w", {2, 3}, std::vector<float>(12, 0));
  OpModel float_x = linear_model(c, beam);
  float_x.inputs[0] = OpInput::Fed("x");
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {linear_model(c, {}), {}, "op_type == \"fix_beam\""},
      {linear_model(c, {AttrSpec::Str("op_type", "fix_beam")}), {}, "_channel == 2"},
      {float_x, {}, "t->data_type() == KestoDataType::COMPLEX64"},
      {linear_model(c, beam),
       {{std::vector<float>(40, 0), {5, 4}}},
       "input.size(0) % _channel == 0"},
      {three_rows, {{c.f("x"), c.ints("x_dims")}}, "weight.size(0) == _channel"},
      {narrow, {{c.f("x"), c.ints("x_dims")}}, "weight.size(1) >= input.size(1)"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
}

OpModel image_conv_model(const NamedCase& c) {
  const int32_t K = c.i("K");
  const int32_t Kg = c.i("C") / c.i("G") * c.i("kh") * c.i("kw");
  OpModel m{"complex_image_conv", {fed_complex("x"), complex_const("w", {K, Kg}, c.f("w"))}};
  if (!c.a.at("b").empty()) m.inputs.push_back(complex_const("b", {1, K}, c.f("b")));
  m.attrs = {
      AttrSpec::Int("group_num", c.i("G")),        AttrSpec::Int("output_maps", K),
      AttrSpec::Int("filter_height", c.i("kh")),   AttrSpec::Int("filter_width", c.i("kw")),
      AttrSpec::Int("padding_height", c.i("ph")),  AttrSpec::Int("padding_width", c.i("pw")),
      AttrSpec::Int("stride_height", c.i("sh")),   AttrSpec::Int("stride_width", c.i("sw")),
      AttrSpec::Int("dilation_height", c.i("dh")), AttrSpec::Int("dilation_width", c.i("dw")),
      AttrSpec::Int("dsp_mock", c.i("dsp_mock")),  AttrSpec::Int("try_fast", c.i("try_fast"))};
  m.output_type = kComplex;
  return m;
}

// The direct 3×3 path and the same layer through the GEMM path, padding of
// 2 rows on the direct path, 1×1 kernels by transposition and with
// dilation 2, groups with strides, taps past the image (out_h 1) and
// "dsp_mock".
TEST(ComplexImageConvOpTest, BothPathsMatchTheReference) {
  for (const auto& c : layer_cases("complex_image_conv")) {
    ReportCapture log;
    OpGraph g(image_conv_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    const std::vector<int32_t> x_dims = {c.i("N"), c.i("C"), c.i("H"), c.i("W")};
    ASSERT_TRUE(g.run({{c.f("x"), x_dims}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.floats(), c.a.at("y"), c.name);
  }
}

// A weight of higher rank is the matrix of its first two extents, on both
// paths.
TEST(ComplexImageConvOpTest, AWeightOfRankThreeIsItsLeadingMatrix) {
  for (const auto& c : layer_cases("complex_image_conv")) {
    ReportCapture log;
    OpModel m = image_conv_model(c);
    const int32_t Kg = c.i("C") / c.i("G") * c.i("kh") * c.i("kw");
    m.inputs[1] = complex_const("w", {c.i("K"), Kg, 1}, c.f("w"));
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    const std::vector<int32_t> x_dims = {c.i("N"), c.i("C"), c.i("H"), c.i("W")};
    ASSERT_TRUE(g.run({{c.f("x"), x_dims}})) << c.name << log.all();
    expect_all_near(g.floats(), c.a.at("y"), c.name);
  }
}

TEST(ComplexImageConvOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("complex_image_conv", "direct");  // C 2, K 3, 3×3
  OpModel one = image_conv_model(c);
  one.inputs.resize(1);
  OpModel float_w = image_conv_model(c);
  float_w.inputs[1] = OpInput::Const("w", {3, 18}, std::vector<float>(54, 0));
  OpModel with_act = image_conv_model(c);
  with_act.activation = 2;
  OpModel long_bias = image_conv_model(c);
  long_bias.inputs[2] = complex_const("b", {4}, std::vector<float>(8, 0));
  OpModel four_maps = image_conv_model(c);
  four_maps.attrs[1] = AttrSpec::Int("output_maps", 4);
  OpModel groups = image_conv_model(c);
  groups.attrs[0] = AttrSpec::Int("group_num", 2);
  OpModel no_maps = image_conv_model(c);
  no_maps.attrs[1] = AttrSpec::Int("output_maps", 0);
  OpModel gemm = image_conv_model(c);
  gemm.attrs.back() = AttrSpec::Int("try_fast", 0);
  const auto x = [](int32_t c_, int32_t h) {
    return Fed{std::vector<float>(2 * c_ * h * 5, 0.5f), {1, c_, h, 5}};
  };
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {one, {}, "input_num == 2u || input_num == 3u"},
      {with_act, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {no_maps, {}, "_kernel_num > 0"},
      {groups, {}, "_kernel_num % _group_num == 0"},
      {four_maps, {}, "w_height == _kernel_num"},
      {image_conv_model(c), {{std::vector<float>(2 * 40, 0), {2, 4, 5}}}, "x->ndim() == 4"},
      {gemm, {x(3, 4)}, "int64_t{C} * _kernel_h * _kernel_w == Kg * _group_num"},
      {image_conv_model(c),
       {{std::vector<float>(16, 0.5f), {1, 2, 2, 2}}},
       "image_conv width too small in_w:2, out_w:0"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  expect_fed_refused_exactly(float_w, {},
                             "w->data_type() == KestoDataType::COMPLEX64 was not true.");
  expect_fed_refused_exactly(long_bias, {}, "bias.size() == _kernel_num was not true.");
  // The model's own checks come before the weight's rank and the bias's kind.
  OpModel three_dim_w = four_maps;
  three_dim_w.inputs[1] = complex_const("w", {3, 18, 1}, std::vector<float>(108, 0));
  expect_fed_refused_exactly(three_dim_w, {}, "w_height == _kernel_num was not true.");
  OpModel float_long_bias = long_bias;
  float_long_bias.inputs[2] = OpInput::Const("b", {4}, std::vector<float>(4, 0));
  expect_fed_refused_exactly(float_long_bias, {}, "bias.size() == _kernel_num was not true.");
  // H 2 with kernel 3 and no padding: (2 − 2 − 1) / 1 = −1.
  OpModel unpadded = image_conv_model(c);
  unpadded.attrs[4] = AttrSpec::Int("padding_height", 0);
  expect_fed_refused(unpadded, {x(2, 2)}, "image_conv height too small in_h:2, out_h:0");
}

OpModel doa_model(const NamedCase& c) {
  OpModel m{"add_doa_feat",
            {fed_complex("x"), OpInput::Fed("doa")},
            {AttrSpec::Int("channel", c.i("channel")),
             AttrSpec::Float("array_dist", static_cast<float>(c.d("array_dist"))),
             AttrSpec::Float("angle_constraint", static_cast<float>(c.d("angle_constraint"))),
             AttrSpec::Floats("zone_begin", c.f("zone_begin")),
             AttrSpec::Floats("zone_end", c.f("zone_end"))}};
  return m;
}

// Two microphones (with and without spacing, zones and the 0/1 mask) and
// three, where the pair angles wrap by one turn.
TEST(AddDoaFeatOpTest, MatchesTheReference) {
  for (const auto& c : layer_cases("add_doa_feat")) {
    ReportCapture log;
    OpGraph g(doa_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}, {c.f("doa"), {1, 1}}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    const auto y = g.y();
    ASSERT_EQ(y.size(), c.a.at("y").size());
    for (size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], c.a.at("y")[k], 2e-5) << c.name << k;
  }
}

// Each zone [begin, end) snaps a direction inside it to its centre, in list
// order, so a later zone sees the snapped value. With no spacing the
// feature is cos(φ0 − φ1) whatever the direction, so the direction shows
// through a spaced pair's bin 1: cos(K·cos(πA) − 0).
TEST(AddDoaFeatOpTest, ZonesSnapTheDirection) {
  const struct {
    std::vector<float> begin, end;
    float doa, snapped;
  } cases[] = {
      {{0.2f, 0.4f}, {0.4f, 0.6f}, 0.3f, 0.3f},    {{0.2f, 0.4f}, {0.4f, 0.6f}, 0.45f, 0.5f},
      {{0.2f, 0.4f}, {0.4f, 0.6f}, 0.4f, 0.5f},    {{0.2f, 0.4f}, {0.4f, 0.6f}, 0.6f, 0.6f},
      {{0.0f, 0.45f}, {1.0f, 0.65f}, 0.1f, 0.55f},
  };
  const float kPi = 3.1415925f;
  for (const auto& k : cases) {
    OpModel m{"add_doa_feat",
              {fed_complex("x"), OpInput::Fed("doa")},
              {AttrSpec::Float("array_dist", 0.01f), AttrSpec::Floats("zone_begin", k.begin),
               AttrSpec::Floats("zone_end", k.end)}};
    OpGraph g(m);
    // Both microphones at phase 0 in both bins.
    ASSERT_TRUE(g.run({{{1, 0, 1, 0, 1, 0, 1, 0}, {2, 2}}, {{k.doa}, {1, 1}}}));
    const float slope = (50265.48f / 1.0f) * 0.01f / 340.0f;
    EXPECT_NEAR(g.y()[1], std::cos(slope * std::cos(k.snapped * kPi)), 1e-5) << k.doa;
  }
}

TEST(AddDoaFeatOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("add_doa_feat", "two_mics");  // x (6, 5)
  OpModel four = doa_model(c);
  four.attrs[0] = AttrSpec::Int("channel", 4);
  OpModel zones = doa_model(c);
  zones.attrs[3] = AttrSpec::Floats("zone_begin", {0.1f});
  OpModel float_x = doa_model(c);
  float_x.inputs[0] = OpInput::Fed("x");
  OpModel one = doa_model(c);
  one.inputs.pop_back();
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {one, {}, "_inputs.size() == 2u"},
      {zones, {}, "_zone_begin.size() == _zone_end.size()"},
      {four, {}, "_channel == 2 || _channel == 3"},
      // Floats have no room for the complex values read.
      {float_x, {}, "kesto_sizeof(_inputs[0]->data_type()) >= sizeof(float) * 2"},
      {doa_model(c),
       {{std::vector<float>(50, 0), {5, 5}}, {{0.5f}, {1, 1}}},
       "x->size(0) % _channel == 0"},
      {doa_model(c), {{c.f("x"), c.ints("x_dims")}, {{0.5f, 0.5f}, {2, 1}}}, "batch == 1"},
      {doa_model(c),
       {{std::vector<float>(4, 1), {2, 1}}, {{0.5f}, {1, 1}}},
       "F > 1 || _array_dist == 0"},
  };
  for (const auto& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  // With no spacing a single bin is well defined: cos(φ1 − φ0).
  OpModel flat = doa_model(c);
  flat.attrs[1] = AttrSpec::Float("array_dist", 0);
  OpGraph g(flat);
  ASSERT_TRUE(g.run({{{0, 1, 1, 0}, {2, 1}}, {{0.5f}, {1, 1}}}));
  EXPECT_NEAR(g.y()[0], 0.0f, 1e-6);  // phases π/2 and 0
}

TEST(ApplyDoaFeatOpTest, ScalesChannelsAndRefuses) {
  for (const auto& c : layer_cases("apply_doa_feat")) {
    const bool cplx = c.i("complex") == 1;
    OpModel m{"apply_doa_feat", {cplx ? fed_complex("x") : OpInput::Fed("x"), OpInput::Fed("d")}};
    m.output_type = cplx ? kComplex : 1;
    OpGraph g(m);
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}, {c.f("doas"), c.ints("doas_dims")}}))
        << c.name;
    expect_all_near(g.floats(), c.a.at("y"), c.name);
  }
  OpModel m{"apply_doa_feat", {OpInput::Fed("x"), OpInput::Fed("d")}};
  const std::vector<float> x(120, 1);
  struct Case {
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {{{x, {2, 3, 4, 5}}, {std::vector<float>(32, 1), {8, 4}}}, "channel 3, doa size[1] 4"},
      {{{x, {2, 3, 4, 5}}, {std::vector<float>(21, 1), {7, 3}}}, "batch 2 height 4, doa size[0] 7"},
      {{{x, {6, 4, 5}}, {std::vector<float>(24, 1), {8, 3}}}, "x->ndim() == 4"},
      {{{x, {2, 3, 4, 5}}, {std::vector<float>(24, 1), {8, 3, 1}}},
       "doas->ndim() == 2 && doas->data_type() == KestoDataType::FLOAT32"},
  };
  for (const auto& k : cases) expect_fed_refused(m, k.fed, k.report);
}

// Two microphones, the direction set through the interface and fed by it
// as the model's second input on every streamed call: x [2·frames, F]
// complex -> add_doa_feat -> the feature.
TEST(AddDoaFeatOpTest, StreamsThroughTheInterfaceWithItsDirection) {
  const auto c = layer_case("add_doa_feat", "two_mics");
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {2, 5}, kComplex, 0);
  const int doa = w.add_tensor("doa", {1, 1}, 1, 1);
  const int y = w.add_tensor("y", {1, 5}, 1, 2);
  w.add_operator("doa", "add_doa_feat", {x, doa}, {y}, 0,
                 {AttrSpec::Float("array_dist", static_cast<float>(c.d("array_dist")))});
  w.set_inputs({x, doa});
  w.set_outputs({y});
  KestoInstance in(w.build());
  ASSERT_NE(in.handle, nullptr);
  using namespace zur_eredi;
  const auto frames = c.f("x");  // three frames of two microphones, 5 bins
  std::vector<float> row(5);
  {
    ReportCapture log;
    EXPECT_EQ(kesto_inference_stream_simple(in.handle, 0, frames.data(), 2, 5, row.data()),
              KESTO_FAILURE);
    EXPECT_TRUE(log.contains("doa info not set")) << log.all();
    EXPECT_EQ(kesto_asr_set_doa(nullptr, 0.3f), KESTO_FAILURE);
    EXPECT_TRUE(log.contains("handle is nullptr"));
  }
  ASSERT_EQ(kesto_asr_set_doa(in.handle, static_cast<float>(c.d("doa"))), KESTO_SUCCESS);
  const auto& want = c.a.at("y");
  // One frame a call, START, MIDDLE, END: each call gives that frame's row.
  for (int t = 0; t < 3; ++t) {
    ASSERT_EQ(kesto_inference_stream_simple(in.handle, t, frames.data() + t * 20, 2, 5, row.data()),
              KESTO_SUCCESS)
        << t;
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(row[k], want[t * 5 + k], 2e-5) << t << "," << k;
  }
}

}  // namespace
}  // namespace seqinfer_test
