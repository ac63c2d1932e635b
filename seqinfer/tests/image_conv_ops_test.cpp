// Image convolution and transposed convolution in one-operator models: the
// references of every run path (float and 8-bit weights, groups, dilation,
// strides, windows past the padding), the path each shape takes, output
// sizes and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/mobile/operators/image_ops.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::image_conv_path;

// K rows of int8 values, then K float scales: one per kernel.
OpInput int8_rows(const std::string& name, int32_t rows, int32_t cols, const std::vector<float>& q,
                  const std::vector<float>& scales) {
  std::vector<uint8_t> bytes;
  // The cast goes through int8_t because converting a negative float straight to uint8_t is
  // undefined. This way −1 is stored as the byte 0xFF, which reads back as −1 when taken as int8.
  for (float v : q) bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(v)));
  const auto s = float_bytes(scales);
  bytes.insert(bytes.end(), s.begin(), s.end());
  // The dimensions count the int8 values and leave out the scales, so the byte vector is longer
  // than rows · cols. Two kernels of 9 values take 18 bytes and then 8 more for their scales.
  OpInput in{name, {rows, cols}, bytes, 3, 3, 1};
  return in;
}

// Turns one reference case into a model with the image fed and the weight, and the bias where
// there is one, stored as constants. The case decides the weight's storage: int8 values with a
// scale per kernel, or plain floats.
OpModel conv_model(const NamedCase& c) {
  // P is the length of one weight row, a kernel flattened over the channels of its own group. With
  // C 4, G 2 and a 3x3 kernel it is 4 / 2 · 3 · 3 = 18. The division comes first, so a case needs
  // C to be a multiple of G.
  const int32_t K = c.i("K"), P = c.i("C") / c.i("G") * c.i("kh") * c.i("kw");
  OpModel m{"image_conv", {OpInput::Fed("x")}};
  m.inputs.push_back(c.i("int8") ? int8_rows("w", K, P, c.f("w_int8"), c.f("w_scale"))
                                 : OpInput::Const("w", {K, P}, c.f("w")));
  // An empty b in the case means no bias: the model then has two inputs instead of a third one of
  // size zero.
  if (!c.a.at("b").empty()) m.inputs.push_back(OpInput::Const("b", {K}, c.f("b")));
  m.attrs = {
      AttrSpec::Int("group_num", c.i("G")),        AttrSpec::Int("output_maps", K),
      AttrSpec::Int("filter_height", c.i("kh")),   AttrSpec::Int("filter_width", c.i("kw")),
      AttrSpec::Int("padding_height", c.i("ph")),  AttrSpec::Int("padding_width", c.i("pw")),
      AttrSpec::Int("stride_height", c.i("sh")),   AttrSpec::Int("stride_width", c.i("sw")),
      AttrSpec::Int("dilation_height", c.i("dh")), AttrSpec::Int("dilation_width", c.i("dw"))};
  // The activation is a field of the operator and not one of its attributes, so it is set apart
  // from the list above.
  m.activation = static_cast<uint8_t>(c.i("act"));
  return m;
}

