#include <gtest/gtest.h>

#include "visioninfer/lite/operators/conv_op.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/pool_op.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

Desc Conv(const std::vector<int32_t>& strides, const std::vector<int32_t>& paddings,
          const std::vector<int32_t>& dilations, int groups = 1,
          const std::string& type = "conv2d") {
  return Desc(type)
      .In("Input", {"in"})
      .In("Filter", {"k"})
      .Out("Output", {"out"})
      .Ints("strides", strides)
      .Ints("paddings", paddings)
      .Ints("dilations", dilations)
      .Attr<int32_t>("groups", groups);
}

class ConvOpTest : public OpTest {};

TEST_F(ConvOpTest, OutputSizes) {
  struct Case {
    const char* what;
    Dims in, k;
    Desc desc;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      {"stride 2", {1, 3, 5, 5}, {8, 3, 3, 3}, Conv({2, 2}, {0, 0}, {1, 1}), Dims{1, 8, 2, 2}},
      // [1, 2] becomes [1, 1, 2, 2]: the height gets 1 + 1, the width 2 + 2.
      {"two paddings", {1, 1, 5, 5}, {1, 1, 3, 3}, Conv({1, 1}, {1, 2}, {1, 1}), Dims{1, 1, 5, 7}},
      {"four paddings",
       {1, 1, 5, 5},
       {1, 1, 3, 3},
       Conv({1, 1}, {0, 1, 2, 0}, {1, 1}),
       Dims{1, 1, 4, 5}},
      {"dilated", {1, 1, 9, 9}, {1, 1, 3, 3}, Conv({1, 1}, {0, 0}, {2, 2}), Dims{1, 1, 5, 5}},
      {"SAME stride 2",
       {1, 1, 5, 5},
       {1, 1, 4, 4},
       Conv({2, 2}, {0, 0}, {2, 2}).Text("padding_algorithm", "SAME"),
       Dims{1, 1, 3, 3}},
      {"SAME stride 1",
       {1, 1, 6, 7},
       {1, 1, 3, 3},
       Conv({1, 1}, {0, 0}, {1, 1}).Text("padding_algorithm", "SAME"),
       Dims{1, 1, 6, 7}},
      {"VALID keeps dilations",
       {1, 1, 9, 9},
       {1, 1, 3, 3},
       Conv({1, 1}, {3, 3}, {2, 2}).Text("padding_algorithm", "VALID"),
       Dims{1, 1, 5, 5}},
      {"EXPLICIT keeps paddings",
       {1, 1, 5, 5},
       {1, 1, 3, 3},
       Conv({1, 1}, {1, 1}, {1, 1}).Text("padding_algorithm", "EXPLICIT"),
       Dims{1, 1, 5, 5}},
      {"depthwise",
       {1, 4, 5, 5},
       {4, 1, 3, 3},
       Conv({1, 1}, {0, 0}, {1, 1}, 4, "depthwise_conv2d"),
       Dims{1, 4, 3, 3}},
      {"grouped", {2, 6, 5, 5}, {4, 3, 1, 1}, Conv({1, 1}, {0, 0}, {1, 1}, 2), Dims{2, 4, 5, 5}},
      // (2 - 3) / 1 + 1 = 0: no full window, and an empty output.
      {"no full window", {1, 1, 2, 2}, {1, 1, 3, 3}, Conv({1, 1}, {0, 0}, {1, 1}), Dims{1, 1, 0, 0}},
      // (2 - 7) / 2 + 1 = -1 and (2 - 5) / 1 + 1 = -2: sized as they come.
      {"window far beyond the plane",
       {1, 1, 2, 2},
       {1, 1, 7, 5},
       Conv({2, 1}, {0, 0}, {1, 1}),
       Dims{1, 1, -1, -2}},
      {"three-dimensional input",
       {1, 5, 5},
       {1, 1, 3, 3},
       Conv({1, 1}, {0, 0}, {1, 1}),
       std::nullopt},
      {"filter of another rank",
       {1, 1, 5, 5},
       {1, 3, 3},
       Conv({1, 1}, {0, 0}, {1, 1}),
       std::nullopt},
      {"three strides", {1, 1, 5, 5}, {1, 1, 3, 3}, Conv({1, 1, 1}, {0, 0}, {1, 1}), std::nullopt},
      // Neither the groups nor the filter's channels are part of the check.
      {"channels against groups",
       {1, 3, 5, 5},
       {4, 2, 3, 3},
       Conv({1, 1}, {0, 0}, {1, 1}),
       Dims{1, 4, 3, 3}},
      {"groups 0", {1, 3, 5, 5}, {4, 3, 3, 3}, Conv({1, 1}, {0, 0}, {1, 1}, 0), Dims{1, 4, 3, 3}},
      {"negative stride",
       {1, 1, 1, 5},
       {1, 1, 1, 1},
       Conv({-1, 1}, {0, 0}, {1, 1}),
       Dims{1, 1, 1, 5}},
      {"dilation 0", {1, 1, 5, 5}, {1, 1, 3, 3}, Conv({1, 1}, {0, 0}, {0, 1}), Dims{1, 1, 5, 3}},
      // An extent beyond 32 bits is sized as it is.
      {"wide",
       {1, 1, 1, 3000000000},
       {1, 1, 1, 1},
       Conv({1, 1}, {0, 0}, {1, 1}),
       Dims{1, 1, 1, 3000000000}},
      {"stride 0", {1, 1, 5, 5}, {1, 1, 3, 3}, Conv({0, 1}, {0, 0}, {1, 1}), std::nullopt},
      {"SAME stride 0",
       {1, 1, 5, 5},
       {1, 1, 3, 3},
       Conv({1, 0}, {0, 0}, {1, 1}).Text("padding_algorithm", "SAME"),
       std::nullopt},
      {"one dilation", {1, 1, 5, 5}, {1, 1, 3, 3}, Conv({1, 1}, {0, 0}, {1}), std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("in", c.in);
    Shape("k", c.k);
    auto got = Infer(c.desc, {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << c.what;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.what;
    }
  }
}

// "SAME" pads the odd unit after and resets the dilations; the kernel's copy,
// taken at attach, sees both rewrites.
TEST_F(ConvOpTest, SameRewriteReachesTheKernelsCopy) {
  Shape("in", {1, 1, 5, 5});
  Shape("k", {1, 1, 4, 4});
  auto op = Attach(Conv({2, 2}, {0, 0}, {2, 2}).Text("padding_algorithm", "SAME"));
  Probe probe;
  auto& copy = KernelRecord<ConvParam>(op.get(), &probe);
  EXPECT_EQ(*copy.paddings, (std::vector<int32_t>{0, 0, 0, 0}));
  ASSERT_TRUE(op->CheckShape());
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(*copy.paddings, (std::vector<int32_t>{1, 2, 1, 2}));
  EXPECT_EQ(*copy.dilations, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(copy.input, Get("in"));
  EXPECT_EQ(copy.output, Get("out"));
}

// Only the first run is checked: a later input is inferred as it is, as long
// as it has the extents that the inference reads.
TEST_F(ConvOpTest, LaterRunsAreNotCheckedAgain) {
  Shape("in", {1, 3, 5, 5});
  Shape("k", {8, 3, 3, 3});
  auto op = Attach(Conv({2, 2}, {0, 0}, {1, 1}));
  ASSERT_TRUE(op->CheckShape());
  Shape("in", {2, 4, 7, 7, 1});
  EXPECT_EQ(CheckOf(*op), Verdict::kFalse);
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 8, 3, 3}));
  // An input without a second spatial axis has no extent to read.
  Shape("in", {2, 4, 7});
  EXPECT_FALSE(op->InferShape());
}

