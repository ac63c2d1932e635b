// Control flow on the real host kernels through CreateVarsokPredictor: a
// "while" whose body grows a tensor array until its length reaches a fed
// limit, and conditional blocks in both condition modes.
#include <gtest/gtest.h>

#include "visioninfer/lite/api/tests/model_builder.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::Blocks;

Desc LessThan(const std::string& x, const std::string& y, const std::string& out) {
  return Desc("less_than")
      .In("X", {x})
      .In("Y", {y})
      .Out("Out", {out})
      .Attr<int32_t>("axis", -1)
      .Attr("force_cpu", false);
}

Desc Length(const std::string& array, const std::string& out) {
  return Desc("lod_array_length").In("X", {array}).Out("Out", {out});
}

// Block 0: cond = length(arr) < n; while (cond) { block 1 }; total = length(arr);
// last = arr[total − 1]. Block 1: i = length(arr); arr[i] = x; i = length(arr);
// cond = i < n. So the body runs exactly n times. With `join`, the array is
// then stacked into "joined" (emptying it, so "after" is 0) and select_input
// picks x or zeros by a fed int32 mask.
std::shared_ptr<lite_api::VarsokPredictor> CountingLoop(bool join = false) {
  Blocks m(2);
  m.Input("x", VarDataType::FP32);
  m.Input("n", VarDataType::INT64);
  m.Array("arr");
  for (const char* name : {"i", "total", "last_index"}) m.Var(name, VarDataType::INT64);
  m.Var("cond", VarDataType::BOOL);
  m.Var("last", VarDataType::FP32);
  m.Weight<int64_t>("one", {1}, {1});
  m.Op(0, Length("arr", "i"));
  m.Op(0, LessThan("i", "n", "cond"), PrecisionType::kInt64);
  m.Op(0, Desc("while")
              .In("X", {"x", "n", "arr"})
              .In("Condition", {"cond"})
              .Out("Out", {"arr", "cond"})
              .Out("StepScopes", {"steps"})
              .Attr<int32_t>("sub_block", 1));
  m.Op(1, Length("arr", "i"));
  m.Op(1, Desc("write_to_array").In("X", {"x"}).In("I", {"i"}).Out("Out", {"arr"}));
  m.Op(1, Length("arr", "i"));
  m.Op(1, LessThan("i", "n", "cond"), PrecisionType::kInt64);
  m.Op(0, Length("arr", "total"));
  m.Output("total");
  if (join) {
    m.Input("mask", VarDataType::INT32);
    m.Var("joined", VarDataType::FP32);
    m.Var("index", VarDataType::FP32);
    m.Var("after", VarDataType::INT64);
    m.Var("picked", VarDataType::FP32);
    m.Weight<float>("zeros", {2}, {0, 0});
    m.Op(0, Desc("tensor_array_to_tensor")
                .In("X", {"arr"})
                .Out("Out", {"joined"})
                .Out("OutIndex", {"index"})
                .Attr<int32_t>("axis", 0)
                .Attr("use_stack", true));
    m.Op(0, Length("arr", "after"));
    m.Op(0,
         Desc("select_input").In("X", {"zeros", "x"}).In("Mask", {"mask"}).Out("Out", {"picked"}));
    for (const char* name : {"joined", "index", "after", "picked"}) m.Output(name);
  }
  return m.Build();
}

void FeedLoop(lite_api::VarsokPredictor& predictor, int64_t n) {
  auto x = predictor.GetInput(0);
  x->Resize({2});
  x->mutable_data<float>()[0] = 1.5f;
  x->mutable_data<float>()[1] = -2.0f;
  auto limit = predictor.GetInput(1);
  limit->Resize({1});
  limit->mutable_data<int64_t>()[0] = n;
}

TEST(ControlFlowModelsTest, WhileRunsItsBodyExactlyNTimes) {
  for (int64_t n : {0, 1, 3, 7}) {
    SCOPED_TRACE(n);
    auto predictor = CountingLoop();
    FeedLoop(*predictor, n);
    predictor->Run();
    auto total = predictor->GetOutput(0);
    ASSERT_EQ(total->shape(), (std::vector<int64_t>{1}));
    EXPECT_EQ(total->data<int64_t>()[0], n);
  }
}

TEST(ControlFlowModelsTest, LoopResultsAreStackedAndSelected) {
  auto predictor = CountingLoop(true);
  FeedLoop(*predictor, 3);
  auto mask = predictor->GetInput(2);
  mask->Resize({1});
  mask->mutable_data<int32_t>()[0] = 1;
  predictor->Run();
  EXPECT_EQ(predictor->GetOutput(0)->data<int64_t>()[0], 3);
  auto joined = predictor->GetOutput(1);
  ASSERT_EQ(joined->shape(), (std::vector<int64_t>{3, 2}));
  EXPECT_EQ(std::vector<float>(joined->data<float>(), joined->data<float>() + 6),
            (std::vector<float>{1.5f, -2, 1.5f, -2, 1.5f, -2}));
  auto index = predictor->GetOutput(2);
  EXPECT_EQ(std::vector<float>(index->data<float>(), index->data<float>() + 3),
            (std::vector<float>{2, 2, 2}));
  EXPECT_EQ(predictor->GetOutput(3)->data<int64_t>()[0], 0) << "the array is emptied";
  auto picked = predictor->GetOutput(4);
  EXPECT_EQ(std::vector<float>(picked->data<float>(), picked->data<float>() + 2),
            (std::vector<float>{1.5f, -2}));
}

