// "deformable_conv": output sizes, the padding expansion, the grouping
// checks and the fused activation.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

Desc Deformable(const Ints& strides, const Ints& paddings, const Ints& dilations,
                int32_t groups = 1, int32_t deformable_groups = 1) {
  return Desc("deformable_conv")
      .In("Input", {"x"})
      .In("Filter", {"f"})
      .In("Mask", {"mask"})
      .In("Offset", {"offset"})
      .Out("Output", {"out"})
      .Attr<int32_t>("deformable_groups", deformable_groups)
      .Attr<int32_t>("im2col_step", 1)
      .Ints("strides", strides)
      .Ints("paddings", paddings)
      .Ints("dilations", dilations)
      .Attr<int32_t>("groups", groups);
}

class DeformableConvOpTest : public OpTest {
 protected:
  void SetUp() override {
    Shape("x", {1, 3, 5, 5})->set_lod({{0, 1}});
    Shape("f", {8, 3, 3, 3});
    Shape("mask", {1, 9, 5, 5});
    Shape("offset", {1, 18, 5, 5});
  }
};

TEST_F(DeformableConvOpTest, Sizes) {
  const std::optional<std::vector<Dims>> refused;
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1}), {"out"}), One({1, 8, 5, 5}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
  EXPECT_EQ(Infer(Deformable({2, 2}, {1, 1}, {1, 1}), {"out"}), One({1, 8, 3, 3}));
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {2, 2}), {"out"}), One({1, 8, 3, 3}));
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 2}, {1, 1}), {"out"}), One({1, 8, 5, 7}));
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1, 2, 2}, {1, 1}), {"out"}), One({1, 8, 5, 7}));
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1}, 2, 1), {"out"}), refused);
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1}, 3, 3), {"out"}), refused);
  // Division by zero is refused first.
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1}, 0, 0), {"out"}), refused);
  EXPECT_EQ(Infer(Deformable({0, 1}, {1, 1}, {1, 1}), {"out"}), refused);
  EXPECT_EQ(Infer(Deformable({1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1}), {"out"}), refused);
  // An image smaller than the dilated filter: (5 - 9) / 1 + 1 = -3 and
  // (5 - 7) / 2 + 1 = 0, sized as they come.
  EXPECT_EQ(Infer(Deformable({1, 1}, {0, 0}, {4, 4}), {"out"}), One({1, 8, -3, -3}));
  EXPECT_EQ(Infer(Deformable({2, 2}, {0, 0}, {3, 3}), {"out"}), One({1, 8, 0, 0}));
  // Negative groups and a dilation beyond those the strides read are not
  // part of the check.
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1}, -2, -2), {"out"}), One({1, 8, 5, 5}));
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1, 3}), {"out"}), One({1, 8, 5, 5}));
  // A plane of one row with stride -1: (1 + 0 + 0 - 1) / -1 + 1 = 1.
  Shape("x", {1, 3, 1, 5});
  Shape("f", {8, 3, 1, 3});
  EXPECT_EQ(Infer(Deformable({-1, 1}, {0, 0}, {1, 1}), {"out"}), One({1, 8, 1, 3}));
  Shape("f", {8, 3, 3, 3});
  Shape("x", {1, 3, 5, 5, 1});
  EXPECT_EQ(Infer(Deformable({1, 1}, {1, 1}, {1, 1}), {"out"}), refused);
}

// Only the first run is checked: a later Input is inferred as it is, as long
// as it has the extents that the inference reads.
TEST_F(DeformableConvOpTest, LaterRunsAreNotCheckedAgain) {
  auto op = Attach(Deformable({1, 1}, {1, 1}, {1, 1}));
  ASSERT_TRUE(op->CheckShape());
  Shape("x", {1, 3, 7, 7, 2});
  EXPECT_FALSE(op->CheckShape());
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 8, 7, 7}));
  Shape("x", {1, 3, 7});
  EXPECT_FALSE(op->InferShape());
}

