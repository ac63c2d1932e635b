// x86 convolutions beside what they stand on: conv2d 3×3 64→64 at 56×56 and
// 1×1 256→64 at 56×56 beside one cblas_sgemm of the same M, N and K on the
// same data (the 3×3 product over an unfolded input), and the blocked
// depthwise 3×3 (C 32 and 128 at 112×112, strides 1 and 2) beside a naive
// loop.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;

TensorLite Floats(std::vector<int64_t> dims) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = static_cast<float>(i % 97) * 0.01f - 0.5f;
  return t;
}

struct Conv {
  TensorLite x, f, b, out;
  operators::ConvParam p;
  std::unique_ptr<KernelBase> kernel;

  Conv(const std::string& op, int64_t c, int64_t hw, int64_t m, int64_t k, int stride,
       int groups) {
    x = Floats({1, c, hw, hw});
    f = Floats({m, c / groups, k, k});
    b = Floats({m});
    const int pad = static_cast<int>(k / 2);
    const int64_t o = (hw + 2 * pad - k) / stride + 1;
    out.Resize(std::vector<int64_t>{1, m, o, o});
    p.input = &x;
    p.filter = &f;
    p.bias = &b;
    p.output = &out;
    p.strides = {stride, stride};
    p.paddings = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>(4, pad));
    p.dilations = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1});
    p.groups = groups;
    p.activation_param.act_enabled = true;
    p.activation_param.act_type = ActivationType::kRelu;
    auto kernels = KernelFactory::Global().Create(op, TargetType::kX86, PrecisionType::kFloat,
                                                  DataLayoutType::kNCHW);
    kernel = std::move(kernels.front());
    kernel->SetContext(std::make_unique<KernelContext>());
    kernel->SetParam(p);
    kernel->PrepareForRun();
  }
};

void RunConv(benchmark::State& state, Conv& conv, int64_t flops) {
  for (auto _ : state) {
    conv.kernel->Run();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * flops);
}

// One product of the convolution's sizes: [M, K] × [K, N].
void RunSgemm(benchmark::State& state, int64_t m, int64_t k, int64_t n) {
  const TensorLite a = Floats({m, k}), b = Floats({k, n});
  std::vector<float> c(static_cast<size_t>(m * n));
  for (auto _ : state) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(m),
                static_cast<int>(n), static_cast<int>(k), 1.0f, a.data<float>(),
                static_cast<int>(k), b.data<float>(), static_cast<int>(n), 0.0f, c.data(),
                static_cast<int>(n));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * m * n * k);
}

void BM_X86Conv3x3(benchmark::State& state) {
  Conv conv("conv2d", 64, 56, 64, 3, 1, 1);
  RunConv(state, conv, 2 * 64 * 56 * 56 * 64 * 9);
}
BENCHMARK(BM_X86Conv3x3)->Unit(benchmark::kMillisecond);

void BM_CblasSgemmOfConv3x3(benchmark::State& state) { RunSgemm(state, 64, 64 * 9, 56 * 56); }
BENCHMARK(BM_CblasSgemmOfConv3x3)->Unit(benchmark::kMillisecond);

void BM_X86Conv1x1(benchmark::State& state) {
  Conv conv("conv2d", 256, 56, 64, 1, 1, 1);
  RunConv(state, conv, 2 * 256 * 56 * 56 * 64);
}
BENCHMARK(BM_X86Conv1x1)->Unit(benchmark::kMillisecond);

void BM_CblasSgemmOfConv1x1(benchmark::State& state) { RunSgemm(state, 64, 256, 56 * 56); }
BENCHMARK(BM_CblasSgemmOfConv1x1)->Unit(benchmark::kMillisecond);

// Arguments: channels, stride.
void BM_X86Depthwise3x3(benchmark::State& state) {
  const int64_t c = state.range(0);
  const int stride = static_cast<int>(state.range(1));
  Conv conv("depthwise_conv2d", c, 112, c, 3, stride, static_cast<int>(c));
  RunConv(state, conv, 2 * c * conv.out.dims()[2] * conv.out.dims()[3] * 9);
}
BENCHMARK(BM_X86Depthwise3x3)
    ->Args({32, 1})
    ->Args({32, 2})
    ->Args({128, 1})
    ->Args({128, 2})
    ->Unit(benchmark::kMillisecond);

void BM_NaiveDepthwise3x3(benchmark::State& state) {
  const int64_t c = state.range(0), hw = 112;
  const int stride = static_cast<int>(state.range(1));
  const int64_t o = (hw + 2 - 3) / stride + 1;
  const TensorLite x = Floats({1, c, hw, hw}), f = Floats({c, 1, 3, 3}), b = Floats({c});
  std::vector<float> out(static_cast<size_t>(c * o * o));
  for (auto _ : state) {
    const float* in = x.data<float>();
    const float* w = f.data<float>();
    for (int64_t ch = 0; ch < c; ++ch)
      for (int64_t oy = 0; oy < o; ++oy)
        for (int64_t ox = 0; ox < o; ++ox) {
          float acc = b.data<float>()[ch];
          for (int64_t ky = 0; ky < 3; ++ky)
            for (int64_t kx = 0; kx < 3; ++kx) {
              const int64_t iy = oy * stride - 1 + ky, ix = ox * stride - 1 + kx;
              if (iy < 0 || iy >= hw || ix < 0 || ix >= hw) continue;
              acc += in[(ch * hw + iy) * hw + ix] * w[ch * 9 + ky * 3 + kx];
            }
          out[(ch * o + oy) * o + ox] = acc > 0 ? acc : 0;
        }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * c * o * o * 9);
}
BENCHMARK(BM_NaiveDepthwise3x3)
    ->Args({32, 1})
    ->Args({32, 2})
    ->Args({128, 1})
    ->Args({128, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