TEST_F(ConvOpTest, UpdatePaddingAndDilation) {
  std::vector<int32_t> paddings = {9, 9, 9, 9};
  std::vector<int32_t> dilations = {3, 3};
  UpdatePaddingAndDilation(&paddings, &dilations, {2, 1}, "SAME", DDimLite({1, 1, 5, 6}),
                           DDimLite({1, 1, 4, 2}));
  // Height: out 3, total (3 - 1) * 2 + 4 - 5 = 3; width: out 6, total 1.
  EXPECT_EQ(paddings, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(dilations, (std::vector<int32_t>{1, 1}));
  dilations = {2, 2};
  UpdatePaddingAndDilation(&paddings, &dilations, {1, 1}, "VALID", DDimLite({1, 1, 5, 5}),
                           DDimLite({1, 1, 3, 3}));
  EXPECT_EQ(paddings, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(dilations, (std::vector<int32_t>{2, 2}));
  paddings = {1, 2, 3, 4};
  UpdatePaddingAndDilation(&paddings, &dilations, {1, 1}, "", DDimLite({1, 1, 5, 5}),
                           DDimLite({1, 1, 3, 3}));
  EXPECT_EQ(paddings, (std::vector<int32_t>{1, 2, 3, 4}));

  EXPECT_EQ(ExpandPaddings({1, 2}), (std::vector<int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(ExpandPaddings({1, 2, 3, 4}), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_THROW(ExpandPaddings({1, 2, 3}), std::exception);
  EXPECT_THROW(ExpandPaddings({}), std::exception);
}

TEST_F(ConvOpTest, FusedActivationsAndScales) {
  Shape("in", {1, 1, 5, 5});
  Shape("k", {1, 1, 3, 3});
  Probe probe;
  auto plain = Attach(Conv({1, 1}, {0, 0}, {1, 1}).Text("act_type", "relu"));
  const auto& none = KernelRecord<ConvParam>(plain.get(), &probe).activation_param;
  EXPECT_FALSE(none.act_enabled);  // "act_type" is read only with "with_act"
  EXPECT_EQ(none.act_type, ActivationType::kIdentity);

  auto relu = Attach(Conv({1, 1}, {0, 0}, {1, 1}).Attr("with_act", true).Text("act_type", "relu"));
  const auto& r = KernelRecord<ConvParam>(relu.get(), &probe);
  EXPECT_TRUE(r.activation_param.act_enabled);
  EXPECT_EQ(r.activation_param.act_type, ActivationType::kRelu);
  EXPECT_TRUE(r.fuse_relu);

  auto six = Attach(Conv({1, 1}, {0, 0}, {1, 1})
                        .Attr("with_act", true)
                        .Text("act_type", "relu6")
                        .Attr<float>("fuse_brelu_threshold", 4.5f));
  const auto& s = KernelRecord<ConvParam>(six.get(), &probe);
  EXPECT_EQ(s.activation_param.act_type, ActivationType::kRelu6);
  EXPECT_EQ(s.activation_param.relu_clipped_coef, 4.5f);
  EXPECT_FALSE(s.fuse_relu);

  auto hard = Attach(Conv({1, 1}, {0, 0}, {1, 1})
                         .Attr("with_act", true)
                         .Text("act_type", "hard_sigmoid")
                         .Attr<float>("slope", 0.25f)
                         .Attr<float>("offset", 0.75f));
  const auto& h = KernelRecord<ConvParam>(hard.get(), &probe).activation_param;
  EXPECT_EQ(h.act_type, ActivationType::kHardSigmoid);
  EXPECT_EQ(h.hard_sigmoid_slope, 0.25f);
  EXPECT_EQ(h.hard_sigmoid_offset, 0.75f);

  // Scales are read whenever "enable_int8" is present, whatever its value.
  auto int8 = Attach(Conv({1, 1}, {0, 0}, {1, 1})
                         .Attr("enable_int8", false)
                         .Floats("Input0_scale", {0.5f, 0.7f})
                         .Floats("Filter0_scale", {0.1f, 0.2f})
                         .Floats("Output0_scale", {2.0f}));
  const auto& q = KernelRecord<ConvParam>(int8.get(), &probe);
  EXPECT_FALSE(q.enable_int8);
  EXPECT_EQ(q.input_scale, 0.5f);
  EXPECT_EQ(q.weight_scale, (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(q.output_scale, 2.0f);
  auto unread = Attach(Conv({1, 1}, {0, 0}, {1, 1}).Floats("Input0_scale", {0.5f}));
  EXPECT_EQ(KernelRecord<ConvParam>(unread.get(), &probe).input_scale, 1.0f);
}

TEST_F(ConvOpTest, AttachFailures) {
  Shape("in", {1, 1, 5, 5});
  Shape("k", {1, 1, 3, 3});
  scope_.Var("empty");
  const Desc failing[] = {
      Conv({1, 1}, {0, 0, 0}, {1, 1}),
      Conv({1, 1}, {0, 0}, {1, 1}).Attr<float>("groups", 1.0f),
      Desc("conv2d").In("Input", {"in"}).In("Filter", {"k"}).Out("Output", {"out"}),
      Conv({1, 1}, {0, 0}, {1, 1}).Attr("with_act", true).Text("act_type", "relu6"),
      Conv({1, 1}, {0, 0}, {1, 1}).Attr("with_act", true).Text("act_type", "gelu"),
      Conv({1, 1}, {0, 0}, {1, 1}).Attr("with_act", true).Text("act_type", "hard_swish"),
      Conv({1, 1}, {0, 0}, {1, 1}).In("Bias", {"empty"}),
      Conv({1, 1}, {0, 0}, {1, 1}).Attr("enable_int8", true).Floats("Input0_scale", {}),
      Conv({1, 1}, {0, 0}, {1, 1}).In("Input", {"missing"}),
      Conv({1, 1}, {0, 0}, {1, 1}).In("Filter", {}),
  };
  for (const auto& desc : failing) {
    auto op = OpLiteFactory::Global().Create("conv2d");
    scope_.Var("out");
    EXPECT_THROW(op->Attach(desc, &scope_), std::exception);
  }
  // A bias named but absent from the scope stays unbound.
  Probe probe;
  auto op = Attach(Conv({1, 1}, {0, 0}, {1, 1}).In("Bias", {"nowhere"}));
  EXPECT_EQ(KernelRecord<ConvParam>(op.get(), &probe).bias, nullptr);
  // The bias is not part of the check.
  Values<float>("b2", {2}, {1, 2});
  EXPECT_EQ(Infer(Conv({1, 1}, {0, 0}, {1, 1}).In("Bias", {"b2"}), {"out"}), One({1, 1, 3, 3}));
  Values<float>("b1", {1}, {1});
  EXPECT_EQ(Infer(Conv({1, 1}, {0, 0}, {1, 1}).In("Bias", {"b1"}), {"out"}), One({1, 1, 3, 3}));
}

Desc ConvT(const std::vector<int32_t>& strides, const std::vector<int32_t>& paddings, int groups,
           const std::string& type = "conv2d_transpose") {
  return Conv(strides, paddings, {1, 1}, groups, type);
}

class ConvTransposeOpTest : public OpTest {};

TEST_F(ConvTransposeOpTest, OutputSizes) {
  struct Case {
    const char* what;
    Dims in, k;
    Desc desc;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      // (4 - 1) * 2 - 1 - 1 + 2 + 1 = 7
      {"stride 2", {1, 16, 4, 4}, {16, 8, 3, 3}, ConvT({2, 2}, {1, 1}, 1), Dims{1, 8, 7, 7}},
      // (1 - 1) * 1 - 1 - 0 + 0 + 1 = 0 rows and (1 - 1) * 1 - 1 - 1 + 0 + 1 = -1
      // columns: sized as they come.
      {"padded past the output",
       {1, 16, 1, 1},
       {16, 8, 1, 1},
       ConvT({1, 1}, {1, 0, 1, 1}, 1),
       Dims{1, 8, 0, -1}},
      {"depthwise type",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1, "depthwise_conv2d_transpose"),
       Dims{1, 8, 7, 7}},
      {"output padding",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {1, 1}),
       Dims{1, 8, 8, 8}},
      {"output padding not below the stride",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {2, 0}),
       std::nullopt},
      {"negative output padding",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {-1, 0}),
       std::nullopt},
      {"one output padding",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {1}),
       std::nullopt},
      {"output size within a stride",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_size", {8, 7}),
       Dims{1, 8, 8, 7}},
      {"output size a stride beyond",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_size", {9, 9}),
       std::nullopt},
      {"output size below",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_size", {6, 7}),
       std::nullopt},
      {"more output sizes than strides",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1).Ints("output_size", {7, 7, 7}),
       std::nullopt},
      {"groups 2", {1, 16, 4, 4}, {16, 4, 3, 3}, ConvT({2, 2}, {1, 1}, 2), Dims{1, 8, 7, 7}},
      {"channels not a multiple of groups",
       {1, 3, 4, 4},
       {3, 4, 3, 3},
       ConvT({1, 1}, {0, 0}, 2),
       std::nullopt},
      {"groups 0", {1, 16, 4, 4}, {16, 8, 3, 3}, ConvT({2, 2}, {1, 1}, 0), std::nullopt},
      // Neither the filter's rows nor the strides' signs are part of the check.
      {"filter rows against channels",
       {1, 16, 4, 4},
       {8, 8, 3, 3},
       ConvT({2, 2}, {1, 1}, 1),
       Dims{1, 8, 7, 7}},
      // (4 - 1) * 0 - 1 - 1 + 2 + 1 = 1
      {"stride 0", {1, 16, 4, 4}, {16, 8, 3, 3}, ConvT({0, 2}, {1, 1}, 1), Dims{1, 8, 1, 7}},
      {"SAME stride 0",
       {1, 16, 4, 4},
       {16, 8, 3, 3},
       ConvT({0, 2}, {1, 1}, 1).Text("padding_algorithm", "SAME"),
       std::nullopt},
      {"SAME",
       {1, 16, 5, 5},
       {16, 8, 3, 3},
       ConvT({2, 2}, {0, 0}, 1).Text("padding_algorithm", "SAME"),
       Dims{1, 8, 9, 9}},
  };
  for (const auto& c : cases) {
    Shape("in", c.in);
    Shape("k", c.k);
    auto got = Infer(c.desc, {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << c.what;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.what;
    }
  }
}

// An output padding or size that does not fit the strides is a failure of the
// inference, not a false answer.
TEST_F(ConvTransposeOpTest, MisfitOutputPaddingOrSizeThrows) {
  const struct {
    const char* what;
    Desc desc;
  } cases[] = {
      {"padding not below the stride", ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {2, 0})},
      {"negative padding", ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {-1, 0})},
      {"one padding for two strides", ConvT({2, 2}, {1, 1}, 1).Ints("output_padding", {1})},
      {"size a stride beyond", ConvT({2, 2}, {1, 1}, 1).Ints("output_size", {9, 9})},
      {"size below", ConvT({2, 2}, {1, 1}, 1).Ints("output_size", {6, 7})},
  };
  for (const auto& c : cases) {
    Shape("in", {1, 16, 4, 4});
    Shape("k", {16, 8, 3, 3});
    auto op = Attach(c.desc);
    ASSERT_TRUE(op->CheckShape()) << c.what;
    EXPECT_THROW(op->InferShape(), std::exception) << c.what;
  }
}

