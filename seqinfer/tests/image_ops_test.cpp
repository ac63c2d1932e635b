// Image padding, pooling, interpolation and normalisation in one-operator
// models: references of each rule and mode, the sizes the Parts' edge cases
// fix, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// Builds the padding operator from a reference case. Every size is passed whichever rule applies,
// so the case also shows that a rule is not disturbed by the sizes meant for another.
OpModel pad_model(const NamedCase& c) {
  // A case stores its rule as an index into this array, so the order has to stay as it is.
  static const char* const rules[] = {"same", "explicit", "explicit4d"};
  OpModel m{"image_pad", {OpInput::Fed("x")}};
  // The attribute names double as the keys of the case, which is why one loop can copy all nine.
  for (const char* k : {"filter_height", "filter_width", "stride_height", "stride_width",
                        "alignment", "padding_top", "padding_bottom", "padding_left",
                        "padding_right"})
    m.attrs.push_back(AttrSpec::Int(k, c.i(k)));
  m.attrs.push_back(AttrSpec::Str("padding", rules[c.i("rule")]));
  m.attrs.push_back(AttrSpec::Str("padding_mode", c.i("replicate") ? "replicate" : "zero"));
  m.activation = static_cast<uint8_t>(c.i("act"));
  return m;
}

// Checks the padded sizes first and then the values, for each rule and for zero and replicated
// borders.
TEST(ImagePadOpTest, RulesAndModesMatchTheReference) {
  for (const auto& c : layer_cases("image_pad")) {
    ReportCapture log;
    OpGraph g(pad_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name << log.all();
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name << log.all();
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// Under "same" with filter 3 and stride 2 a height grows to (⌈h / 2⌉ − 1)·2 + 3. Heights 5 and 6
// both need three windows, hence 7 for each, by adding 2 rows or 1. Under "explicit" the height is
// rounded up to a multiple of the alignment: 10 becomes 12 and 12 stays.
TEST(ImagePadOpTest, SameAndExplicitHeights) {
  const struct {
    std::vector<AttrSpec> attrs;
    int32_t h, want;
  } cases[] = {
      {{AttrSpec::Int("filter_height", 3), AttrSpec::Int("stride_height", 2)}, 5, 7},
      {{AttrSpec::Int("filter_height", 3), AttrSpec::Int("stride_height", 2)}, 6, 7},
      {{AttrSpec::Int("stride_height", 2)}, 4, 4},
      {{AttrSpec::Str("padding", "explicit"), AttrSpec::Int("alignment", 4)}, 10, 12},
      {{AttrSpec::Str("padding", "explicit"), AttrSpec::Int("alignment", 4)}, 12, 12},
  };
  for (const auto& k : cases) {
    OpModel m{"image_pad", {OpInput::Fed("x")}, k.attrs};
    OpGraph g(m);
    // The width of 3 comes out unchanged in all five cases, as their attributes concern the height
    // or, for the alignment, the explicit rule's height.
    ASSERT_TRUE(g.run({{std::vector<float>(k.h * 3, 1.0f), {1, 1, k.h, 3}}})) << k.h;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 1, k.want, 3})) << k.h;
  }
}

