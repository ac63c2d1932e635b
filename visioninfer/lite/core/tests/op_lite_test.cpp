/*
 * Follows an operator through its life: Attach binds it to a description and a scope,
 * StaticPickKernel chooses a kernel, InferShape sizes the outputs and Run executes. The test
 * operators and kernels log their steps in a list read through Calls, so the cases can tell work
 * that was done from work that was skipped. The last case needs no operator and checks how OpInfo
 * finds arguments and stores quantization scales as attributes.
 */
#include "visioninfer/lite/core/op_lite.h"

#include <gtest/gtest.h>

#include <exception>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tests/test_ops.h"
#include "visioninfer/lite/core/workspace.h"

namespace varsok::lite {
namespace {

using testing_ops::Calls;

general::OpDesc CopyDesc(const std::string& type, const std::string& x = "x",
                         const std::string& out = "out") {
  general::OpDesc desc;
  desc.SetType(type);
  desc.SetInput("X", {x});
  desc.SetOutput("Out", {out});
  return desc;
}

std::vector<std::string> Aliases(const std::vector<std::unique_ptr<KernelBase>>& kernels) {
  std::vector<std::string> aliases;
  for (const auto& k : kernels) aliases.push_back(k->alias());
  return aliases;
}

const Place kX86Float(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
const Place kHostFloat(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW);

// The call log is shared by all tests while the scope is new for each one, so the log is reset
// here. "x" and "out" must exist before Attach, which throws for an input name the scope lacks.
class OpLiteTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_ops::Reset();
    scope_.Var("x");
    scope_.Var("out");
  }
  Scope scope_;
};

TEST_F(OpLiteTest, KernelsComeInPlaceOrderWithTheirWidenings) {
  auto op = OpLiteFactory::Global().Create("order");
  op->Attach(CopyDesc("order"), &scope_);
  // The order of the places is the order of preference, and StaticPickKernel below takes the first
  // kernel of this list, "a".
  auto kernels = op->CreateKernels({kX86Float, kHostFloat});
  EXPECT_EQ(Aliases(kernels), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // An explicit kernel type overrides the places: 2/4/2 is x86/any/any, found although only a host
  // place is offered. A type that matches no kernel throws.
  EXPECT_EQ(Aliases(op->CreateKernels({kHostFloat}, "order/f/2/4/2")),
            std::vector<std::string>{"f"});
  EXPECT_THROW(op->CreateKernels({kHostFloat}, "order/f/5/1/1"), std::exception);
  op->StaticPickKernel({kX86Float, kHostFloat});
  EXPECT_EQ(op->kernel()->alias(), "a");

  auto x86 = OpLiteFactory::Global().Create("x86_only");
  x86->Attach(CopyDesc("x86_only"), &scope_);
  // The request is x86/float/NCHW, but the kernel is registered under any/any. It is reached by
  // widening the request and keeps its own place.
  x86->StaticPickKernel({kX86Float});
  ASSERT_NE(x86->kernel(), nullptr);
  EXPECT_EQ(x86->kernel()->place(),
            Place(TargetType::kX86, PrecisionType::kAny, DataLayoutType::kAny));
}

TEST_F(OpLiteTest, AttachBindsTheFirstVariableAndCreatesTensors) {
  auto op = OpLiteFactory::Global().Create("copy");
  general::OpDesc desc = CopyDesc("copy");
  // Only the first name is looked up: "y" is not in the scope, Attach still succeeds and does not
  // create it, and the operator info keeps both names.
  desc.SetInput("X", {"x", "y"});
  scope_.Var("x");
  scope_.Var("out");
  ASSERT_TRUE(op->Attach(desc, &scope_));
  EXPECT_TRUE(scope_.FindVar("x")->IsType<TensorLite>());
  EXPECT_EQ(scope_.FindVar("y"), nullptr);
  EXPECT_EQ(op->op_info()->Input("X").size(), 2u);
  EXPECT_THROW(op->Attach(desc, nullptr), std::exception);

  general::OpDesc missing_var = CopyDesc("copy", "absent");
  EXPECT_THROW(op->Attach(missing_var, &scope_), std::exception);
  general::OpDesc empty_arg = CopyDesc("copy");
  empty_arg.SetInput("X", {});
  EXPECT_THROW(op->Attach(empty_arg, &scope_), std::exception);  // required and empty
  // The variable already holds an int, so it cannot be bound as a tensor.
  scope_.Var("wrong")->GetMutable<int>();
  EXPECT_THROW(op->Attach(CopyDesc("copy", "wrong"), &scope_), std::exception);
}

TEST_F(OpLiteTest, ShapesAreCachedWhileInputsKeepShapeAndOffsets) {
  auto* x = scope_.Var("x")->GetMutable<TensorLite>();
  x->Resize({2, 3});
  scope_.Var("out");
  auto op = OpLiteFactory::Global().Create("copy");
  op->Attach(CopyDesc("copy"), &scope_);
  auto* out = scope_.FindVar("out")->GetMutable<TensorLite>();

  // The second call finds the same input shape and offsets and skips inference, so the log has one
  // entry.
  op->InferShape();
  op->InferShape();
  EXPECT_EQ(Calls(), std::vector<std::string>{"infer:copy"});
  EXPECT_EQ(out->dims(), DDimLite({2, 3}));

  // A cache hit still writes the outputs: the shape {9} set from outside is put back to {2, 3}
  // without another inference.
  out->Resize({9});  // outputs get the recorded shape back
  op->InferShape();
  EXPECT_EQ(out->dims(), DDimLite({2, 3}));
  EXPECT_EQ(Calls().size(), 1u);

  x->set_lod({{0, 1, 2}});  // a change of offsets alone infers again
  op->InferShape();
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(out->lod(), x->lod());
  x->Resize({4, 3});
  op->InferShape();
  EXPECT_EQ(Calls().size(), 3u);
  EXPECT_EQ(out->dims(), DDimLite({4, 3}));
}

// The failure is reported, and is not cached: each call infers again (the
// runtime program stops the run on it, RuntimeProgramTest).
TEST_F(OpLiteTest, FailedInferenceIsReportedAndNotCached) {
  scope_.Var("x")->GetMutable<TensorLite>()->Resize({1});
  general::OpDesc desc = CopyDesc("copy");
  desc.SetAttr<bool>("fail_infer", true);
  auto op = OpLiteFactory::Global().Create("copy");
  op->Attach(desc, &scope_);
  EXPECT_FALSE(op->InferShape());
  EXPECT_FALSE(op->InferShape());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"infer:copy", "infer:copy"}));
}