// Block 0: y_scalar, y_inputs and y_missing start as zeros; three
// conditional blocks copy x into them. Block 1 runs on a < b, block 2 when x
// holds data, block 3 needs "ghost", which never does.
std::shared_ptr<lite_api::VarsokPredictor> Conditionals() {
  Blocks m(4);
  m.Input("x", VarDataType::FP32);
  m.Input("a", VarDataType::INT64);
  m.Input("b", VarDataType::INT64);
  m.Var("cond", VarDataType::BOOL);
  for (const char* name : {"y_scalar", "y_inputs", "y_missing", "ghost"}) {
    m.Var(name, VarDataType::FP32);
  }
  m.Weight<float>("zeros", {2}, {0, 0});
  m.Op(0, LessThan("a", "b", "cond"), PrecisionType::kInt64);
  for (const char* y : {"y_scalar", "y_inputs", "y_missing"}) {
    m.Op(0, Desc("assign").In("X", {"zeros"}).Out("Out", {y}));
  }
  struct Block {
    int index;
    bool scalar;
    std::vector<std::string> inputs;
    const char* out;
  };
  for (const Block& b : {Block{1, true, {"x"}, "y_scalar"}, Block{2, false, {"x"}, "y_inputs"},
                         Block{3, false, {"x", "ghost"}, "y_missing"}}) {
    m.Op(0, Desc("conditional_block")
                .In("Cond", {"cond"})
                .In("Input", b.inputs)
                .Out("Out", {b.out})
                .Out("Scope", {"scope"})
                .Attr("is_scalar_condition", b.scalar)
                .Attr<int32_t>("sub_block", b.index));
    m.Op(b.index, Desc("assign").In("X", {"x"}).Out("Out", {b.out}));
  }
  m.Output("y_scalar");
  m.Output("y_inputs");
  m.Output("y_missing");
  return m.Build();
}

std::vector<float> Fetched(const lite_api::VarsokPredictor& p, int index) {
  auto out = p.GetOutput(index);
  const float* data = out->data<float>();
  return std::vector<float>(data, data + 2);
}

TEST(ControlFlowModelsTest, ConditionalBlocksInBothModes) {
  for (const auto& [a, b] : {std::pair<int64_t, int64_t>{1, 2}, {2, 1}}) {
    SCOPED_TRACE(a);
    auto predictor = Conditionals();
    auto x = predictor->GetInput(0);
    x->Resize({2});
    x->mutable_data<float>()[0] = 3;
    x->mutable_data<float>()[1] = 4;
    for (int i : {1, 2}) {
      auto v = predictor->GetInput(i);
      v->Resize({1});
      v->mutable_data<int64_t>()[0] = i == 1 ? a : b;
    }
    predictor->Run();
    const std::vector<float> copied = {3, 4}, zeros = {0, 0};
    EXPECT_EQ(Fetched(*predictor, 0), a < b ? copied : zeros) << "the scalar condition";
    EXPECT_EQ(Fetched(*predictor, 1), copied) << "every input holds data";
    EXPECT_EQ(Fetched(*predictor, 2), zeros) << "an input that never received memory";
  }
}

// Only a negative block index is refused when the model is built; a block
// that the model lacks fails where the loop first runs.
TEST(ControlFlowModelsTest, AMissingLoopBodyFailsAtTheFirstRun) {
  Blocks m(2);
  m.Input("x", VarDataType::FP32);
  m.Input("cond", VarDataType::BOOL);
  m.Op(0, Desc("while")
              .In("X", {"x"})
              .In("Condition", {"cond"})
              .Out("Out", {"x"})
              .Out("StepScopes", {"steps"})
              .Attr<int32_t>("sub_block", 5));
  m.Output("x");
  auto predictor = m.Build();
  ASSERT_NE(predictor, nullptr);
  auto x = predictor->GetInput(0);
  x->Resize({1});
  x->mutable_data<float>()[0] = 1;
  auto cond = predictor->GetInput(1);
  cond->Resize({1});
  cond->mutable_data<bool>()[0] = false;
  EXPECT_ANY_THROW(predictor->Run());
}

// A block that runs itself is refused instead of recursing without end.
TEST(ControlFlowModelsTest, ABlockThatRunsItselfIsRefused) {
  Blocks m(2);
  m.Input("x", VarDataType::FP32);
  m.Op(0, Desc("conditional_block")
              .In("Cond", {"x"})
              .In("Input", {"x"})
              .Out("Out", {"x"})
              .Out("Scope", {"scope"})
              .Attr("is_scalar_condition", false)
              .Attr<int32_t>("sub_block", 1));
  m.Op(1, Desc("conditional_block")
              .In("Cond", {"x"})
              .In("Input", {"x"})
              .Out("Out", {"x"})
              .Out("Scope", {"scope"})
              .Attr("is_scalar_condition", false)
              .Attr<int32_t>("sub_block", 1));
  m.Output("x");
  auto predictor = m.Build();
  auto x = predictor->GetInput(0);
  x->Resize({1});
  x->mutable_data<float>()[0] = 1;
  EXPECT_ANY_THROW(predictor->Run());
}

}  // namespace
}  // namespace varsok::lite
