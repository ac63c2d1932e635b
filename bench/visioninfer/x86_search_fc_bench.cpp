// The x86 search_fc kernel beside cblas_sgemm on the same data: a
// [512, 256] input through 256 outputs, Out = X · Wᵀ + b. The kernel adds
// the bias in one pass after the product; the GEMM alone is its floor.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <memory>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace {

using namespace varsok::lite;

constexpr int kRows = 512, kIn = 256, kOut = 256;

TensorLite Ramp(std::vector<int64_t> dims) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = static_cast<float>(i % 83) * 0.01f - 0.4f;
  return t;
}

struct SearchFcCase {
  TensorLite x = Ramp({kRows, kIn}), w = Ramp({kOut, kIn}), b = Ramp({kOut}), out;
  std::unique_ptr<KernelBase> kernel;

  SearchFcCase() {
    operators::SearchFcParam p;
    p.X = &x;
    p.W = &w;
    p.b = &b;
    p.Out = &out;
    p.out_size = kOut;
    auto kernels = KernelFactory::Global().Create("search_fc", TargetType::kX86,
                                                  PrecisionType::kFloat, DataLayoutType::kNCHW);
    kernel = std::move(kernels.front());
    kernel->SetContext(std::make_unique<KernelContext>());
    kernel->SetParam(p);
  }
};

void BM_X86SearchFc_512x256To256(benchmark::State& state) {
  SearchFcCase c;
  for (auto _ : state) {
    c.kernel->Run();
    benchmark::DoNotOptimize(c.out.data<float>());
  }
}
BENCHMARK(BM_X86SearchFc_512x256To256);

void BM_Sgemm_512x256To256(benchmark::State& state) {
  SearchFcCase c;
  c.out.Resize(std::vector<int64_t>{kRows, kOut});
  float* out = c.out.mutable_data<float>();
  for (auto _ : state) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, kRows, kOut, kIn, 1.0f,
                c.x.data<float>(), kIn, c.w.data<float>(), kIn, 0.0f, out, kOut);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Sgemm_512x256To256);

}  // namespace
