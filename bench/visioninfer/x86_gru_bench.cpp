// The x86 "gru" kernel over 16 sequences of 32 steps, frame 128, on the
// plain step path (one thread) beside the packed one (four threads), whose
// weights are packed once per run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/kernels/x86/gru_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;

constexpr int64_t kFrame = 128, kSequences = 16, kSteps = 32, kRows = kSequences * kSteps;

void Ramp(TensorLite* t, std::vector<int64_t> dims, float scale) {
  t->Resize(dims);
  float* d = t->mutable_data<float>();
  for (int64_t i = 0; i < t->numel(); ++i) d[i] = (static_cast<float>(i % 97) - 48) * scale;
}

struct GruCase {
  TensorLite input, weight, bias, gate, reset, batch_hidden, hidden;
  operators::GRUParam p;
  std::unique_ptr<KernelBase> kernel;

  GruCase() {
    Ramp(&input, {kRows, 3 * kFrame}, 0.02f);
    LoD lod(1);
    for (int64_t s = 0; s <= kSequences; ++s) lod[0].push_back(static_cast<uint64_t>(s * kSteps));
    input.set_lod(lod);
    Ramp(&weight, {kFrame, 3 * kFrame}, 0.001f);
    Ramp(&bias, {1, 3 * kFrame}, 0.01f);
    gate.Resize({kRows, 3 * kFrame});
    for (TensorLite* t : {&reset, &batch_hidden, &hidden}) t->Resize({kRows, kFrame});
    hidden.set_lod(lod);
    p.Input = &input;
    p.Weight = &weight;
    p.Bias = &bias;
    p.BatchGate = &gate;
    p.BatchResetHiddenPrev = &reset;
    p.BatchHidden = &batch_hidden;
    p.Hidden = &hidden;
    auto kernels = KernelFactory::Global().Create("gru", TargetType::kX86, PrecisionType::kFloat,
                                                  DataLayoutType::kNCHW);
    kernel = std::move(kernels.front());
    kernel->SetContext(std::make_unique<KernelContext>());
    kernel->SetParam(p);
  }
};

void RunGru(benchmark::State& state, int32_t threads) {
  GruCase c;
  const int32_t saved = varsok_num_threads;
  varsok_num_threads = threads;
  for (auto _ : state) {
    c.kernel->Run();
    benchmark::DoNotOptimize(c.hidden.data<float>());
  }
  varsok_num_threads = saved;
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_X86Gru_PlainSteps(benchmark::State& state) { RunGru(state, 1); }
BENCHMARK(BM_X86Gru_PlainSteps);

void BM_X86Gru_PackedSteps(benchmark::State& state) { RunGru(state, 4); }
BENCHMARK(BM_X86Gru_PackedSteps);

}  // namespace
