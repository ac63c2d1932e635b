/*
 * Exercises the shape check, the shape inference and the attach rules of the multiclass NMS types
 * without running a kernel. One helper builds a complete description, and another attaches it in a
 * scope of its own and returns the verdict of the check. The second test starts from the same
 * description, changes the optional slots, and then attaches one without attributes.
 */
#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"

namespace varsok::lite::operators {
namespace {

using Dims = std::vector<int64_t>;

general::OpDesc Nms(const std::string& type) {
  general::OpDesc desc;
  desc.SetType(type);
  desc.SetInput("BBoxes", {"boxes"});
  desc.SetInput("Scores", {"scores"});
  desc.SetOutput("Out", {"out"});
  desc.SetAttr<int32_t>("background_label", 0);
  desc.SetAttr<int32_t>("keep_top_k", 10);
  desc.SetAttr<int32_t>("nms_top_k", 10);
  desc.SetAttr<float>("score_threshold", 0.1f);
  desc.SetAttr<float>("nms_threshold", 0.3f);
  desc.SetAttr<float>("nms_eta", 1.0f);
  return desc;
}

// Returns what CheckShape says. The scope is declared before the operator, so it outlives the
// operator that was attached to it.
bool Check(const Dims& boxes, const Dims& scores, const std::string& type = "multiclass_nms") {
  Scope scope;
  scope.Var("boxes")->GetMutable<TensorLite>()->Resize(boxes);
  scope.Var("scores")->GetMutable<TensorLite>()->Resize(scores);
  // Out starts with dimensions that no input here would produce, so a write by shape inference
  // would show.
  scope.Var("out")->GetMutable<TensorLite>()->Resize(Dims{7, 7});
  auto op = OpLiteFactory::Global().Create(type);
  op->Attach(Nms(type), &scope);
  const bool ok = op->CheckShape();
  if (ok) {
    op->InferShape();
    // The kernel sizes Out; shape inference leaves it alone.
    EXPECT_EQ(scope.FindVar("out")->Get<TensorLite>().dims().data(), Dims({7, 7}));
  }
  return ok;
}

TEST(MulticlassNmsOpTest, ShapeCheck) {
  // With scores of rank 3, read as {batch, classes, boxes}, the box count must match the second
  // dimension of the boxes, and the last one must be among these five widths; 999 boxes against
  // 1000 scores fail.
  for (int64_t width : {4, 8, 16, 24, 32}) EXPECT_TRUE(Check({1, 1000, width}, {1, 80, 1000}));
  for (const Dims& boxes : {Dims{1, 1000, 5}, Dims{1, 1000, 12}, Dims{1, 999, 4}}) {
    EXPECT_FALSE(Check(boxes, {1, 80, 1000}));
  }
  // With scores of rank 2 the first two dimensions must agree, 81 against 80 being refused, and
  // the box width must be 4: 8, accepted above, is not accepted here.
  EXPECT_TRUE(Check({1000, 80, 4}, {1000, 80}, "multiclass_nms3"));
  EXPECT_FALSE(Check({1000, 80, 8}, {1000, 80}, "multiclass_nms2"));
  EXPECT_FALSE(Check({1000, 81, 4}, {1000, 80}));
  // Scores of rank 1 or 4 are refused, and so are boxes of rank 2.
  EXPECT_FALSE(Check({1, 4, 4}, {4}));
  EXPECT_FALSE(Check({1, 4, 4}, {1, 1, 1, 4}));
  EXPECT_FALSE(Check({4, 4}, {1, 1, 4}));
}

TEST(MulticlassNmsOpTest, OptionalArguments) {
  Scope scope;
  for (const char* name : {"boxes", "scores", "out", "index", "num"}) {
    scope.Var(name)->GetMutable<TensorLite>();
  }
  auto desc = Nms("multiclass_nms3");
  desc.SetInput("RoisNum", {"missing"});
  desc.SetOutput("Index", {"index"});
  desc.SetOutput("NmsRoisNum", {"num"});
  // A count tensor that names no variable of the scope fails the attach.
  EXPECT_ANY_THROW(OpLiteFactory::Global().Create("multiclass_nms3")->Attach(desc, &scope));
  // Clearing the slot is the only change, so the failure before it came from the unknown name and
  // not from the two extra outputs.
  desc.SetInput("RoisNum", {});
  auto op = OpLiteFactory::Global().Create("multiclass_nms3");
  EXPECT_NO_THROW(op->Attach(desc, &scope));
  EXPECT_EQ(op->DebugString(), "multiclass_nms");
  // A missing required attribute fails.
  general::OpDesc bare;
  bare.SetType("multiclass_nms");
  bare.SetInput("BBoxes", {"boxes"});
  bare.SetInput("Scores", {"scores"});
  bare.SetOutput("Out", {"out"});
  EXPECT_ANY_THROW(OpLiteFactory::Global().Create("multiclass_nms")->Attach(bare, &scope));
}

}  // namespace
}  // namespace varsok::lite::operators