// Only the first run is checked: a later input is inferred as it is, as long
// as it has the extents that the inference reads.
TEST_F(ConvTransposeOpTest, LaterRunsAreNotCheckedAgain) {
  Shape("in", {1, 16, 4, 4});
  Shape("k", {16, 8, 3, 3});
  auto op = Attach(ConvT({2, 2}, {1, 1}, 2));
  ASSERT_TRUE(op->CheckShape());
  Shape("in", {1, 3, 4, 4, 2});
  EXPECT_EQ(CheckOf(*op), Verdict::kFalse);
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 16, 7, 7}));
  Shape("in", {1, 16, 4});
  EXPECT_FALSE(op->InferShape());
}

TEST_F(ConvTransposeOpTest, FusedActivationsAndDebugText) {
  Shape("in", {1, 16, 4, 4});
  Shape("k", {16, 8, 3, 3});
  auto op = Attach(ConvT({2, 2}, {1, 1}, 1)
                       .Attr("with_act", true)
                       .Text("act_type", "leaky_relu")
                       .Attr<float>("leaky_relu_alpha", 0.1f));
  Probe probe;
  const auto& r = KernelRecord<ConvParam>(op.get(), &probe);
  EXPECT_EQ(r.activation_param.act_type, ActivationType::kLeakyRelu);
  EXPECT_EQ(r.activation_param.leaky_relu_alpha, 0.1f);
  EXPECT_EQ(op->DebugString(), "conv_transpose");
  scope_.Var("out");
  // The convolution accepts hard_swish; the transposed one does not.
  auto refused = OpLiteFactory::Global().Create("conv2d_transpose");
  EXPECT_THROW(refused->Attach(ConvT({2, 2}, {1, 1}, 1)
                                   .Attr("with_act", true)
                                   .Text("act_type", "hard_swish")
                                   .Attr<float>("hard_swish_threshold", 6)
                                   .Attr<float>("hard_swish_scale", 6)
                                   .Attr<float>("hard_swish_offset", 3),
                               &scope_),
               std::exception);
}

