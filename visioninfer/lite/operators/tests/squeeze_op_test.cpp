#include "visioninfer/lite/operators/squeeze_op.h"

#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"

namespace varsok::lite::operators {
namespace {

class SqueezeOpTest : public ::testing::Test {
 protected:
  // Out's dims, or nullopt when check or inference throws.
  std::optional<std::vector<int64_t>> Infer(const std::string& type, std::vector<int64_t> x_dims,
                                            std::vector<int32_t> axes) {
    Scope scope;
    scope.Var("x")->GetMutable<TensorLite>()->Resize(x_dims);
    scope.Var("out");
    scope.Var("xshape");
    scope.Var("axes_tensor");
    for (const auto& [name, values] : tensors_) {
      auto* t = scope.Var(name)->GetMutable<TensorLite>();
      t->Resize(std::vector<int64_t>{static_cast<int64_t>(values.size())});
      std::copy(values.begin(), values.end(), t->mutable_data<int32_t>());
    }
    general::OpDesc desc;
    desc.SetType(type);
    desc.SetInput("X", {"x"});
    desc.SetOutput("Out", {"out"});
    if (type.back() == '2') desc.SetOutput("XShape", {"xshape"});
    if (!axes_tensor_.empty()) desc.SetInput("AxesTensor", {axes_tensor_});
    if (!axes_list_.empty()) desc.SetInput("AxesTensorList", axes_list_);
    desc.SetAttr<std::vector<int32_t>>("axes", axes);
    auto op = OpLiteFactory::Global().Create(type);
    op->Attach(desc, &scope);
    try {
      if (!op->CheckShape()) return std::nullopt;
      op->InferShape();
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (type.back() == '2') xshape_ = scope.FindVar("xshape")->Get<TensorLite>().dims().data();
    return scope.FindVar("out")->Get<TensorLite>().dims().data();
  }

  std::vector<std::pair<std::string, std::vector<int32_t>>> tensors_;
  std::string axes_tensor_;
  std::vector<std::string> axes_list_;
  std::vector<int64_t> xshape_;
};

using Dims = std::vector<int64_t>;

TEST_F(SqueezeOpTest, SqueezeRemovesOnes) {
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {}), Dims({3, 5}));
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {0}), Dims({3, 1, 5}));
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {-2}), Dims({1, 3, 5}));
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {0, 0}), Dims({3, 1, 5}));
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {1}), std::nullopt);
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {4}), std::nullopt);
  EXPECT_EQ(Infer("squeeze", {1, 3, 1, 5}, {-5}), std::nullopt);
  EXPECT_EQ(Infer("squeeze", {1, 1}, {}), Dims());
  // More dimensions than a fixed table would hold.
  EXPECT_EQ(Infer("squeeze", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}, {10}),
            Dims({1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(Infer("squeeze2", {1, 3}, {}), Dims({3}));
  EXPECT_EQ(xshape_, Dims({0, 1, 3}));
}

TEST_F(SqueezeOpTest, UnsqueezeInsertsOnes) {
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {0}), Dims({1, 3, 4}));
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {2}), Dims({3, 4, 1}));
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {-1}), Dims({3, 4, 1}));
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {0, 2}), Dims({1, 3, 1, 4}));
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {0, 0}), Dims({1, 1, 3, 4}));
  EXPECT_EQ(Infer("unsqueeze", {2, 3}, {1, 1}), Dims({2, 1, 1, 3}));
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {3}), std::nullopt);
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {-4}), std::nullopt);
  EXPECT_EQ(Infer("unsqueeze", {1, 1, 1, 1, 1}, {0, 0}), std::nullopt);
  EXPECT_EQ(Infer("unsqueeze", {1, 1, 1, 1, 1}, {0}), Dims({1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {}), std::nullopt);  // no source of axes
  EXPECT_EQ(Infer("unsqueeze2", {3}, {0}), Dims({1, 3}));
  EXPECT_EQ(xshape_, Dims({0, 3}));
}

TEST_F(SqueezeOpTest, UnsqueezeAxesSources) {
  tensors_ = {{"at", {1}}, {"l0", {0}}, {"l1", {2}}};
  axes_tensor_ = "at";
  axes_list_ = {"l0", "missing", "l1"};
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {0}), Dims({1, 3, 4}));  // the attribute wins
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {}), Dims({3, 1, 4}));   // then AxesTensor
  axes_tensor_.clear();
  EXPECT_EQ(Infer("unsqueeze", {3, 4}, {}), Dims({1, 3, 1, 4}));  // then the list
}

TEST_F(SqueezeOpTest, AttachNeedsXToHoldATensor) {
  Scope scope;
  scope.Var("x");
  scope.Var("out");
  general::OpDesc desc;
  desc.SetType("squeeze");
  desc.SetInput("X", {"x"});
  desc.SetOutput("Out", {"out"});
  EXPECT_THROW(OpLiteFactory::Global().Create("squeeze")->Attach(desc, &scope), std::exception);
  scope.Var("x")->GetMutable<TensorLite>();
  desc.SetType("squeeze2");
  desc.SetOutput("XShape", {"nowhere"});
  EXPECT_THROW(OpLiteFactory::Global().Create("squeeze2")->Attach(desc, &scope), std::exception);
}

// X, then Out, then "axes" are bound before a missing X refuses the attach,
// so Out's empty variable has become a tensor by then.
TEST_F(SqueezeOpTest, AttachBindsOutBeforeRefusingAMissingX) {
  for (const char* type : {"squeeze", "unsqueeze"}) {
    SCOPED_TRACE(type);
    Scope scope;
    scope.Var("out");
    general::OpDesc desc;
    desc.SetType(type);
    desc.SetInput("X", {"nowhere"});
    desc.SetOutput("Out", {"out"});
    EXPECT_THROW(OpLiteFactory::Global().Create(type)->Attach(desc, &scope), std::exception);
    EXPECT_TRUE(scope.FindVar("out")->IsType<TensorLite>());

    // Out missing as well: nothing to bind, the attach still refuses.
    desc.SetOutput("Out", {"nowhere"});
    EXPECT_THROW(OpLiteFactory::Global().Create(type)->Attach(desc, &scope), std::exception);
    // With both present the same description attaches.
    scope.Var("x")->GetMutable<TensorLite>();
    desc.SetInput("X", {"x"});
    desc.SetOutput("Out", {"out"});
    desc.SetAttr<std::vector<int32_t>>("axes", {0});
    EXPECT_TRUE(OpLiteFactory::Global().Create(type)->Attach(desc, &scope));
  }
}

}  // namespace
}  // namespace varsok::lite::operators
