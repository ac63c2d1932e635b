// x86 kernels beside what they stand on: mul [256, 1024] × [1024, 1000]
// beside one cblas_sgemm of the same sizes on the same data, and the
// eight-lane sigmoid beside a scalar libm loop.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;

constexpr int64_t kM = 256, kK = 1024, kN = 1000;

std::unique_ptr<KernelBase> X86Kernel(const std::string& op) {
  auto kernels = KernelFactory::Global().Create(op, TargetType::kX86, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW);
  return kernels.empty() ? nullptr : std::move(kernels.front());
}

TensorLite Floats(std::vector<int64_t> dims) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = static_cast<float>(i % 101) * 0.01f - 0.5f;
  return t;
}

void BM_X86Mul(benchmark::State& state) {
  const TensorLite x = Floats({kM, kK}), y = Floats({kK, kN});
  TensorLite out;
  out.Resize(std::vector<int64_t>{kM, kN});
  operators::MulParam p;
  p.x = &x;
  p.y = &y;
  p.output = &out;
  auto kernel = X86Kernel("mul");
  kernel->SetParam(p);
  for (auto _ : state) {
    kernel->Run();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kM * kN * kK);
}
BENCHMARK(BM_X86Mul)->Unit(benchmark::kMillisecond);

void BM_CblasSgemmOfMul(benchmark::State& state) {
  const TensorLite x = Floats({kM, kK}), y = Floats({kK, kN});
  std::vector<float> out(kM * kN);
  for (auto _ : state) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, kM, kN, kK, 1.0f, x.data<float>(), kK,
                y.data<float>(), kN, 0.0f, out.data(), kN);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kM * kN * kK);
}
BENCHMARK(BM_CblasSgemmOfMul)->Unit(benchmark::kMillisecond);

constexpr int64_t kActivations = 1 << 20;

void BM_X86Sigmoid(benchmark::State& state) {
  TensorLite x = Floats({kActivations}), out;
  out.Resize(x.dims());
  operators::ActivationParam p;
  p.x = &x;
  p.output = &out;
  auto kernel = X86Kernel("sigmoid");
  kernel->SetParam(p);
  for (auto _ : state) {
    kernel->Run();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActivations);
}
BENCHMARK(BM_X86Sigmoid)->Unit(benchmark::kMicrosecond);

void BM_ScalarSigmoidLoop(benchmark::State& state) {
  const TensorLite x = Floats({kActivations});
  std::vector<float> out(kActivations);
  for (auto _ : state) {
    const float* in = x.data<float>();
    for (int64_t i = 0; i < kActivations; ++i) out[i] = 1.0f / (1.0f + std::exp(-in[i]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActivations);
}
BENCHMARK(BM_ScalarSigmoidLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