// Runs each reference case through the path its shape and weight select. The path is checked
// before the first run, so it has to be settled by the time the graph is created.
TEST(ImageConvOpTest, EveryPathMatchesTheDirectSum) {
  // The order is part of the case data: a case's "path" number indexes this array, so a new path
  // goes at the end.
  const char* const paths[] = {"run_gemm", "run_gemm_pad", "run_depthwise_3x3"};
  for (const auto& c : layer_cases("image_conv")) {
    // Declared ahead of the graph, so that what is reported while the model loads can be printed
    // when the graph comes out null.
    ReportCapture log;
    OpGraph g(conv_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    EXPECT_STREQ(image_conv_path(g.graph->_operators[0].get()), paths[c.i("path")]) << c.name;
    const std::vector<int32_t> x_dims = {c.i("N"), c.i("C"), c.i("H"), c.i("W")};
    ASSERT_TRUE(g.run({{c.f("x"), x_dims}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
    // A second run over the same scratch gives the same values.
    ASSERT_TRUE(g.run({{c.f("x"), x_dims}})) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name + " again");
  }
}

// Builds a convolution of K kernels with P values each, all 0.25, for tests that look at shapes
// and reports. P is not checked against the attributes here, which lets a test ask for a weight
// that does not fit them.
OpModel plain_conv(int32_t K, int32_t P, std::vector<AttrSpec> attrs, bool bias = false,
                   int32_t bias_size = -1) {
  OpModel m{"image_conv",
            {OpInput::Fed("x"), OpInput::Const("w", {K, P}, std::vector<float>(K * P, 0.25f))}};
  if (bias) {
    // A negative bias_size stands for one bias value per kernel. The refusal table passes 3 with K
    // 4 to get a bias one value short.
    const int32_t n = bias_size < 0 ? K : bias_size;
    m.inputs.push_back(OpInput::Const("b", {n}, std::vector<float>(n, 1.0f)));
  }
  m.attrs = std::move(attrs);
  return m;
}

TEST(ImageConvOpTest, OutputSizesAndTheTooSmallImage) {
  // H 7, kernel 3, no padding, stride 2: (7 − 3) / 2 + 1 = 3 rows.
  OpGraph g(plain_conv(2, 3,
                       {AttrSpec::Int("output_maps", 2), AttrSpec::Int("filter_height", 3),
                        AttrSpec::Int("stride_height", 2)}));
  // Three values per kernel match one channel times a filter of 3 rows by 1 column, the width
  // being left out of the attributes. All 4 columns therefore stay in the output.
  ASSERT_TRUE(g.run({{std::vector<float>(7 * 4, 1.0f), {1, 1, 7, 4}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 2, 3, 4}));
  // H 2 with a kernel of 3 rows at stride 1 has no output row.
  ReportCapture log;
  // Here P is 1 · 3 · 3 = 9, so the weight agrees with the image and cannot be the cause of the
  // refusal.
  OpGraph small(plain_conv(2, 9,
                           {AttrSpec::Int("output_maps", 2), AttrSpec::Int("filter_height", 3),
                            AttrSpec::Int("filter_width", 3)}));
  // The width of 5 would still give 5 − 3 + 1 = 3 columns, so it is the height alone that fails: 2
  // − 3 + 1 = 0.
  EXPECT_FALSE(small.run({{std::vector<float>(2 * 5, 1.0f), {1, 1, 2, 5}}}));
  EXPECT_TRUE(log.contains("error of ImageConv : height of input data is too small!")) << log.all();
}

// Pairs a faulty model or image with the condition that has to be reported. An empty x_dims marks
// a model refused while loading; the other rows load and are refused when run on an image of those
// dimensions.
TEST(ImageConvOpTest, RefusedModelsAndInputs) {
  const std::vector<AttrSpec> k4 = {AttrSpec::Int("output_maps", 4)};
  OpModel one_input{"image_conv", {OpInput::Fed("x")}, k4};
  OpModel int_weight = plain_conv(4, 3, k4);
  // The 48 bytes are as many as twelve floats take, so the dimensions and storage agree and the
  // element type is what gets refused.
  int_weight.inputs[1] = OpInput{"w", {4, 3}, std::vector<uint8_t>(48, 0), 2};
  // Carries two faults, an image of another element type and no output_maps, to pin which of them
  // is reported.
  OpModel int8_image = plain_conv(4, 3, {});
  int8_image.inputs[0].data_type = 3;
  // The products read the weight's 4 kernels of 3 values at its view's row
  // stride: a view of rows of 1 value does not hold them.
  OpModel three_dim_weight = plain_conv(4, 3, k4);
  three_dim_weight.inputs[1] = OpInput::Const("w", {4, 3, 1}, std::vector<float>(12, 0.25f));
  // Adds a bias of 3 values for 4 kernels to the weight with the unsuitable view. The table
  // expects the bias report, which fixes that check ahead of the one on the weight's view.
  OpModel short_bias_3d = three_dim_weight;
  short_bias_3d.inputs.push_back(OpInput::Const("b", {3}, std::vector<float>(3, 1.0f)));
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {one_input, {}, "input_num == 2u || input_num == 3u"},
      {int_weight,
       {},
       "w->data_type() == KestoDataType::FLOAT32 || w->data_type() == KestoDataType::INT8"},
      {plain_conv(4, 3, {}), {}, "_kernel_num > 0"},
      {plain_conv(6, 3, {AttrSpec::Int("output_maps", 6), AttrSpec::Int("group_num", 4)}),
       {},
       "_kernel_num % _group_num == 0"},
      {plain_conv(4, 3, {AttrSpec::Int("output_maps", 4), AttrSpec::Int("group_num", 0)}),
       {},
       "_group_num > 0"},
      {plain_conv(4, 3, {AttrSpec::Int("output_maps", 4), AttrSpec::Int("padding_width", -1)}),
       {},
       "_pad_w >= 0"},
      {plain_conv(4, 3, {AttrSpec::Int("output_maps", 4), AttrSpec::Int("dilation_height", 0)}),
       {},
       "_dilation_h > 0"},
      {plain_conv(5, 3, k4), {}, "w_height == _kernel_num"},
      {plain_conv(4, 3, k4, true, 3), {}, "_inputs[2]->size() == _kernel_num"},
      // The model's own checks report before the element types are looked at.
      {int8_image, {}, "_kernel_num > 0"},
      {short_bias_3d, {}, "_inputs[2]->size() == _kernel_num"},
      {three_dim_weight, {}, "view_holds(w, w_height, w_width)"},
      // Shapes that would read past the image or the weight.
      {plain_conv(4, 3, k4), {3, 4, 4}, "holds_image(x)"},
      {plain_conv(4, 3, {AttrSpec::Int("output_maps", 4), AttrSpec::Int("group_num", 2)}),
       {1, 3, 4, 4},
       "C % _group_num == 0"},
      {plain_conv(4, 3, k4),
       {1, 4, 4, 4},
       "w->size(0) == _kernel_num && w->size(1) == int64_t{C} / _group_num * _kernel_h * "
       "_kernel_w"},
      // A weight row that holds no whole kernels loads; its first run is refused.
      {plain_conv(4, 6, {AttrSpec::Int("output_maps", 4), AttrSpec::Int("filter_height", 4)}),
       {1, 1, 4, 4},
       "w->size(0) == _kernel_num && w->size(1) == int64_t{C} / _group_num * _kernel_h * "
       "_kernel_w"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
  // A kernel far wider than the weight's rows loads too, and the image is
  // then too small for it.
  ReportCapture log;
  // The filter's 3 rows times its width make 4680843273, which does not fit 32 bits. The model has
  // to load all the same, since the weight is compared with the filter's size on a run.
  OpGraph wide(plain_conv(4, 6,
                          {AttrSpec::Int("output_maps", 4), AttrSpec::Int("filter_height", 3),
                           AttrSpec::Int("filter_width", 1560281091)}));
  ASSERT_NE(wide.graph, nullptr) << log.all();
  EXPECT_FALSE(wide.run({{std::vector<float>(16, 0.5f), {1, 1, 4, 4}}}));
  // The image's 4 rows would hold a filter of 3, but its 4 columns come nowhere near the filter's
  // width. The same report serves for both dimensions.
  EXPECT_TRUE(log.contains("error of ImageConv : height of input data is too small!")) << log.all();
}

TEST(ImageConvOpTest, AnEmptyWeightLoadsAndItsFirstRunIsRefused) {
  // Two 3x3 kernels over no columns, stored with a spare float: the padded
  // path re-lays nothing.
  OpModel m = plain_conv(2, 0,
                         {AttrSpec::Int("output_maps", 2), AttrSpec::Int("filter_height", 3),
                          AttrSpec::Int("filter_width", 3), AttrSpec::Int("padding_height", 1),
                          AttrSpec::Int("padding_width", 1)});
  // The row count still equals output_maps, so the check on the number of kernels passes at load
  // and the empty columns are what the test exercises.
  m.inputs[1] = OpInput{"w", {2, 0}, std::vector<uint8_t>(4, 0)};
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  // A 3x3 filter with padding 1 takes the padded path even though the weight has no values to
  // prepare for it.
  EXPECT_STREQ(image_conv_path(g.graph->_operators[0].get()), "run_gemm_pad");
  // One channel and a 3x3 filter call for 1 · 3 · 3 = 9 columns where the weight has 0, so the
  // comparison made at the start of a run stops it before any product.
  EXPECT_FALSE(g.run({{std::vector<float>(16, 1.0f), {1, 1, 4, 4}}}));
  EXPECT_TRUE(log.contains("w->size(0) == _kernel_num && w->size(1) == int64_t{C} / _group_num * "
                           "_kernel_h * _kernel_w"))
      << log.all();
}

TEST(ImageConvOpTest, AFedWeightRunsTheProductsAsItComes) {
  // Two 1x1 kernels over three channels: a pointwise product.
  OpModel m = plain_conv(2, 3, {AttrSpec::Int("output_maps", 2)});
  // Naming dimensions but no bytes replaces the constant weight with one that arrives on each run.
  // Nothing can be prepared from its values at load.
  m.inputs[1] = OpInput{"w", {2, 3}};
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  EXPECT_STREQ(image_conv_path(g.graph->_operators[0].get()), "run_gemm");
  // x: channels 1, 2, 3 at both of the image's positions.
  const std::vector<float> x = {1, 1, 2, 2, 3, 3};
  // Kernel 0 gives 1·1 + 0·2 − 1·3 = −2 and kernel 1 gives 0.5 · (1 + 2 + 3) = 3, at both
  // positions. The two rows differ, so swapped or transposed kernels would show.
  const std::vector<float> w = {1, 0, -1, 0.5f, 0.5f, 0.5f};
  // The fed tensors follow the order of the model's fed inputs: the image first, then the weight.
  ASSERT_TRUE(g.run({{x, {1, 3, 1, 2}}, {w, {2, 3}}})) << log.all();
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 2, 1, 2}));
  expect_all_near(g.y(), {-2, -2, 3, 3}, "fed weight");
}

// x (N, Ci, H, W) and the model's (Ci, Co·kh·kw) weight.
OpModel transpose_model(const NamedCase& c, uint8_t activation = 0) {
  // The weight has one row per input channel, and that row holds the filters of all output
  // channels. In image_conv a row is one output kernel, so the two layouts cannot be exchanged.
  const int32_t Ci = c.i("Ci"), Co = c.i("Co");
  OpModel m{"image_conv_transpose",
            {OpInput::Fed("x"), OpInput::Const("w", {Ci, Co * c.i("kh") * c.i("kw")}, c.f("w"))}};
  // The bias is given as (1, Co) and still passes, because the operator compares its number of
  // values with Co and not its rank.
  if (!c.a.at("b").empty()) m.inputs.push_back(OpInput::Const("b", {1, Co}, c.f("b")));
  // Keep this order. Tests below change attributes by position: 0 to 2 are the filter's height and
  // width and output_maps, 5 is padding_height, 7 is output_padding_h, and one test erases the
  // first entry.
  m.attrs = {AttrSpec::Int("filter_height", c.i("kh")),
             AttrSpec::Int("filter_width", c.i("kw")),
             AttrSpec::Int("output_maps", Co),
             AttrSpec::Int("stride_height", c.i("sh")),
             AttrSpec::Int("stride_width", c.i("sw")),
             AttrSpec::Int("padding_height", c.i("ph")),
             AttrSpec::Int("padding_width", c.i("pw")),
             AttrSpec::Int("output_padding_h", c.i("oph")),
             AttrSpec::Int("output_padding_w", c.i("opw")),
             AttrSpec::Int("dilation_h", c.i("dh")),
             AttrSpec::Int("dilation_w", c.i("dw"))};
  m.activation = activation;
  return m;
}

std::vector<int32_t> transpose_x_dims(const NamedCase& c) {
  return {c.i("N"), c.i("Ci"), c.i("H"), c.i("W")};
}

// Compares sizes and values with the reference cases, with no activation configured.
TEST(ImageConvTransposeOpTest, MatchesTheScatteredSum) {
  for (const auto& c : layer_cases("image_conv_transpose")) {
    ReportCapture log;
    OpGraph g(transpose_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("x"), transpose_x_dims(c)}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// Images are read by their first four dimensions: a fifth of extent 1
// gives the same maps, one of extent 0 leaves no image behind them.
TEST(ImageConvOpTest, ImagesOfHigherRankAreReadByTheirFirstFourDimensions) {
  for (const auto& c : layer_cases("image_conv_transpose")) {
    OpGraph g(transpose_model(c));
    expect_fifth_dimension_read_past(g, c, transpose_x_dims(c));
  }
  // The forward convolution goes through the same check, over cases that cover its float, int8 and
  // depthwise paths.
  for (const auto& c : layer_cases("image_conv")) {
    OpGraph g(conv_model(c));
    expect_fifth_dimension_read_past(g, c, {c.i("N"), c.i("C"), c.i("H"), c.i("W")});
  }
}

TEST(ImageConvTransposeOpTest, OutputPaddingHoldsTheBiasAndNoActivationApplies) {
  const auto c = layer_case("image_conv_transpose", "output_padding");
  OpGraph g(transpose_model(c, 2));  // relu configured, none applied
  ASSERT_TRUE(g.run({{c.f("x"), transpose_x_dims(c)}}));
  const auto y = g.y();
  const auto d = g.dims();  // (2, 2, 4, 6)
  const auto b = c.f("b");
  // Set once a value below zero is seen. Relu would leave none, so one negative value in the
  // output shows that the configured activation was not applied.
  bool negative = false;
  for (int n = 0; n < d[0]; ++n)
    for (int co = 0; co < d[1]; ++co)
      for (int r = 0; r < d[2]; ++r)
        for (int x = 0; x < d[3]; ++x) {
          // Flattens (n, co, r, x) with the last dimension running fastest. For dimensions (2, 2,
          // 4, 6) the position (1, 0, 3, 5) is ((1·2 + 0)·4 + 3)·6 + 5 = 71.
          const float v = y[((n * d[1] + co) * d[2] + r) * d[3] + x];
          negative = negative || v < 0;
          // No kernel reaches the added last row and column, so they hold the bias exactly and are
          // compared without a tolerance. In a 4 by 6 map that is 6 + 4 − 1 = 9 positions.
          if (r == d[2] - 1 || x == d[3] - 1) EXPECT_EQ(v, b[co]) << r << "," << x;
        }
  EXPECT_TRUE(negative);
}

// Loading reverses each kernel in place and marks the weight. A second pass must see the mark, as
// reversing again would bring back the model's order and change later results.
TEST(ImageConvTransposeOpTest, KernelsAreReversedOnce) {
  const auto c = layer_case("image_conv_transpose", "stride_2_pad_1");
  OpGraph g(transpose_model(c));
  ASSERT_NE(g.graph, nullptr);
  auto& op = *g.graph->_operators[0];
  const auto& w = *op._inputs[1];
  EXPECT_TRUE(w._is_transpose);
  // A copy is needed here: w refers to the operator's own tensor, so a later change to its values
  // would otherwise go unnoticed.
  const std::vector<float> once(w.data<const float>(), w.data<const float>() + w.size());
  // Kernel 0 of input channel 0 holds the model's kernel back to front.
  const auto model = c.f("w");
  // A 3x3 kernel has 9 values, so value t comes from 8 − t: the first from the last, while the
  // middle one, 4, stays where it is.
  for (int t = 0; t < 9; ++t) EXPECT_EQ(once[t], model[8 - t]) << t;
  // The repeated call has to succeed and leave the values alone, which the next comparison
  // confirms.
  ASSERT_TRUE(op.optimizatize());
  EXPECT_EQ(std::vector<float>(w.data<const float>(), w.data<const float>() + w.size()), once);
}

// A padding as large as the kernel's reach leaves an output of no rows:
// (2 − 1)·2 − 6 + 2 + 1 + 1 = 0.
TEST(ImageConvTransposeOpTest, APaddingAsWideAsTheReachGivesNoRows) {
  const auto c = layer_case("image_conv_transpose", "stride_2_pad_1");  // Ci 2, Co 3, 3x3
  OpModel m = transpose_model(c);
  // Positions 5 and 7 are the padding_height and output_padding_h entries of the list in
  // transpose_model.
  m.attrs[5] = AttrSpec::Int("padding_height", 3);
  m.attrs[7] = AttrSpec::Int("output_padding_h", 1);
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  // An output of zero rows is a valid result and the run succeeds. One row fewer, without the
  // output padding, is refused in the table below.
  ASSERT_TRUE(g.run({{std::vector<float>(8, 0.5f), {1, 2, 2, 2}}})) << log.all();
  const std::vector<int32_t> d = g.dims();
  // Stops the test before the indexed reads below if the output has another rank.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[1], 3);
  EXPECT_EQ(d[2], 0);
}

TEST(ImageConvTransposeOpTest, RefusedModelsAndInputs) {
  const auto c = layer_case("image_conv_transpose", "stride_2_pad_1");  // Ci 2, Co 3, 3x3
  OpModel no_height = transpose_model(c);
  // Drops filter_height, the first attribute. The report then shows that the operator has no
  // usable default for it.
  no_height.attrs.erase(no_height.attrs.begin());
  OpModel int8_weight = transpose_model(c);
  // The bytes are complete for int8 storage, 54 values and 27 float scales, so the refusal comes
  // from the element type: this operator takes float weights.
  int8_weight.inputs[1] = OpInput{"w", {2, 27}, std::vector<uint8_t>(54 + 4 * 27, 1), 3};
  OpModel wide_weight = transpose_model(c);
  // The filter calls for 3 · 3 · 3 = 27 columns, and 30 is not that.
  wide_weight.inputs[1] = OpInput::Const("w", {2, 30}, std::vector<float>(60, 0.5f));
  OpModel short_bias = transpose_model(c);
  short_bias.inputs[2] = OpInput::Const("b", {2}, {1, 2});
  // Co · kh · kw past 64 bits.
  OpModel huge = transpose_model(c);
  huge.attrs[0] = AttrSpec::Int("filter_height", 2147483647);
  huge.attrs[1] = AttrSpec::Int("filter_width", 2147483647);
  huge.attrs[2] = AttrSpec::Int("output_maps", 2147483647);
  // Drops the bias. Its 3 values would not match the huge output_maps either, and the size of the
  // weight is the condition under test.
  huge.inputs.resize(2);
  OpModel big_padding = transpose_model(c);
  // The same padding as in the test above but without output_padding_h, which takes the output
  // from 0 rows to −1.
  big_padding.attrs[5] = AttrSpec::Int("padding_height", 3);
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {no_height, {}, "_kernel_h > 0"},
      {int8_weight, {}, "holds_floats({w})"},
      {wide_weight,
       {},
       "w->size(1) == int64_t{_out_channel} * _kernel_h * _kernel_w && "
       "view_holds(w, w->size(0), w->size(1))"},
      {huge,
       {},
       "w->size(1) == int64_t{_out_channel} * _kernel_h * _kernel_w && "
       "view_holds(w, w->size(0), w->size(1))"},
      {short_bias, {}, "b->size() == _out_channel"},
      {transpose_model(c), {1, 3, 2, 2}, "_inputs[1]->size(0) == C"},
      {transpose_model(c), {2, 2, 2}, "holds_image(x)"},
      // (2 − 1)·2 − 6 + 2 + 1 = −1 rows.
      {big_padding, {1, 2, 2, 2}, "OH >= 0 && OW >= 0 && OH <= INT32_MAX && OW <= INT32_MAX"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

}  // namespace
}  // namespace seqinfer_test
