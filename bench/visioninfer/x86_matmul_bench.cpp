// The x86 matmul kernel beside cblas_sgemm on the same data: one
// [256, 1024] × [1024, 256] product, and a batch [32, 64, 64] × [64, 64]
// (the shared side broadcast) beside a loop of 32 cblas_sgemm calls.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <memory>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;

TensorLite Ramp(std::vector<int64_t> dims) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = static_cast<float>(i % 89) * 0.01f - 0.4f;
  return t;
}

struct MatMulCase {
  TensorLite x, y, out;
  operators::MatMulParam p;
  std::unique_ptr<KernelBase> kernel;

  MatMulCase(std::vector<int64_t> xd, std::vector<int64_t> yd, std::vector<int64_t> od)
      : x(Ramp(xd)), y(Ramp(yd)) {
    out.Resize(od);
    p.x = &x;
    p.y = &y;
    p.output = &out;
    auto kernels = KernelFactory::Global().Create("matmul", TargetType::kX86,
                                                  PrecisionType::kFloat, DataLayoutType::kNCHW);
    kernel = std::move(kernels.front());
    kernel->SetContext(std::make_unique<KernelContext>());
    kernel->SetParam(p);
  }
};

void BM_X86MatMul_256x1024x256(benchmark::State& state) {
  MatMulCase c({256, 1024}, {1024, 256}, {256, 256});
  for (auto _ : state) {
    c.kernel->Run();
    benchmark::DoNotOptimize(c.out.data<float>());
  }
}
BENCHMARK(BM_X86MatMul_256x1024x256);

void BM_Sgemm_256x1024x256(benchmark::State& state) {
  MatMulCase c({256, 1024}, {1024, 256}, {256, 256});
  float* out = c.out.mutable_data<float>();
  for (auto _ : state) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 256, 256, 1024, 1.0f,
                c.x.data<float>(), 1024, c.y.data<float>(), 256, 0.0f, out, 256);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Sgemm_256x1024x256);

void BM_X86MatMul_Batch32x64x64x64(benchmark::State& state) {
  MatMulCase c({32, 64, 64}, {64, 64}, {32, 64, 64});
  for (auto _ : state) {
    c.kernel->Run();
    benchmark::DoNotOptimize(c.out.data<float>());
  }
}
BENCHMARK(BM_X86MatMul_Batch32x64x64x64);

void BM_SgemmLoop_Batch32x64x64x64(benchmark::State& state) {
  MatMulCase c({32, 64, 64}, {64, 64}, {32, 64, 64});
  float* out = c.out.mutable_data<float>();
  for (auto _ : state) {
    for (int b = 0; b < 32; ++b) {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 64, 64, 64, 1.0f,
                  c.x.data<float>() + b * 4096, 64, c.y.data<float>(), 64, 0.0f, out + b * 4096,
                  64);
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SgemmLoop_Batch32x64x64x64);

}  // namespace
