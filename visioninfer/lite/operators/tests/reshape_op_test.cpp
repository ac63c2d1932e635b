#include "visioninfer/lite/operators/reshape_op.h"

#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"

namespace varsok::lite::operators {
namespace {

TEST(ValidateShapeTest, ResolvesCopiesAndOneUnknown) {
  const DDimLite x(std::vector<int64_t>{2, 3, 4});
  struct Case {
    std::vector<int32_t> shape;
    std::vector<int64_t> expected;
  };
  const Case cases[] = {
      {{0, -1}, {2, 12}}, {{-1}, {24}}, {{4, 0, 2}, {4, 3, 2}}, {{2, 3, 4}, {2, 3, 4}}};
  for (const auto& c : cases) EXPECT_EQ(ValidateShape(c.shape, x), c.expected);
  const std::vector<std::vector<int32_t>> failures = {
      {5, -1}, {0, 0, 0, 0}, {-1, -1}, {-2, 12}, {2, 3, 5}, {}, {0, -1, 0, 0}};
  for (const auto& shape : failures) {
    EXPECT_THROW(ValidateShape(shape, x), std::exception) << ::testing::PrintToString(shape);
  }
  // An unset input dimension leaves the unknown entry as it is.
  EXPECT_EQ(ValidateShape({2, -1}, DDimLite(std::vector<int64_t>{-1, 4})),
            (std::vector<int64_t>{2, -1}));
  EXPECT_TRUE(ValidateShape({}, DDimLite(std::vector<int64_t>{1})).empty());
}

class ReshapeOpTest : public ::testing::Test {
 protected:
  ReshapeOpTest() {
    x_ = scope_.Var("x")->GetMutable<TensorLite>();
    x_->Resize(std::vector<int64_t>{2, 3, 4});
    x_->set_lod({{0, 2}});
    scope_.Var("out");
    scope_.Var("xshape");
  }

  TensorLite* Int32Tensor(const std::string& name, const std::vector<int32_t>& values) {
    auto* t = scope_.Var(name)->GetMutable<TensorLite>();
    t->Resize(std::vector<int64_t>{static_cast<int64_t>(values.size())});
    std::copy(values.begin(), values.end(), t->mutable_data<int32_t>());
    return t;
  }

  // Attaches and infers; the output's dims.
  std::vector<int64_t> Infer(const general::OpDesc& desc) {
    auto op = OpLiteFactory::Global().Create(desc.Type());
    op->Attach(desc, &scope_);
    EXPECT_TRUE(op->CheckShape());
    op->InferShape();
    return scope_.FindVar("out")->Get<TensorLite>().dims().data();
  }

  general::OpDesc Desc(const std::string& type, const std::vector<int32_t>& shape) {
    general::OpDesc desc;
    desc.SetType(type);
    desc.SetInput("X", {"x"});
    desc.SetOutput("Out", {"out"});
    if (type == "reshape2") desc.SetOutput("XShape", {"xshape"});
    desc.SetAttr<std::vector<int32_t>>("shape", shape);
    return desc;
  }

  Scope scope_;
  TensorLite* x_;
};

TEST_F(ReshapeOpTest, ShapeSourcesInOrder) {
  general::OpDesc desc = Desc("reshape", {24});
  EXPECT_EQ(Infer(desc), (std::vector<int64_t>{24}));
  Int32Tensor("shape", {3, 8});
  desc.SetInput("Shape", {"shape"});
  EXPECT_EQ(Infer(desc), (std::vector<int64_t>{3, 8}));
  Int32Tensor("s0", {6});
  Int32Tensor("s1", {4});
  desc.SetInput("ShapeTensor", {"s0", "missing", "s1"});
  EXPECT_EQ(Infer(desc), (std::vector<int64_t>{6, 4}));
  EXPECT_EQ(scope_.FindVar("out")->Get<TensorLite>().lod(), x_->lod());
  // A "Shape" tensor without data falls back to the attribute.
  general::OpDesc empty_shape = Desc("reshape", {-1});
  scope_.Var("unset")->GetMutable<TensorLite>();
  empty_shape.SetInput("Shape", {"unset"});
  EXPECT_EQ(Infer(empty_shape), (std::vector<int64_t>{24}));
}

TEST_F(ReshapeOpTest, Reshape2GivesXShape) {
  EXPECT_EQ(Infer(Desc("reshape2", {0, -1})), (std::vector<int64_t>{2, 12}));
  const auto& xshape = scope_.FindVar("xshape")->Get<TensorLite>();
  EXPECT_EQ(xshape.dims().data(), (std::vector<int64_t>{0, 2, 3, 4}));
  EXPECT_EQ(xshape.lod(), x_->lod());
  EXPECT_EQ(OpLiteFactory::Global().Create("reshape2")->DebugString(), "reshape2");
}

TEST_F(ReshapeOpTest, RefusesBadShapeSources) {
  // An empty attribute with no tensors.
  EXPECT_THROW(Infer(Desc("reshape", {})), std::exception);
  // Shape tensors of another precision, or holding fewer bytes than they claim.
  auto* floats = scope_.Var("floats")->GetMutable<TensorLite>();
  floats->Resize(std::vector<int64_t>{2});
  floats->mutable_data<float>();
  general::OpDesc desc = Desc("reshape", {24});
  desc.SetInput("Shape", {"floats"});
  EXPECT_THROW(Infer(desc), std::exception);
  TensorLite* lying = Int32Tensor("lying", {3, 8});
  lying->Resize(std::vector<int64_t>{1000});
  desc.SetInput("Shape", {"lying"});
  EXPECT_THROW(Infer(desc), std::exception);
  general::OpDesc listed = Desc("reshape", {24});
  listed.SetInput("ShapeTensor", {"nowhere"});
  auto op = OpLiteFactory::Global().Create("reshape");
  EXPECT_THROW(op->Attach(listed, &scope_), std::exception);
}

TEST_F(ReshapeOpTest, CachedInferenceKeysOnX) {
  Int32Tensor("shape", {3, 8});
  general::OpDesc desc = Desc("reshape", {24});
  desc.SetInput("Shape", {"shape"});
  auto op = OpLiteFactory::Global().Create("reshape");
  op->Attach(desc, &scope_);
  op->InferShape();
  Int32Tensor("shape", {4, 6});
  op->InferShape();
  EXPECT_EQ(scope_.FindVar("out")->Get<TensorLite>().dims().data(), (std::vector<int64_t>{3, 8}));
}

}  // namespace
}  // namespace varsok::lite::operators