// An empty x_dims marks a model that must fail to load. The last row has no attributes at all: it
// loads on the defaults and is refused for its image of three dimensions.
TEST(ImagePadOpTest, RefusedModelsAndInputs) {
  // Takes the attributes by value so that a braced list can be written in each row and moved into
  // the model.
  const auto pad = [](std::vector<AttrSpec> a) {
    return OpModel{"image_pad", {OpInput::Fed("x")}, std::move(a)};
  };
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {pad({AttrSpec::Int("filter_width", 0)}), {}, "_kernel_w > 0"},
      {pad({AttrSpec::Int("stride_height", -1)}), {}, "_stride_h > 0"},
      {pad({AttrSpec::Str("padding", "valid")}), {},
       "_padding == \"same\" || _padding == \"explicit\" || _padding == \"explicit4d\""},
      {pad({AttrSpec::Str("padding_mode", "reflect")}), {},
       "_padding_mode == \"zero\" || _padding_mode == \"replicate\""},
      {pad({AttrSpec::Str("padding", "explicit"), AttrSpec::Int("alignment", 0)}), {},
       "_alignment >= 1"},
      {pad({AttrSpec::Str("padding", "explicit4d"), AttrSpec::Int("padding_left", -2)}), {},
       "_pad_top >= 0 && _pad_bottom >= 0 && _pad_left >= 0 && _pad_right >= 0"},
      {pad({}), {2, 3, 4}, "x->ndim() == 4u"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

// The case uses shorter keys than the operator's attributes, win_h for win_height and so on, so
// each pair is written out.
OpModel pool_model(const NamedCase& c) {
  return OpModel{"image_pool",
                 {OpInput::Fed("x")},
                 {AttrSpec::Int("win_height", c.i("win_h")), AttrSpec::Int("win_width", c.i("win_w")),
                  AttrSpec::Int("padding_height", c.i("pad_h")),
                  AttrSpec::Int("padding_width", c.i("pad_w")),
                  AttrSpec::Int("stride_height", c.i("stride_h")),
                  AttrSpec::Int("stride_width", c.i("stride_w")),
                  AttrSpec::Str("pool_type", c.i("max") ? "maxPooling" : "avgPooling"),
                  AttrSpec::Int("global_pooling", c.i("global_pooling"))}};
}

// Window bounds, the divisor that counts padding above and to the left, the
// 1×2 fast path on even widths, global pooling and windows that cover no
// input (0, for both kinds).
TEST(ImagePoolOpTest, WindowsMatchTheReference) {
  // The size is checked along with the values, because windows at the lower and right edges decide
  // how many rows and columns there are.
  for (const auto& c : layer_cases("image_pool")) {
    OpGraph g(pool_model(c));
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name;
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

// Images are read by their first four dimensions: a fifth of extent 1
// pools the same windows, one of extent 0 leaves no image behind them.
TEST(ImagePoolOpTest, ImagesOfHigherRankAreReadByTheirFirstFourDimensions) {
  for (const auto& c : layer_cases("image_pool")) {
    OpGraph g(pool_model(c));
    // The helper adds a fifth dimension to these, so a case of another rank would not test what
    // the name says.
    ASSERT_EQ(c.ints("x_dims").size(), 4u) << c.name;
    expect_fifth_dimension_read_past(g, c, c.ints("x_dims"));
  }
}

// Every finite value in the image is negative. If padding took part as zero it would win the first
// window, and if a NaN were picked the comparison would fail, since NaN equals nothing.
TEST(ImagePoolOpTest, MaximaSkipNaNAndNeverPickPadding) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  OpModel m{"image_pool",
            {OpInput::Fed("x")},
            {AttrSpec::Int("win_height", 3), AttrSpec::Int("win_width", 3),
             AttrSpec::Int("padding_height", 1), AttrSpec::Int("padding_width", 1),
             AttrSpec::Int("stride_height", 3), AttrSpec::Int("stride_width", 3),
             AttrSpec::Str("pool_type", "maxPooling")}};
  // With padding 1 and stride 3 the windows along an axis start at −1 and 2. The first spans −1 to
  // 1 and takes in both rows of the image; the second starts behind row 1. That makes 2 by 2
  // windows, one of them with input.
  OpGraph g(m);
  // The first window holds the image and padding; the other three start
  // past the image and cover nothing, so they keep the lowest finite float.
  ASSERT_TRUE(g.run({{{-5, nan, -7, -2}, {1, 1, 2, 2}}}));
  // The negative of the largest finite float, where a running maximum starts; a window with no
  // input leaves it as it is.
  const float lowest = -3.4028235e38f;
  EXPECT_EQ(g.y(), (std::vector<float>{-2, lowest, lowest, lowest}));
}

// The reports are written out in full here, since two of them are plain messages and not failed
// conditions. The pool_type row also shows that the name is compared with its case: "avgPooling"
// is accepted, "AvgPooling" is not.
TEST(ImagePoolOpTest, RefusedModelsAndInputs) {
  const auto pool = [](std::vector<AttrSpec> a) {
    return OpModel{"image_pool", {OpInput::Fed("x")}, std::move(a)};
  };
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {pool({AttrSpec::Int("win_height", 0)}), {}, "_win_h > 0 was not true."},
      {pool({AttrSpec::Int("padding_width", -1)}), {}, "_pad_w >= 0 was not true."},
      {pool({AttrSpec::Int("global_pooling", 1), AttrSpec::Int("padding_height", 1)}), {},
       "_pad_h == 0 && _pad_w == 0 && _stride_h == 1 && _stride_w == 1 was not true."},
      {pool({AttrSpec::Str("pool_type", "AvgPooling")}), {}, "invalid pool type AvgPooling"},
      {pool({AttrSpec::Int("win_height", 4)}), {1, 1, 2, 2},
       "error of ImagePool : height of input data is too small!"},
      {pool({}), {1, 1, 2}, "holds_image(x) was not true."},
  };
  for (const auto& k : cases) {
    ReportCapture log;
    OpGraph g(k.m);
    // No dimensions means that the model itself is at fault and there must be no graph. Otherwise
    // the graph has to load, so that the report can be pinned on the run.
    if (k.x_dims.empty()) {
      EXPECT_EQ(g.graph, nullptr) << k.report;
    } else {
      ASSERT_NE(g.graph, nullptr) << k.report;
      EXPECT_FALSE(g.run({{std::vector<float>(4, 1.0f), k.x_dims}})) << k.report;
    }
    EXPECT_TRUE(log.contains(k.report)) << k.report << ": " << log.all();
  }
}

// The factors go in as a list because "nearest" accepts one or two of them, while "linear" accepts
// exactly one. The two modes also expect different ranks, 4 and 2.
OpModel interpolate_model(const NamedCase& c) {
  return OpModel{"interpolate",
                 {OpInput::Fed("x")},
                 {AttrSpec::Floats("scalar_factor", c.f("factors")),
                  AttrSpec::Str("mode", c.i("linear") ? "linear" : "nearest")}};
}

// Sizes are compared before values, so a factor that rounds differently shows up as a wrong
// dimension.
TEST(InterpolateOpTest, NearestAndLinearMatchTheReference) {
  for (const auto& c : layer_cases("interpolate")) {
    OpGraph g(interpolate_model(c));
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name;
    EXPECT_EQ(g.dims(), c.ints("y_dims")) << c.name;
    expect_all_near(g.y(), c.a.at("y"), c.name);
  }
}

TEST(InterpolateOpTest, RefusedModelsAndInputs) {
  // Both attributes are given in each row, so a report cannot come from a mode that was left out.
  const auto interp = [](std::vector<float> f, const char* mode) {
    return OpModel{"interpolate",
                   {OpInput::Fed("x")},
                   {AttrSpec::Floats("scalar_factor", std::move(f)), AttrSpec::Str("mode", mode)}};
  };
  const float inf = std::numeric_limits<float>::infinity();
  // An output size is the scaled input size with its fraction cut off, and it must stay positive.
  // Factor 0.4 on 2 rows gives 0.8 and so 0, and 0.1 on 5 columns gives 0.5 and so 0; rounding to
  // nearest would let the first through as 1. Zero, negative, infinite and NaN factors are caught
  // by the same condition on a run and not at load.
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {interp({2}, "Nearest"), {}, "mode == \"nearest\" || mode == \"linear\""},
      {interp({}, "nearest"), {}, "_scalar_factor.size() == 1u || _scalar_factor.size() == 2u"},
      {interp({2, 2}, "linear"), {}, "_scalar_factor.size() == 1u"},
      // A factor that gives no positive size loads, and every run refuses it.
      {interp({0}, "nearest"), {1, 1, 2, 5}, "s[2] > 0"},
      {interp({-2}, "nearest"), {1, 1, 2, 5}, "s[2] > 0"},
      {interp({std::nanf("")}, "nearest"), {1, 1, 2, 5}, "s[2] > 0"},
      {interp({1, -1}, "nearest"), {1, 1, 2, 5}, "s[3] > 0"},
      {interp({inf}, "linear"), {2, 3}, "s[0] > 0"},
      {interp({0}, "linear"), {2, 3}, "s[0] > 0"},
      {interp({0.4f}, "nearest"), {1, 1, 2, 5}, "s[2] > 0"},
      {interp({1, 0.1f}, "nearest"), {1, 1, 2, 5}, "s[3] > 0"},
      {interp({0.4f}, "linear"), {2, 3}, "s[0] > 0"},
      {interp({2}, "nearest"), {1, 2, 5}, "s._ndim == 4"},
      {interp({2}, "linear"), {1, 1, 2, 5}, "s._ndim == 2"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

// Builds the operator with its gamma and beta as constants. Their length n is taken from the case,
// as each norm_type needs a different one.
OpModel bat_norm_model(const NamedCase& c) {
  // Indexed by the case's norm_type number, so the order has to match the stored cases.
  static const char* const types[] = {"norm_1c11", "norm_1chw", "norm_1c1w"};
  const auto n = static_cast<int32_t>(c.a.at("g").size());
  // g has the shape (n) and b the shape (1, n): the operator compares their numbers of values, so
  // the differing ranks must be accepted.
  OpModel m{"image_bat_norm",
            {OpInput::Fed("x"), OpInput::Const("g", {n}, c.f("g")),
             OpInput::Const("b", {1, n}, c.f("b"))},
            {AttrSpec::Str("norm_type", types[c.i("norm_type")])}};
  m.activation = static_cast<uint8_t>(c.i("act"));
  return m;
}

TEST(ImageBatchNormOpTest, ThreeLayoutsMatchTheReference) {
  for (const auto& c : layer_cases("image_bat_norm")) {
    OpGraph g(bat_norm_model(c));
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name;
    // Normalisation works value by value, so the output keeps the dimensions of the input.
    EXPECT_EQ(g.dims(), c.ints("x_dims")) << c.name;
    const auto y = g.y();
    // Without this, an output longer than the reference would lead the loop below past the
    // reference's end.
    ASSERT_EQ(y.size(), c.a.at("y").size());
    // One rounding of the product, one of the sum, then the activation.
    for (size_t k = 0; k < y.size(); ++k) EXPECT_TRUE(near(y[k], c.a.at("y")[k], 4, 1e-7)) << k;
  }
}

TEST(ImageBatchNormOpTest, RefusedModelsAndInputs) {
  const std::vector<float> three = {1, 2, 3};
  // g and b get their dimensions from their own lengths, which lets a row pair three gammas with
  // two betas.
  const auto norm = [](std::vector<float> g, std::vector<float> b, const char* type = "norm_1c11") {
    const auto n = static_cast<int32_t>(g.size());
    return OpModel{"image_bat_norm",
                   {OpInput::Fed("x"), OpInput::Const("g", {n}, g),
                    OpInput::Const("b", {static_cast<int32_t>(b.size())}, b)},
                   {AttrSpec::Str("norm_type", type)}};
  };
  OpModel two = norm(three, three);
  // Removes b, the last input, which leaves two where three are required.
  two.inputs.pop_back();
  const float inf = std::numeric_limits<float>::infinity();
  // The number in the gamma/beta reports is the zero-based position of the bad value: infinity at
  // 1 and NaN at 2. The size rows all use three gammas: norm_1c11 needs one per channel, here 4;
  // norm_1chw needs 3 · 2 · 2 = 12; norm_1c1w needs 3 · 2 = 6.
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {two, {}, "input_num == 3u was not true."},
      {norm(three, {1, 2}), {}, "g->size() == b->size() was not true."},
      {norm({1, inf, 3}, three), {},
       "op gamma/beta 1 isvalid, maybe var in globalMeanVar is 0.f, repack model set epsilon = "
       "1e-6"},
      {norm(three, {1, 2, std::nanf("")}), {}, "op gamma/beta 2 isvalid"},
      {norm(three, three, "Norm_1c11"), {}, "invalid norm type Norm_1c11"},
      {norm(three, three), {1, 4, 2, 2}, "g->size() == input.size(1) was not true."},
      {norm(three, three, "norm_1chw"), {1, 3, 2, 2},
       "g->size() == input.size(1) * input.size(2) * input.size(3) was not true."},
      {norm(three, three, "norm_1c1w"), {1, 3, 2, 2},
       "g->size() == input.size(1) * input.size(3) was not true."},
      {norm(three, three), {3, 4}, "input.ndim() == 4 was not true."},
  };
  for (const auto& k : cases) {
    ReportCapture log;
    OpGraph g(k.m);
    if (k.x_dims.empty()) {
      EXPECT_EQ(g.graph, nullptr) << k.report;
    } else {
      ASSERT_NE(g.graph, nullptr) << k.report;
      // Counts the values the dimensions call for, 1 · 4 · 2 · 2 = 16 in the first such row, so
      // that the fed data is complete and the refusal is due to the shape.
      int64_t n = 1;
      for (int32_t d : k.x_dims) n *= d;
      EXPECT_FALSE(g.run({{std::vector<float>(n, 1.0f), k.x_dims}})) << k.report;
    }
    // A report may be given by its beginning: the NaN row leaves out the advice that the infinity
    // row spells out.
    EXPECT_TRUE(log.contains(k.report)) << k.report << ": " << log.all();
  }
}

TEST(InstanceNormOpTest, ColumnsMatchTheReference) {
  for (const auto& c : layer_cases("instance_norm")) {
    OpGraph g(OpModel{"instance_norm",
                      {OpInput::Fed("x")},
                      {AttrSpec::Float("epsilon", static_cast<float>(c.d("epsilon")))}});
    ASSERT_TRUE(g.run({{c.f("x"), c.ints("x_dims")}})) << c.name;
    EXPECT_EQ(g.dims(), c.ints("x_dims"));
    const auto y = g.y();
    const auto& want = c.a.at("y");
    // The last dimension is the number of columns, and k % K below recovers the column from the
    // flat index.
    const int32_t K = c.ints("x_dims").back();
    ASSERT_EQ(y.size(), want.size());
    // The first four columns of each group use the approximate reciprocal
    // square root (relative error 1.5·2⁻¹²), the rest the exact one.
    for (size_t k = 0; k < y.size(); ++k) {
      // K & ~3 rounds K down to a multiple of 4. With K 6 it is 4, so columns 0 to 3 get the wide
      // tolerance and 4 and 5 the narrow one; with K below 4 it is 0 and all columns are held to
      // the narrow one.
      const bool approximate = static_cast<int32_t>(k % K) < (K & ~3);
      // 1.5·2⁻¹² is about 3.7e-4, so 4e-4 leaves a little room for other rounding. The added 1e-6
      // keeps the tolerance from vanishing where the reference is near zero.
      const double tol = approximate ? 4e-4 * std::fabs(want[k]) + 1e-6 : 2e-5;
      EXPECT_NEAR(y[k], want[k], tol) << c.name << " " << k;
    }
  }
}

// Both ends of the range are excluded, so 0 and 1 are refused along with a negative value. NaN is
// refused as well, because each comparison with it is false.
TEST(InstanceNormOpTest, RefusedEpsilons) {
  for (float e : {0.0f, 1.0f, -0.5f, std::nanf("")})
    expect_refused(OpModel{"instance_norm", {OpInput::Fed("x")}, {AttrSpec::Float("epsilon", e)}},
                   {}, "_epsilon > 0 && _epsilon < 1");
  // A value inside the range has to load, which shows that the refusals above depend on epsilon
  // and not on the rest of the model.
  OpGraph half(OpModel{"instance_norm", {OpInput::Fed("x")}, {AttrSpec::Float("epsilon", 0.5f)}});
  EXPECT_NE(half.graph, nullptr);
}

}  // namespace
}  // namespace seqinfer_test