TEST_F(OpLiteTest, RunPreparesOnceAndResetsTheWorkspace) {
  scope_.Var("x")->GetMutable<TensorLite>()->Resize({1});
  auto op = OpLiteFactory::Global().Create("copy");
  op->Attach(CopyDesc("copy"), &scope_);
  // The refused run leaves no entry in the log checked at the end.
  EXPECT_THROW(op->Run(), std::exception);  // no kernel yet
  op->StaticPickKernel({kHostFloat});
  op->InferShape();
  // Takes workspace memory beforehand, so that a cursor of 0 after Run shows a reset.
  WorkSpace::Global_Host().GetStorage(100);
  op->Run();
  EXPECT_EQ(WorkSpace::Global_Host().cursor(), 0u);
  op->Run();
  // One "prepare" for two runs: the kernel is prepared on its first run only.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"infer:copy", "prepare:def", "run:copy/def",
                                               "run:copy/def"}));
}

TEST(OpInfoTest, ArgumentQueriesAndScales) {
  general::OpDesc desc;
  desc.SetInput("X", {"a", "b"});
  desc.SetInput("Bias", {"c", "b"});
  desc.SetOutput("Out", {"o0", "o1"});
  OpInfo info(desc);
  // Names are listed by argument in sorted order, Bias before X, and "b" appears twice because
  // duplicates are kept.
  EXPECT_EQ(info.input_names(), (std::vector<std::string>{"c", "b", "a", "b"}));
  std::string arg;
  int index = -1;
  ASSERT_TRUE(info.GetInputArgname("b", &arg));
  EXPECT_EQ(arg, "Bias");  // sorts before X
  ASSERT_TRUE(info.GetInputIndex("b", &index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(info.GetInputArgname("o0", &arg));
  EXPECT_FALSE(info.GetOutputIndex("a", &index));

  // A scale is stored under argument name, index and "_scale": "o1" is at index 1 of Out, which
  // gives "Out1_scale".
  info.SetOutputScale("o1", {0.5f});
  EXPECT_TRUE(info.HasAttr("Out1_scale"));
  EXPECT_TRUE(info.HasOutputScale("o1"));
  EXPECT_EQ(info.GetOutputScale("o1"), std::vector<float>{0.5f});
  EXPECT_EQ(info.GetAttrType("Out1_scale"), OpAttrType::FLOATS);
  EXPECT_FALSE(info.HasInputScale("a"));
  EXPECT_FALSE(info.HasInputScale("zz"));
  info.SetInputScale("a", {1.0f, 2.0f});
  // With true as the last argument, the string is the attribute name itself: "X0_scale" is where
  // the scale of "a", index 0 of X, was stored.
  EXPECT_EQ(info.GetInputScale("X0_scale", true), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_THROW(info.SetInputScale("a", {}), std::exception);
  EXPECT_THROW(info.SetInputScale("zz", {1.0f}), std::exception);
  EXPECT_THROW(info.GetInputScale("zz"), std::exception);
  EXPECT_THROW(info.GetInputScale("c"), std::exception);  // listed, no attribute
  // Given by attribute name, an empty scale is accepted and no argument has to match; given by
  // variable name, both cases throw above.
  info.SetInputScale("custom_scale", {}, true);
  EXPECT_TRUE(info.HasInputScale("custom_scale", true));
  EXPECT_TRUE(info.GetInputScale("custom_scale", true).empty());
}

}  // namespace
}  // namespace varsok::lite
