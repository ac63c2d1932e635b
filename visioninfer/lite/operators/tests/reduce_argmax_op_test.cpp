/*
 * Checks the output shapes of reduce_mean and arg_max, and how arg_max behaves when its input
 * changes or its description is incomplete. The shape tests build a description and pass it to one
 * helper, which attaches it in a scope of its own, runs the check and then the inference, and
 * hands back Out's dimensions. The last two tests drive the operator by hand, since they need to
 * change X between check and inference, or to read the record after a failed attach.
 */
#include <gtest/gtest.h>

#include <optional>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators {
namespace {

using Dims = std::vector<int64_t>;

// Returns nullopt when the check refuses, while an attach failure leaves as an exception, so
// callers can tell the two apart. The dimensions are copied into the result before the local scope
// is destroyed.
std::optional<Dims> Infer(general::OpDesc desc, Dims x_dims, bool* lod_copied = nullptr) {
  Scope scope;
  auto* x = scope.Var("x")->GetMutable<TensorLite>();
  x->Resize(x_dims);
  // Gives X a LoD so that lod_copied can report whether Out received one.
  x->set_lod({{0, 1}});
  scope.Var("out");
  desc.SetInput("X", {"x"});
  desc.SetOutput("Out", {"out"});
  auto op = OpLiteFactory::Global().Create(desc.Type());
  op->Attach(desc, &scope);
  // On this path lod_copied is left as it was, so its value means something only after a
  // successful check.
  if (!op->CheckShape()) return std::nullopt;
  op->InferShape();
  const auto& out = scope.FindVar("out")->Get<TensorLite>();
  if (lod_copied) *lod_copied = !out.lod().empty();
  return out.dims().data();
}

general::OpDesc ReduceMean(std::vector<int32_t> dim, bool keep) {
  general::OpDesc desc;
  desc.SetType("reduce_mean");
  desc.SetAttr<std::vector<int32_t>>("dim", dim);
  // Sets keep_dim only when it is wanted, so the other cases also show that the attribute may be
  // missing.
  if (keep) desc.SetAttr<bool>("keep_dim", true);
  desc.SetAttr<bool>("reduce_all", true);  // read by no one
  return desc;
}

TEST(ReduceMeanOpTest, Shapes) {
  bool lod = false;
  EXPECT_EQ(Infer(ReduceMean({1}, false), {2, 3, 4}, &lod), Dims({2, 4}));
  EXPECT_TRUE(lod);
  EXPECT_EQ(Infer(ReduceMean({1}, true), {2, 3, 4}), Dims({2, 1, 4}));
  EXPECT_EQ(Infer(ReduceMean({-1}, false), {2, 3, 4}), Dims({2, 3}));
  // Dimension 0 is among those reduced, so Out must not take over X's LoD; reducing dimension 1
  // above kept it.
  EXPECT_EQ(Infer(ReduceMean({2, 0}, false), {2, 3, 4}, &lod), Dims({3}));
  EXPECT_FALSE(lod);
  EXPECT_EQ(Infer(ReduceMean({0, 2}, false), {2, 3, 4}), Dims({3}));
  // Listing every dimension without keeping them leaves an empty shape, unlike the empty list
  // below, which gives {1}.
  EXPECT_EQ(Infer(ReduceMean({0, 1, 2}, false), {2, 3, 4}), Dims());
  EXPECT_EQ(Infer(ReduceMean({0, 1, 2}, true), {2, 3, 4}), Dims({1, 1, 1}));
  // A repeated dimension counts once: {2, 3, 4} loses only its 3.
  EXPECT_EQ(Infer(ReduceMean({1, 1}, false), {2, 3, 4}), Dims({2, 4}));
  // For rank 3 the valid range is -3 to 2; 3 and -4 are the first values outside it.
  EXPECT_EQ(Infer(ReduceMean({3}, false), {2, 3, 4}), std::nullopt);
  EXPECT_EQ(Infer(ReduceMean({-4}, false), {2, 3, 4}), std::nullopt);
  // An empty list reduces every axis instead of leaving Out's old shape.
  EXPECT_EQ(Infer(ReduceMean({}, false), {2, 3, 4}), Dims({1}));
  EXPECT_EQ(Infer(ReduceMean({}, true), {2, 3, 4}), Dims({1, 1, 1}));
}

general::OpDesc Argmax(int64_t axis, bool keepdims) {
  general::OpDesc desc;
  desc.SetType("arg_max");
  desc.SetAttr<int64_t>("axis", axis);
  if (keepdims) desc.SetAttr<bool>("keepdims", true);
  return desc;
}

TEST(ArgmaxOpTest, Shapes) {
  EXPECT_EQ(Infer(Argmax(1, false), {2, 3, 4}), Dims({2, 4}));
  EXPECT_EQ(Infer(Argmax(1, true), {2, 3, 4}), Dims({2, 1, 4}));
  EXPECT_EQ(Infer(Argmax(-1, false), {2, 3, 4}), Dims({2, 3}));
  EXPECT_EQ(Infer(Argmax(3, false), {2, 3, 4}), std::nullopt);
  EXPECT_EQ(Infer(Argmax(-4, false), {2, 3, 4}), std::nullopt);
  // The single dimension of a rank-1 input disappears, leaving an empty shape; with keepdims it
  // becomes {1}.
  EXPECT_EQ(Infer(Argmax(0, false), {5}), Dims());
  EXPECT_EQ(Infer(Argmax(0, true), {5}), Dims({1}));
  general::OpDesc int_axis;
  int_axis.SetType("arg_max");
  // The axis has to be stored as int64; the same value as int32 is refused with an exception.
  int_axis.SetAttr<int32_t>("axis", 1);
  EXPECT_THROW(Infer(int_axis, {2, 3}), std::exception);
}

// The check runs on the first run only; a later X of lower rank must not
// send the inference past X's dimensions.
TEST(ArgmaxOpTest, InferenceRefusesAnAxisPastALaterRank) {
  // Both name a dimension of the rank-3 input, and both fall outside once X has rank 1, where -3
  // becomes -2.
  for (int64_t axis : {2, -3}) {
    Scope scope;
    scope.Var("x")->GetMutable<TensorLite>()->Resize(Dims{2, 3, 4});
    scope.Var("out");
    auto desc = Argmax(axis, false);
    desc.SetInput("X", {"x"});
    desc.SetOutput("Out", {"out"});
    auto op = OpLiteFactory::Global().Create("arg_max");
    op->Attach(desc, &scope);
    ASSERT_TRUE(op->CheckShape()) << axis;
    // Shrinks X after the check has passed, so the inference has to test the axis again by itself.
    scope.FindVar("x")->GetMutable<TensorLite>()->Resize(Dims{5});
    // The refusal is a false return here, not an exception.
    EXPECT_FALSE(op->InferShape()) << axis;
  }
}

// The names of X and Out are taken before any attribute is read: a
// description without X fails with the record untouched.
TEST(ArgmaxOpTest, TakesTheNamesBeforeTheAttributes) {
  Scope scope;
  scope.Var("out");
  // Carries keepdims and dtype but no X. Had the attributes been read first, the record would show
  // true and 3.
  auto desc = Argmax(1, true);
  desc.SetAttr<int32_t>("dtype", 3);
  desc.SetOutput("Out", {"out"});
  auto op = OpLiteFactory::Global().Create("arg_max");
  EXPECT_THROW(op->Attach(desc, &scope), std::exception);
  // Attaching a probe works even after the failed attach and gives access to the record as it was
  // left.
  testing::Probe probe;
  op->AttachKernel(&probe);
  const auto& record = probe.Param<ArgmaxParam>();
  EXPECT_FALSE(record.keepdims);
  // False and -1 are the values of a record that no attribute has reached.
  EXPECT_EQ(record.dtype, -1);
}

}  // namespace
}  // namespace varsok::lite::operators
