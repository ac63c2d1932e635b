// Shape inference of a 60-operator chain (conv2d, pool2d, elementwise_add,
// twenty times over): the cached path that InferShape takes when the input
// shapes repeat, against running every InferShapeImpl.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"

namespace {

using namespace varsok::lite;

// Two benchmarks walk the same prepared chain of operators, one through InferShape and the other
// through InferShapeImpl. Chain creates the variables, describes each operator and passes it to
// Add, which attaches it and infers its shape at once. Blocks have to be built in order, since the
// output of one is the input of the next. Construction happens before the timed loops, so they
// measure repeated inference alone.
constexpr int kBlocks = 20;  // three operators each

// scope is declared before ops, so it is destroyed after the operators attached to it.
struct Chain {
  Scope scope;
  std::vector<std::shared_ptr<OpLite>> ops;

  Chain() {
    scope.Var("x0")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{1, 8, 32, 32});
    // One filter and one bias serve all blocks, because each block maps 8 channels to 8 and keeps
    // 32 × 32: (32 + 2 - 3) / 1 + 1 = 32.
    scope.Var("w")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{8, 8, 3, 3});
    scope.Var("b")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{8});
    for (int i = 0; i < kBlocks; ++i) {
      const std::string in = "x" + std::to_string(i);
      const std::string conv = "c" + std::to_string(i);
      const std::string pool = "p" + std::to_string(i);
      const std::string out = "x" + std::to_string(i + 1);
      for (const auto& name : {conv, pool, out}) scope.Var(name);

      general::OpDesc c;
      c.SetType("conv2d");
      c.SetInput("Input", {in});
      c.SetInput("Filter", {"w"});
      c.SetOutput("Output", {conv});
      c.SetAttr<std::vector<int32_t>>("strides", {1, 1});
      c.SetAttr<std::vector<int32_t>>("paddings", {1, 1});
      c.SetAttr<std::vector<int32_t>>("dilations", {1, 1});
      c.SetAttr<int32_t>("groups", 1);
      c.SetAttr<std::string>("padding_algorithm", "SAME");
      Add(c);

      general::OpDesc p;
      p.SetType("pool2d");
      p.SetInput("X", {conv});
      p.SetOutput("Out", {pool});
      p.SetAttr<std::string>("pooling_type", "max");
      p.SetAttr<std::vector<int32_t>>("ksize", {3, 3});
      p.SetAttr<bool>("global_pooling", false);
      p.SetAttr<std::vector<int32_t>>("strides", {1, 1});
      p.SetAttr<std::vector<int32_t>>("paddings", {1, 1});
      Add(p);

      general::OpDesc e;
      e.SetType("elementwise_add");
      e.SetInput("X", {pool});
      e.SetInput("Y", {"b"});
      e.SetOutput("Out", {out});
      // Axis 1 lines the 8 elements of b up with the 8 channels of the pooled tensor.
      e.SetAttr<int32_t>("axis", 1);
      Add(e);
    }
  }

  void Add(const general::OpDesc& desc) {
    auto op = OpLiteFactory::Global().Create(desc.Type());
    // Inferring here gives the next operator a shaped input. It also means that each operator has
    // inferred its shape once before timing starts. Any failure aborts, as a partial chain would
    // give meaningless times.
    if (!op->Attach(desc, &scope) || !op->CheckShape() || !op->InferShape()) std::abort();
    ops.push_back(std::move(op));
  }
};

void BM_ChainInferShapeCached(benchmark::State& state) {
  Chain chain;
  for (auto _ : state) {
    // Nothing resizes x0 or the weights after construction, so the input shapes are the same in
    // each pass.
    for (auto& op : chain.ops) benchmark::DoNotOptimize(op->InferShape());
  }
  // An item is one operator, 60 per iteration, so both benchmarks report a comparable rate.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chain.ops.size()));
}
BENCHMARK(BM_ChainInferShapeCached);

void BM_ChainInferShapeImpl(benchmark::State& state) {
  Chain chain;
  for (auto _ : state) {
    for (auto& op : chain.ops) benchmark::DoNotOptimize(op->InferShapeImpl());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(chain.ops.size()));
}
BENCHMARK(BM_ChainInferShapeImpl);

}  // namespace
