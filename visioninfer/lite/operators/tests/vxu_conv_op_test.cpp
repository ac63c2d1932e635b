// The accelerator's fused convolution blocks: the feature extractors' sizes
// and bias placeholders, the block's max tensor, and "__vxu__conv2d"'s
// padding forms, algorithms and channel checks.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/tests/op_test_helpers.h"
#include "visioninfer/lite/operators/vxu_op_params.h"

namespace varsok::lite::operators::testing {
namespace {

class VXUConvOpTest : public OpTest {};

// Filter and MaxFilter are passed as empty lists and still attach, so a test needs tensors only
// for "x" and for the biases it names.
Desc ResNet(const std::string& type, const Names& bias = {}) {
  return Desc(type)
      .In("Input", {"x"})
      .In("Filter", {})
      .In("Bias", bias)
      .In("MaxFilter", {})
      .Out("Output", {"out"});
}

TEST_F(VXUConvOpTest, FeatureExtractorSizes) {
  // "x" and "out" start with different LoDs, so the check after the first inference can tell a
  // kept LoD from a copied one: "out" still has {{0, 1}}, not x's {{0, 8}}.
  Shape("x", {8, 3, 224, 224})->set_lod({{0, 8}});
  Shape("out", {1})->set_lod({{0, 1}});
  EXPECT_EQ(Infer(ResNet("__vxu__resnet50"), {"out"}), One({8, 2048, 1, 1}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
  EXPECT_EQ(Infer(ResNet("__vxu__resnet50_d"), {"out"}), One({8, 2048, 1, 1}));
  // The cbam form builds a new rank-2 shape from dimension 0 alone, {8, 64}, where the other two
  // extractors rewrite dimensions of the input's shape in place.
  EXPECT_EQ(Infer(ResNet("__vxu__resnet_cbam").Attr<float>("pool_p", 2.0f), {"out"}), One({8, 64}));
  Shape("x", {2, 3, 4, 5, 6});
  // Dimensions past the third are carried over: {2, 3, 4, 5, 6} becomes {2, 2048, 1, 1, 6}.
  EXPECT_EQ(Infer(ResNet("__vxu__resnet50"), {"out"}), One({2, 2048, 1, 1, 6}));
  // Dimensions 1 to 3 must exist to be replaced.
  Shape("x", {2, 3, 4});
  EXPECT_EQ(Infer(ResNet("__vxu__resnet50"), {"out"}), std::nullopt);
  Shape("x", {});
  // Even the cbam form needs a dimension 0 to keep, so a rank-0 input is refused.
  EXPECT_EQ(Infer(ResNet("__vxu__resnet_cbam").Attr<float>("pool_p", 1.0f), {"out"}), std::nullopt);
}

TEST_F(VXUConvOpTest, ExtractorBindings) {
  Shape("x", {1, 3, 8, 8});
  // The two "placeholder" names get no variable, so their null entries come from the name itself;
  // an ordinary name without a variable, such as "nowhere" below, throws instead.
  for (const char* name : {"b0", "placehold"}) Shape(name, {4});
  auto op = Attach(ResNet("__vxu__resnet_cbam", {"b0", "placeholder", "placeholder_7", "placehold"})
                       .Attr<float>("pool_p", 3.0f));
  Probe probe;
  const auto& cbam = KernelRecord<VXUResNetCbamParam>(op.get(), &probe);
  // A placeholder keeps its slot as a null entry. Dropping it would shift "placehold" from index 3
  // to 1 and pair later biases with the wrong layers.
  ASSERT_EQ(cbam.Bias.size(), 4u);
  EXPECT_EQ(cbam.Bias[0], Get("b0"));
  EXPECT_EQ(cbam.Bias[1], nullptr);
  EXPECT_EQ(cbam.Bias[2], nullptr);
  // "placehold" is shorter than the placeholder prefix, so it is an ordinary name and is bound to
  // its tensor.
  EXPECT_EQ(cbam.Bias[3], Get("placehold"));
  EXPECT_EQ(cbam.pool_p, 3.0f);
  // The attribute is required; a listed bias must hold a tensor.
  auto bare = OpLiteFactory::Global().Create("__vxu__resnet_cbam");
  EXPECT_ANY_THROW(bare->Attach(ResNet("__vxu__resnet_cbam"), &scope_));
  scope_.Var("unset");
  EXPECT_ANY_THROW(
      bare->Attach(ResNet("__vxu__resnet_cbam", {"unset"}).Attr<float>("pool_p", 1.0f), &scope_));
  EXPECT_ANY_THROW(
      bare->Attach(ResNet("__vxu__resnet_cbam", {"nowhere"}).Attr<float>("pool_p", 1.0f), &scope_));

  auto resnet = Attach(ResNet("__vxu__resnet50"));
  Probe probe2;
  const auto& plain = KernelRecord<VXUResNet50Param>(resnet.get(), &probe2);
  EXPECT_TRUE(plain.Filter.empty() && plain.Bias.empty() && plain.MaxFilter.empty());
  EXPECT_EQ(resnet->DebugString(), "ResNet50");
}

// Every integer list gets the same {1, 2}, which is enough because the values are only carried to
// the kernel's record; the inferred shapes do not depend on them. "InputMax" and its flag are left
// out, as the optional part.
Desc BlockFuse() {
  Desc d("__vxu__block_fuse_op");
  d.In("Input", {"x"}).In("Filter", {"f"}).In("FilterMax", {"fm"}).In("Bias", {"b"});
  d.Out("Output", {"out"}).Out("OutputMax", {"om"});
  for (const char* list : {"op_type", "place_x", "place_y", "place_z", "filter_dims", "strides",
                           "paddings", "dilations", "groups", "act_type", "block_lod"}) {
    d.Ints(list, {1, 2});
  }
  d.Floats("act_param", {0.5f});
  return d;
}

TEST_F(VXUConvOpTest, BlockFuseKeepsTheOutputAndSizesItsMax) {
  Shape("x", {1, 3, 8, 8})->set_lod({{0, 1}});
  // The operator leaves Output's dimensions as it finds them, so {5, 5} has to survive the
  // inference although x is {1, 3, 8, 8}. Only the LoD is taken from x.
  Shape("out", {5, 5});
  // These variables exist but hold no tensor yet, and that suffices here, unlike the listed biases
  // of the extractors, which throw when empty.
  for (const char* name : {"f", "fm", "b", "om"}) scope_.Var(name);
  EXPECT_EQ(Infer(BlockFuse(), {"out", "om"}), (std::vector<Dims>{{5, 5}, {4}}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));

  auto op = Attach(BlockFuse());
  Probe probe;
  const auto& r = KernelRecord<VXUBlockFuseParam>(op.get(), &probe);
  // Without "has_input_max" the field stays null, so a kernel has to test it before reading.
  EXPECT_EQ(r.InputMax, nullptr);
  EXPECT_EQ(r.block_lod, (Ints{1, 2}));
  EXPECT_EQ(r.act_param, (std::vector<float>{0.5f}));

  auto flagged = BlockFuse().In("InputMax", {"im"}).Attr("has_input_max", true);
  auto fresh = OpLiteFactory::Global().Create("__vxu__block_fuse_op");
  // Once the flag is set the input is mandatory: "im" has no variable yet, so the attach throws.
  // Creating the variable is all the next attach needs.
  EXPECT_ANY_THROW(fresh->Attach(flagged, &scope_));
  scope_.Var("im");
  auto with_max = Attach(flagged);
  Probe probe2;
  EXPECT_EQ(KernelRecord<VXUBlockFuseParam>(with_max.get(), &probe2).InputMax, Get("im"));
  // The presence tests come first.
  auto missing = BlockFuse().Out("OutputMax", {"absent"});
  EXPECT_ANY_THROW(fresh->Attach(missing, &scope_));
}

// Gives the attributes shared by the convolution tests and names no "padding_algorithm", "Bias" or
// "Branch"; tests add those to the returned descriptor.
Desc Conv(const Ints& strides, const Ints& paddings, const Ints& dilations, int32_t groups = 1) {
  return Desc("__vxu__conv2d")
      .In("Input", {"x"})
      .In("Filter", {"f"})
      .In("FilterMax", {"fm"})
      .Out("Output", {"out"})
      .Out("OutputMax", {"om"})
      .Ints("strides", strides)
      .Ints("paddings", paddings)
      .Ints("dilations", dilations)
      .Attr<int32_t>("groups", groups)
      .Attr<int32_t>("act_type", 1)
      .Attr<float>("act_param", 0.0f)
      .Ints("filter_dims", {})
      .Attr("has_branch", false);
}

// An empty output means that the shape check passes but the inference must refuse. The paddings
// and dilations after the run are compared in either case.
struct ConvCase {
  Dims input, filter;
  Ints strides, paddings, dilations;
  std::string algorithm;
  std::optional<Dims> output;
  Ints paddings_after, dilations_after;
};

TEST_F(VXUConvOpTest, Conv2dSizesAndPaddingAlgorithms) {
  // Each axis gives (input + both paddings - extent) / stride + 1, with extent = dilation *
  // (kernel - 1) + 1. The first case is (32 + 2 - 3) / 1 + 1 = 32. "SAME" aims at the input over
  // the stride rounded up: 7 / 2 gives 4, which needs (4 - 1) * 2 + 3 - 7 = 2 of padding, split 1
  // and 1, with the dilations reset to 1. "VALID" clears the paddings: (7 - 3) / 1 + 1 = 5.
  // Channels come from the filter's dimension 0.
  const ConvCase cases[] = {
      {{1, 16, 32, 32},
       {32, 16, 3, 3},
       {1, 1},
       {1, 1},
       {1, 1},
       "",
       Dims{1, 32, 32, 32},
       {1, 1, 1, 1},
       {1, 1}},
      {{1, 8, 7, 7},
       {8, 8, 3, 3},
       {2, 2},
       {0, 0},
       {2, 2},
       "SAME",
       Dims{1, 8, 4, 4},
       {1, 1, 1, 1},
       {1, 1}},
      {{1, 8, 7, 7},
       {8, 8, 3, 3},
       {1, 1},
       {1, 1, 1, 1},
       {1, 1},
       "VALID",
       Dims{1, 8, 5, 5},
       {0, 0, 0, 0},
       {1, 1}},
      // (2 − 5) / 2 + 1 truncates to 0.
      {{1, 1, 2, 2},
       {1, 1, 5, 5},
       {2, 2},
       {0, 0},
       {1, 1},
       "",
       Dims{1, 1, 0, 0},
       {0, 0, 0, 0},
       {1, 1}},
      // Four paddings are the pairs of each axis.
      {{1, 1, 8, 8},
       {2, 1, 3, 3},
       {1, 1},
       {1, 2, 3, 4},
       {1, 1},
       "",
       Dims{1, 2, 9, 13},
       {1, 2, 3, 4},
       {1, 1}},
      // The extent is not checked: (2 - 9) / 1 + 1 = -6.
      {{1, 1, 2, 2},
       {1, 1, 9, 9},
       {1, 1},
       {0, 0},
       {1, 1},
       "",
       Dims{1, 1, -6, -6},
       {0, 0, 0, 0},
       {1, 1}},
      // A negative stride divides as any other: (1 - 1) / -1 + 1 = 1.
      {{1, 1, 1, 5},
       {1, 1, 1, 1},
       {-1, 1},
       {0, 0},
       {1, 1},
       "",
       Dims{1, 1, 1, 5},
       {0, 0, 0, 0},
       {1, 1}},
      // A stride of 0 passes the check and fails the inference's division.
      {{1, 1, 5, 5}, {1, 1, 1, 1}, {0, 1}, {0, 0}, {1, 1}, "", std::nullopt, {0, 0, 0, 0}, {1, 1}},
  };
  for (const auto& c : cases) {
    Shape("x", c.input)->set_lod({{0, 1}});
    Shape("f", c.filter);
    scope_.Var("fm");
    Desc d = Conv(c.strides, c.paddings, c.dilations);
    if (!c.algorithm.empty()) d.Text("padding_algorithm", c.algorithm);
    auto op = Attach(d);
    Probe probe;
    // The record is taken before the inference on purpose: the comparisons below then show that
    // the rewritten paddings and dilations reach a kernel that already has its parameters.
    const auto& r = KernelRecord<VXUConv2dParam>(op.get(), &probe);
    ASSERT_EQ(OpTest::CheckOf(*op), Verdict::kTrue) << Get("x")->dims().repr();
    // A refused inference is reported (the runtime program stops the run on it).
    bool inferred = false;
    // The inference may refuse by returning false or by throwing; both leave the flag false and
    // count as the same refusal.
    try {
      inferred = op->InferShape();
    } catch (const std::exception&) {
    }
    EXPECT_EQ(inferred, c.output.has_value());
    // The kernel's copy shares what the inference rewrote.
    EXPECT_EQ(*r.paddings, c.paddings_after);
    EXPECT_EQ(*r.dilations, c.dilations_after);
    if (c.output) {
      EXPECT_EQ(Get("out")->dims().data(), *c.output);
      // OutputMax has 4 elements whatever the size of the output.
      EXPECT_EQ(Get("om")->dims().data(), (Dims{4}));
      EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
    }
  }
}

TEST_F(VXUConvOpTest, Conv2dChecks) {
  struct Case {
    Dims input, filter;
    Ints strides, paddings;
    int32_t groups;
    Verdict verdict;
  };
  // The input's channels must equal the filter's dimension 1 times the groups, and the filter
  // count must divide by the groups. 1 * 32 = 32 passes, while 1 * 16 = 16 does not match 32. 16 *
  // 2 = 32 matches, but 31 filters do not split into 2 groups. The case with three strides has
  // four paddings because two would already fail the attach. With 0 groups the channels agree, 0 =
  // 0 * 0, so that case reaches the groups themselves.
  const Case cases[] = {
      {{1, 32, 8, 8}, {32, 1, 3, 3}, {1, 1}, {1, 1}, 32, Verdict::kTrue},
      {{1, 32, 8, 8}, {32, 1, 3, 3}, {1, 1}, {1, 1}, 16, Verdict::kThrows},
      {{1, 32, 8, 8}, {31, 16, 3, 3}, {1, 1}, {1, 1}, 2, Verdict::kThrows},
      {{1, 16, 32, 32}, {32, 16, 3, 3}, {1, 1, 1}, {1, 1, 1, 1}, 1, Verdict::kThrows},
      {{1, 16, 32}, {32, 16, 3}, {1}, {1, 1}, 1, Verdict::kThrows},
      {{1, 16, 8, 8}, {32, 16, 3}, {1, 1}, {1, 1}, 1, Verdict::kThrows},
      // Groups of 0 would divide the filters by zero: the check throws, as for
      // every other refusal. A stride of 0 is the inference's to refuse.
      {{1, 0, 8, 8}, {4, 0, 3, 3}, {1, 1}, {1, 1}, 0, Verdict::kThrows},
      {{1, 16, 8, 8}, {32, 16, 3, 3}, {0, 1}, {1, 1}, 1, Verdict::kTrue},
  };
  for (const auto& c : cases) {
    Shape("x", c.input);
    Shape("f", c.filter);
    scope_.Var("fm");
    auto op = Attach(Conv(c.strides, c.paddings, {1, 1}, c.groups));
    EXPECT_EQ(OpTest::CheckOf(*op), c.verdict) << Get("x")->dims().repr() << " " << c.groups;
  }
  // One dilation for two strides: the inference would read past it.
  Shape("x", {1, 16, 8, 8});
  Shape("f", {32, 16, 3, 3});
  EXPECT_EQ(OpTest::CheckOf(*Attach(Conv({1, 1}, {1, 1}, {1}))), Verdict::kThrows);
}

TEST_F(VXUConvOpTest, Conv2dOptionalInputs) {
  Shape("x", {1, 16, 8, 8});
  Shape("f", {32, 16, 3, 3});
  scope_.Var("fm");
  // Each attempt gets a new operator, so nothing bound by an earlier attach can influence the next
  // one.
  auto fresh = [] { return OpLiteFactory::Global().Create("__vxu__conv2d"); };
  // Three paddings, or two for three strides, fail the attach.
  EXPECT_ANY_THROW(fresh()->Attach(Conv({1, 1}, {1, 1, 1}, {1, 1}), &scope_));
  EXPECT_ANY_THROW(fresh()->Attach(Conv({1, 1, 1}, {1, 1}, {1, 1, 1}), &scope_));
  EXPECT_ANY_THROW(fresh()->Attach(Conv({1, 1}, {1, 1}, {1, 1}).Out("OutputMax", {"no"}), &scope_));

  // A "Bias" whose variable is missing stays null; a present one is bound.
  auto op = Attach(Conv({1, 1}, {1, 1}, {1, 1}).In("Bias", {"nowhere"}));
  Probe probe;
  const auto& r = KernelRecord<VXUConv2dParam>(op.get(), &probe);
  EXPECT_EQ(r.Bias, nullptr);
  EXPECT_EQ(r.Branch, nullptr);
  Shape("bias", {32});
  Shape("branch", {1, 32, 8, 8});
  auto bound = Attach(Conv({1, 1}, {1, 1}, {1, 1}).In("Bias", {"bias"}).In("Branch", {"branch"}));
  Probe probe2;
  const auto& b = KernelRecord<VXUConv2dParam>(bound.get(), &probe2);
  EXPECT_EQ(b.Bias, Get("bias"));
  EXPECT_EQ(b.Branch, Get("branch"));
  // Branch is bound because the descriptor lists it, even with "has_branch" false; the flag is
  // passed on separately and is not derived from the pointer.
  EXPECT_FALSE(b.has_branch);
  EXPECT_EQ(b.act_type, 1);
  // An existing but empty variable is not a tensor to read.
  scope_.Var("unset");
  EXPECT_ANY_THROW(fresh()->Attach(Conv({1, 1}, {1, 1}, {1, 1}).In("Bias", {"unset"}), &scope_));

  // The padding algorithm outlives a re-attach that does not name it.
  Shape("x", {1, 16, 7, 7});
  auto same = Attach(Conv({2, 2}, {0, 0}, {2, 2}).Text("padding_algorithm", "SAME"));
  ASSERT_TRUE(same->Attach(Conv({2, 2}, {0, 0}, {2, 2}), &scope_));
  ASSERT_EQ(OpTest::CheckOf(*same), Verdict::kTrue);
  ASSERT_TRUE(same->InferShape());
  // The size shows which algorithm ran: "SAME" gives 7 / 2 rounded up, 4. Had the second attach
  // cleared it, the dilated extent of 5 would give (7 - 5) / 2 + 1 = 2.
  EXPECT_EQ(Get("out")->dims().data(), (Dims{1, 32, 4, 4}));
}

}  // namespace
}  // namespace varsok::lite::operators::testing