Desc Pool(const std::vector<int32_t>& ksize, const std::vector<int32_t>& strides,
          const std::vector<int32_t>& paddings) {
  return Desc("pool2d")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Text("pooling_type", "max")
      .Ints("ksize", ksize)
      .Attr("global_pooling", false)
      .Ints("strides", strides)
      .Ints("paddings", paddings);
}

class PoolOpTest : public OpTest {};

TEST_F(PoolOpTest, OutputSizes) {
  struct Case {
    const char* what;
    Dims x;
    Desc desc;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      {"padded", {1, 3, 7, 7}, Pool({3, 3}, {2, 2}, {1, 1}), Dims{1, 3, 4, 4}},
      {"padded, ceil mode",
       {1, 3, 7, 7},
       Pool({3, 3}, {2, 2}, {1, 1}).Attr("ceil_mode", true),
       Dims{1, 3, 4, 4}},
      {"unpadded", {1, 3, 7, 7}, Pool({3, 3}, {2, 2}, {0, 0}), Dims{1, 3, 3, 3}},
      {"unpadded, ceil mode",
       {1, 3, 7, 7},
       Pool({3, 3}, {2, 2}, {0, 0}).Attr("ceil_mode", true),
       Dims{1, 3, 3, 3}},
      {"even, ceil mode",
       {1, 3, 8, 8},
       Pool({3, 3}, {2, 2}, {0, 0}).Attr("ceil_mode", true),
       Dims{1, 3, 4, 4}},
      {"even", {1, 3, 8, 8}, Pool({3, 3}, {2, 2}, {0, 0}), Dims{1, 3, 3, 3}},
      {"global",
       {1, 3, 7, 7},
       Pool({3, 3}, {1, 1}, {1, 1}).Attr("global_pooling", true),
       Dims{1, 3, 1, 1}},
      {"adaptive",
       {1, 3, 9, 5},
       Pool({2, 2}, {1, 1}, {1, 1}).Attr("adaptive", true),
       Dims{1, 3, 2, 2}},
      {"SAME",
       {1, 3, 7, 7},
       Pool({3, 3}, {2, 2}, {0, 0}).Text("padding_algorithm", "SAME"),
       Dims{1, 3, 4, 4}},
      {"VALID",
       {1, 3, 7, 7},
       Pool({3, 3}, {2, 2}, {1, 1}).Text("padding_algorithm", "VALID"),
       Dims{1, 3, 3, 3}},
      {"three-dimensional X", {3, 7, 7}, Pool({3, 3}, {2, 2}, {0, 0}), std::nullopt},
      {"three kernel sizes on four dimensions",
       {1, 3, 7, 7},
       Pool({3, 3, 3}, {2, 2, 2}, {0, 0}),
       std::nullopt},
      // Paddings hold two axes: a five-dimensional X cannot be padded.
      {"five dimensions", {1, 3, 7, 7, 7}, Pool({3, 3, 3}, {2, 2, 2}, {0, 0}), std::nullopt},
      {"five dimensions, SAME",
       {1, 3, 7, 7, 7},
       Pool({3, 3, 3}, {2, 2, 2}, {0, 0}).Text("padding_algorithm", "SAME"),
       std::nullopt},
      {"strides against kernel sizes", {1, 3, 7, 7}, Pool({3, 3}, {2}, {0, 0}), std::nullopt},
      {"stride 0", {1, 3, 7, 7}, Pool({3, 3}, {2, 0}, {0, 0}), std::nullopt},
      {"SAME stride 0",
       {1, 3, 7, 7},
       Pool({3, 3}, {0, 2}, {0, 0}).Text("padding_algorithm", "SAME"),
       std::nullopt},
      // (7 - 0) / 1 + 1 = 8: the kernel sizes are not part of the check.
      {"kernel size 0", {1, 3, 7, 7}, Pool({0, 3}, {1, 1}, {0, 0}), Dims{1, 3, 8, 5}},
      // (7 - 3) / -2 + 1 = -1: no full window, sized as it comes.
      {"negative stride", {1, 3, 7, 7}, Pool({3, 3}, {-2, 1}, {0, 0}), Dims{1, 3, -1, 5}},
      // A plane of one row: (1 - 1) / -1 + 1 = 1.
      {"negative stride, one row", {1, 3, 1, 7}, Pool({1, 3}, {-1, 1}, {0, 0}), Dims{1, 3, 1, 5}},
      {"wide", {1, 1, 1, 3000000000}, Pool({1, 1}, {1, 1}, {0, 0}), Dims{1, 1, 1, 3000000000}},
      // (2 - 5) / 1 + 1 = -2; (2 - 3) / 1 + 1 = 0 is an empty output.
      {"window larger than the plane",
       {1, 3, 2, 2},
       Pool({5, 5}, {1, 1}, {0, 0}),
       Dims{1, 3, -2, -2}},
      {"no full window", {1, 3, 2, 2}, Pool({3, 3}, {1, 1}, {0, 0}), Dims{1, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    auto got = Infer(c.desc, {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << c.what;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.what;
    }
  }
}

// The kernel's copy shares the rewritten paddings but keeps the attribute's
// kernel size under global pooling.
TEST_F(PoolOpTest, KernelCopySharesPaddingsNotKernelSize) {
  Shape("x", {1, 3, 7, 7});
  auto op = Attach(Pool({3, 3}, {1, 1}, {1, 2}).Attr("global_pooling", true));
  Probe probe;
  auto& copy = KernelRecord<PoolParam>(op.get(), &probe);
  EXPECT_EQ(*copy.paddings, (std::vector<int32_t>{1, 1, 2, 2}));
  EXPECT_TRUE(copy.exclusive);
  EXPECT_FALSE(copy.adaptive);
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(*copy.paddings, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(copy.ksize, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(op->DebugString(), "pool2d");

  Shape("x", {1, 3, 7, 7});
  auto same = Attach(Pool({3, 3}, {2, 2}, {0, 0}).Text("padding_algorithm", "SAME"));
  auto& same_copy = KernelRecord<PoolParam>(same.get(), &probe);
  ASSERT_TRUE(same->CheckShape() && same->InferShape());
  EXPECT_EQ(*same_copy.paddings, (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(PoolOpTest, AttachFailuresAndOutputSizeFormula) {
  Shape("x", {1, 3, 7, 7});
  const Desc failing[] = {
      Pool({3, 3}, {1, 1}, {1}),
      Pool({3, 3}, {1, 1}, {1, 1}).Attr<int32_t>("ceil_mode", 1),
      Desc("pool2d").In("X", {"x"}).Out("Out", {"out"}).Ints("ksize", {3, 3}),
      Pool({3, 3}, {1, 1}, {1, 1}).In("X", {"missing"}),
  };
  for (const auto& desc : failing) {
    scope_.Var("out");
    auto op = OpLiteFactory::Global().Create("pool2d");
    EXPECT_THROW(op->Attach(desc, &scope_), std::exception);
  }
  EXPECT_EQ(PoolOutputSize(7, 3, 1, 1, 2, false), 4);
  EXPECT_EQ(PoolOutputSize(8, 3, 0, 0, 2, true), 4);
  EXPECT_EQ(PoolOutputSize(8, 3, 0, 0, 2, false), 3);
  EXPECT_THROW(PoolOutputSize(8, 3, 0, 0, 0, false), std::exception);
  // (8 - 2 + 0 + 0) / -3 + 1 = -1: the division truncates toward zero.
  EXPECT_EQ(PoolOutputSize(8, 2, 0, 0, -3, false), -1);
}

// Only the first run is checked: a later X is inferred as it is, as long as
// it has the extents that the inference reads.
TEST_F(PoolOpTest, LaterRunsAreNotCheckedAgain) {
  Shape("x", {1, 3, 7, 7});
  auto op = Attach(Pool({3, 3}, {2, 2}, {1, 1}));
  ASSERT_TRUE(op->CheckShape());
  Shape("x", {1, 3, 7, 7, 5});
  EXPECT_EQ(CheckOf(*op), Verdict::kFalse);
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 3, 4, 4}));
  // X without a second window axis has no extent to read.
  Shape("x", {1, 3, 7});
  EXPECT_FALSE(op->InferShape());

  // Global pooling takes every axis after the first two; SAME walks the strides.
  Shape("x", {1, 3, 7, 7});
  auto global = Attach(Pool({3, 3}, {1, 1}, {0, 0}).Attr("global_pooling", true));
  ASSERT_TRUE(global->CheckShape());
  Shape("x", {1, 3, 7});
  ASSERT_TRUE(global->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 3, 1}));
  Shape("x", {1, 3, 7, 7, 7});
  EXPECT_FALSE(global->InferShape());
  Shape("x", {1, 3, 7, 7});
  auto same = Attach(Pool({3, 3}, {2, 2}, {0, 0}).Text("padding_algorithm", "SAME"));
  ASSERT_TRUE(same->CheckShape());
  Shape("x", {1, 3, 7});
  EXPECT_FALSE(same->InferShape());
}

}  // namespace
}  // namespace varsok::lite::operators::testing
