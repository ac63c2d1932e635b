#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"

namespace varsok::lite::operators {
namespace {

using Dims = std::vector<int64_t>;

template <typename T>
void Put(Scope* scope, const std::string& name, Dims dims, std::vector<T> values) {
  auto* t = scope->Var(name)->GetMutable<TensorLite>();
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<T>());
}

// Out's dims after check and inference, or nullopt when either throws or the
// check answers false.
std::optional<Dims> Infer(const general::OpDesc& desc, Scope* scope) {
  auto op = OpLiteFactory::Global().Create(desc.Type());
  op->Attach(desc, scope);
  try {
    if (!op->CheckShape()) return std::nullopt;
    op->InferShape();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return scope->FindVar("out")->Get<TensorLite>().dims().data();
}

general::OpDesc FillConstant() {
  general::OpDesc desc;
  desc.SetType("fill_constant");
  desc.SetOutput("Out", {"out"});
  desc.SetAttr<int32_t>("dtype", 5);
  desc.SetAttr<float>("value", 1.0f);
  desc.SetAttr<bool>("force_cpu", false);
  return desc;
}

TEST(FillConstantOpTest, ShapeSources) {
  Scope scope;
  scope.Var("out");
  Put<int32_t>(&scope, "st", {2}, {2, 3});
  Put<int32_t>(&scope, "l0", {1}, {4});
  Put<int32_t>(&scope, "l1", {1}, {5});
  general::OpDesc desc = FillConstant();
  EXPECT_EQ(Infer(desc, &scope), std::nullopt);  // no source
  desc.SetAttr<std::vector<int64_t>>("shape", {7});
  EXPECT_EQ(Infer(desc, &scope), Dims({7}));
  desc.SetInput("ShapeTensorList", {"l0", "l1"});
  EXPECT_EQ(Infer(desc, &scope), Dims({4, 5}));
  desc.SetInput("ShapeTensor", {"st"});
  EXPECT_EQ(Infer(desc, &scope), Dims({2, 3}));
}

TEST(FillConstantOpTest, AttachRules) {
  Scope scope;
  scope.Var("out");
  Put<float>(&scope, "two", {2}, {1, 2});
  Put<float>(&scope, "one", {1, 1}, {1});
  general::OpDesc int_shape = FillConstant();
  int_shape.SetAttr<std::vector<int32_t>>("shape", {2});
  general::OpDesc no_value = FillConstant();
  no_value.SetAttr<float>("ignored", 0);
  general::OpDesc two = FillConstant();
  two.SetInput("ValueTensor", {"two"});
  for (const auto* desc : {&int_shape, &two}) {
    EXPECT_THROW(OpLiteFactory::Global().Create("fill_constant")->Attach(*desc, &scope),
                 std::exception);
  }
  general::OpDesc one = FillConstant();
  one.SetInput("ValueTensor", {"one"});
  EXPECT_TRUE(OpLiteFactory::Global().Create("fill_constant")->Attach(one, &scope));
}

// Input "in" [8, 3] in `scope`; "shape" [-1, 10].
general::OpDesc BatchSizeLike(Scope* scope) {
  scope->Var("out");
  scope->Var("in")->GetMutable<TensorLite>()->Resize(Dims{8, 3});
  general::OpDesc desc;
  desc.SetType("fill_constant_batch_size_like");
  desc.SetInput("Input", {"in"});
  desc.SetOutput("Out", {"out"});
  desc.SetAttr<int32_t>("dtype", 5);
  desc.SetAttr<std::vector<int32_t>>("shape", {-1, 10});
  return desc;
}

TEST(FillConstantBatchSizeLikeOpTest, BatchSizeFromInput) {
  Scope scope;
  general::OpDesc desc = BatchSizeLike(&scope);
  EXPECT_EQ(Infer(desc, &scope), Dims({8, 10}));
  scope.FindVar("in")->GetMutable<TensorLite>()->set_lod({{0, 2, 5}});
  EXPECT_EQ(Infer(desc, &scope), Dims({2, 10}));
  desc.SetAttr<int32_t>("input_dim_idx", 1);
  desc.SetAttr<int32_t>("output_dim_idx", 1);
  EXPECT_EQ(Infer(desc, &scope), Dims({-1, 3}));
  // Only the first run is checked: a later Input counted by its LoD needs no
  // dimension.
  {
    desc.SetAttr<int32_t>("input_dim_idx", 0);
    desc.SetAttr<int32_t>("output_dim_idx", 0);
    auto op = OpLiteFactory::Global().Create(desc.Type());
    ASSERT_TRUE(op->Attach(desc, &scope));
    ASSERT_TRUE(op->CheckShape());
    auto* in = scope.FindVar("in")->GetMutable<TensorLite>();
    in->Resize(Dims{});
    in->set_lod({{0, 1, 3, 4}});
    ASSERT_TRUE(op->InferShape());
    EXPECT_EQ(scope.FindVar("out")->Get<TensorLite>().dims(), DDimLite({3, 10}));
    in->Resize(Dims{8, 3});
    in->set_lod({{0, 2, 5}});
    desc.SetAttr<int32_t>("input_dim_idx", 1);
    desc.SetAttr<int32_t>("output_dim_idx", 1);
  }
  // Indexes outside the input's rank or the shape are refused.
  for (const auto& [in, out] : std::vector<std::pair<int, int>>{{2, 0}, {0, 2}, {-1, 0}}) {
    desc.SetAttr<int32_t>("input_dim_idx", in);
    desc.SetAttr<int32_t>("output_dim_idx", out);
    EXPECT_EQ(Infer(desc, &scope), std::nullopt) << in << "," << out;
  }
  desc.SetAttr<int32_t>("input_dim_idx", 0);
  desc.SetAttr<int32_t>("output_dim_idx", 0);
  desc.SetAttr<std::vector<int32_t>>("shape", {});
  EXPECT_EQ(Infer(desc, &scope), std::nullopt);
}

// The check runs on the first run only; an Input that later loses the
// dimension named by "input_dim_idx" fails the inference instead of being
// read past.
TEST(FillConstantBatchSizeLikeOpTest, InferenceRefusesAnIndexPastALaterRank) {
  Scope scope;
  general::OpDesc desc = BatchSizeLike(&scope);
  desc.SetAttr<int32_t>("input_dim_idx", 1);
  auto op = OpLiteFactory::Global().Create(desc.Type());
  op->Attach(desc, &scope);
  ASSERT_TRUE(op->CheckShape());
  scope.FindVar("in")->GetMutable<TensorLite>()->Resize(Dims{8});
  EXPECT_THROW(op->InferShape(), std::exception);
}

template <typename T>
std::optional<Dims> Range(T start, T end, T step) {
  Scope scope;
  scope.Var("out");
  Put<T>(&scope, "s", {1}, {start});
  Put<T>(&scope, "e", {1}, {end});
  Put<T>(&scope, "t", {1}, {step});
  general::OpDesc desc;
  desc.SetType("range");
  desc.SetInput("Start", {"s"});
  desc.SetInput("End", {"e"});
  desc.SetInput("Step", {"t"});
  desc.SetOutput("Out", {"out"});
  return Infer(desc, &scope);
}

TEST(RangeOpTest, LengthsAndRefusals) {
  EXPECT_EQ(Range<int32_t>(0, 10, 3), Dims({4}));
  EXPECT_EQ(Range<int32_t>(10, 0, -3), Dims({4}));
  EXPECT_EQ(Range<int32_t>(0, 10, -1), std::nullopt);
  EXPECT_EQ(Range<int32_t>(5, 5, 1), std::nullopt);
  EXPECT_EQ(Range<int32_t>(0, 5, 0), std::nullopt);
  EXPECT_EQ(Range<float>(0, 1, 0.3f), Dims({4}));
  EXPECT_EQ(Range<float>(1, 0, -0.5f), Dims({2}));
  EXPECT_EQ(Range<float>(0, std::nanf(""), 1), std::nullopt);
  EXPECT_EQ(Range<int64_t>(0, 4, 1), std::nullopt);
  // A missing Step attaches and fails the check.
  Scope scope;
  scope.Var("out");
  Put<int32_t>(&scope, "s", {1}, {0});
  Put<int32_t>(&scope, "e", {1}, {3});
  general::OpDesc desc;
  desc.SetType("range");
  desc.SetInput("Start", {"s"});
  desc.SetInput("End", {"e"});
  desc.SetInput("Step", {"missing"});
  desc.SetOutput("Out", {"out"});
  EXPECT_EQ(Infer(desc, &scope), std::nullopt);
}

TEST(CastOpTest, OutTakesXsDims) {
  Scope scope;
  scope.Var("out");
  scope.Var("x")->GetMutable<TensorLite>()->Resize(Dims{2, 3});
  general::OpDesc desc;
  desc.SetType("cast");
  desc.SetInput("X", {"x"});
  desc.SetOutput("Out", {"out"});
  desc.SetAttr<int32_t>("in_dtype", 5);
  desc.SetAttr<int32_t>("out_dtype", 2);
  EXPECT_EQ(Infer(desc, &scope), Dims({2, 3}));
  EXPECT_EQ(OpLiteFactory::Global().Create("cast")->DebugString(), "cast");
}

}  // namespace
}  // namespace varsok::lite::operators