TEST_F(DeformableConvOpTest, AttachAndCache) {
  EXPECT_ANY_THROW(Attach(Deformable({1, 1}, {1, 1, 1}, {1, 1})));
  EXPECT_ANY_THROW(Attach(
      Deformable({1, 1}, {1, 1}, {1, 1}).Attr("with_act", true).Text("act_type", "sigmoid")));
  auto op = Attach(Deformable({1, 1}, {1, 1}, {1, 1})
                       .Attr("with_act", true)
                       .Text("act_type", "leaky_relu")
                       .Attr<float>("leaky_relu_alpha", 0.2f));
  Probe probe;
  const auto& record = KernelRecord<DeformableConvParam>(op.get(), &probe);
  EXPECT_EQ(record.conv_param.bias, nullptr);
  EXPECT_TRUE(record.conv_param.activation_param.act_enabled);
  EXPECT_EQ(record.conv_param.activation_param.act_type, ActivationType::kLeakyRelu);
  EXPECT_EQ(record.conv_param.activation_param.leaky_relu_alpha, 0.2f);
  EXPECT_EQ(*record.conv_param.paddings, (Ints{1, 1, 1, 1}));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  Get("out")->Resize(std::vector<int64_t>{2});
  // The kernel's copy shares the paddings: without them the inference would
  // give 3 x 3, so only the cache can give back 5 x 5 while X stays.
  *record.conv_param.paddings = Ints{0, 0, 0, 0};
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 8, 5, 5}));
  Get("x")->Resize(std::vector<int64_t>{1, 3, 7, 7});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 8, 5, 5}));
}

class RetinanetOpTest : public OpTest {};

TEST_F(RetinanetOpTest, OnlyTheFirstLevelIsChecked) {
  auto retina = [](const std::vector<std::string>& boxes, const std::vector<std::string>& scores,
                   const std::vector<std::string>& anchors) {
    return Desc("retinanet_detection_output")
        .In("BBoxes", boxes)
        .In("Scores", scores)
        .In("Anchors", anchors)
        .In("ImInfo", {"info"})
        .Out("Out", {"out"})
        .Attr<float>("score_threshold", 0.05f)
        .Attr<int32_t>("nms_top_k", 100)
        .Attr<float>("nms_threshold", 0.3f)
        .Attr<float>("nms_eta", 1.0f)
        .Attr<int32_t>("keep_top_k", 50);
  };
  Shape("b0", {1, 100, 4});
  Shape("s0", {1, 100, 80});
  Shape("a0", {100, 4});
  Shape("b1", {1, 25, 4});
  Shape("s1", {1, 25, 80});
  Shape("a1", {25, 4});
  Shape("info", {1, 3});
  const std::optional<std::vector<Dims>> refused;
  EXPECT_EQ(Infer(retina({"b0"}, {"s0"}, {"a0"}), {"out"}), One({100, 6}));
  EXPECT_EQ(Infer(retina({"b0", "b1"}, {"s0", "s1"}, {"a0", "a1"}), {"out"}), One({100, 6}));
  EXPECT_EQ(Infer(retina({"b0", "b1"}, {"s0"}, {"a0", "a1"}), {"out"}), refused);
  // A later level of another shape passes; the kernel checks it when it runs.
  EXPECT_EQ(Infer(retina({"b0", "b1"}, {"s0", "s0"}, {"a0", "a1"}), {"out"}), One({100, 6}));
  Shape("b2", {1, 100, 5});
  EXPECT_EQ(Infer(retina({"b0", "b2"}, {"s0", "s1"}, {"a0", "a0"}), {"out"}), One({100, 6}));
  EXPECT_EQ(Infer(retina({"b0"}, {"s0"}, {"a1"}), {"out"}), refused);
  // The anchors' width is not part of the check.
  Shape("a5", {100, 5});
  EXPECT_EQ(Infer(retina({"b0"}, {"s0"}, {"a5"}), {"out"}), One({100, 6}));
  Shape("b5", {1, 100, 5});
  EXPECT_EQ(Infer(retina({"b5"}, {"s0"}, {"a0"}), {"out"}), refused);
  EXPECT_EQ(Infer(retina({}, {}, {}), {"out"}), refused);
  EXPECT_ANY_THROW(Attach(Desc(retina({"b0"}, {"s0"}, {"a0"})).In("ImInfo", {})));

  // The inference does not check again: with the scores grown apart from the
  // boxes it still gives b[1] rows of b[2] + 2 values.
  auto op = Attach(retina({"b0"}, {"s0"}, {"a0"}));
  ASSERT_EQ(CheckOf(*op), Verdict::kTrue);
  Shape("s0", {1, 50, 80});
  EXPECT_EQ(CheckOf(*op), Verdict::kFalse);
  EXPECT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({100, 6}));
  Shape("b0", {1, 40, 5});
  EXPECT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({40, 7}));
  // Boxes without a third dimension have no extent to read.
  Shape("b0", {40, 4});
  EXPECT_ANY_THROW(op->InferShape());
}

}  // namespace
}  // namespace varsok::lite::operators::testing
