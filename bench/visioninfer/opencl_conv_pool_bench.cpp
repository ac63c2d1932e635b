// OpenCL image kernels beside the x86 kernels on the same data: conv2d 3×3
// (32→32 at 56×56, bias and ReLU), conv2d 1×1 (128→64 at 56×56) and pool2d
// (max 3×3 stride 2, and global average, over 64×56×56). Each OpenCL
// benchmark waits for the queue every iteration and reports the x86 kernel's
// median time on the same input as "x86_ms" and its own over it as "ratio" (on the
// build machines OpenCL is PoCL, so both run on the CPU).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;
using Clock = std::chrono::steady_clock;

// These benchmarks launch an x86 kernel and an OpenCL kernel directly on equal inputs and compare
// their times. Values makes a repeating pattern from -0.5 to 0.46, which FillHost and FillImage
// store as a host tensor and as an image. Create picks the kernel and gives it a context; the
// caller sets its parameters before any launch. X86Milliseconds runs first, and its result goes to
// RunOpenCL, which times the OpenCL kernel and publishes the counters. CLRuntime has to be
// initialised before images are used by a kernel, so both benchmark paths check it before creating
// kernels.
std::vector<float> Values(int64_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = static_cast<float>(i % 97) * 0.01f - 0.5f;
  return v;
}

// values must hold no more elements than dims describes, since the copy is bounded by values and
// not by the tensor.
void FillHost(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& values) {
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<float>());
}

void FillImage(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& values) {
  t->Resize(dims);
  CLImageConverterDefault converter;
  const DDimLite wh = converter.InitImageDimInfoWith(t->dims());
  // wh is the image's width and height, and each pixel holds four floats, hence the factor 4.
  std::vector<float> host(static_cast<size_t>(wh[0] * wh[1] * 4));
  converter.NCHWToImage(const_cast<float*>(values.data()), host.data(), t->dims());
  t->set_target(TargetType::kOpenCL);
  t->buffer()->ResetLazyImage2D<float>(TargetType::kOpenCL, static_cast<size_t>(wh[0]),
                                       static_cast<size_t>(wh[1]), host.data());
}

std::unique_ptr<KernelBase> Create(const std::string& op, TargetType target,
                                   const std::string& alias) {
  const bool cl = target == TargetType::kOpenCL;
  auto kernels =
      KernelFactory::Global().Create(op, target, cl ? PrecisionType::kFP16 : PrecisionType::kFloat,
                                     cl ? DataLayoutType::kImageDefault : DataLayoutType::kNCHW);
  for (auto& k : kernels) {
    // An empty alias accepts the first kernel found; otherwise the name must match exactly. If
    // none matches, the result is null.
    if (!alias.empty() && k->alias() != alias) continue;
    auto ctx = std::make_unique<KernelContext>();
    if (cl) ctx->As<OpenCLContext>().InitOnce();
    k->SetContext(std::move(ctx));
    // k is a reference to a list element, so the unique_ptr has to be moved explicitly; it cannot
    // be copied.
    return std::move(k);
  }
  return nullptr;
}

// The median milliseconds of an x86 kernel's launches, after a warm-up one;
// the median keeps a busy machine's outliers out of the ratio.
double X86Milliseconds(KernelBase& kernel) {
  kernel.Launch();
  std::vector<double> runs(15);
  for (double& ms : runs) {
    const auto start = Clock::now();
    kernel.Launch();
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // Only the middle element needs its sorted place, so a full sort is unnecessary. With 15 runs
  // that is index 7, with seven runs on either side.
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

// Runs the OpenCL kernel to completion each iteration and reports the ratio.
void RunOpenCL(benchmark::State& state, KernelBase& kernel, double x86_ms) {
  // One launch is completed before timing, so that first-launch work and commands already queued
  // do not count towards the first iteration.
  kernel.Launch();
  CLRuntime::Global()->command_queue().finish();
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    kernel.Launch();
    // Launch may return once the work is queued; finishing inside the timed span makes the figure
    // include execution.
    CLRuntime::Global()->command_queue().finish();
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // This is a mean over the iterations, whereas x86_ms is a median.
  const double ms = total / static_cast<double>(state.iterations());
  state.counters["x86_ms"] = x86_ms;
  state.counters["ratio"] = ms / x86_ms;
}

// p points at the filter and bias members of the same object, so a copied ConvData would still
// refer to the original's tensors.
struct ConvData {
  TensorLite x_image, out_image, x_host, out_host, filter, bias;
  operators::ConvParam p;

  ConvData(int64_t c, int64_t hw, int64_t m, int k) {
    // Half the odd kernel size keeps the spatial size at stride 1: k = 3 pads 1, giving 56 + 2 - 3
    // + 1 = 56, and k = 1 pads 0.
    const int pad = k / 2;
    const std::vector<float> x = Values(c * hw * hw);
    FillImage(&x_image, {1, c, hw, hw}, x);
    FillHost(&x_host, {1, c, hw, hw}, x);
    FillHost(&filter, {m, c, k, k}, Values(m * c * k * k));
    FillHost(&bias, {m}, Values(m));
    // The outputs are shaped by hand because the kernels are launched without an operator to infer
    // their shapes.
    out_image.Resize(std::vector<int64_t>{1, m, hw, hw});
    out_host.Resize(std::vector<int64_t>{1, m, hw, hw});
    p.filter = &filter;
    p.bias = &bias;
    p.strides = {1, 1};
    p.paddings = std::make_shared<std::vector<int32_t>>(4, pad);
    p.dilations = std::make_shared<std::vector<int32_t>>(2, 1);
    p.activation_param.act_enabled = true;
    p.activation_param.act_type = ActivationType::kRelu;
  }

  void Bench(benchmark::State& state) {
    if (!CLRuntime::Global()->Init()) {
      state.SkipWithError("no OpenCL device");
      return;
    }
    // Each copy shares the filter, bias, paddings and dilations with p; only input and output
    // differ between the two kernels.
    operators::ConvParam x86 = p;
    x86.input = &x_host;
    x86.output = &out_host;
    auto cpu = Create("conv2d", TargetType::kX86, "");
    cpu->SetParam(x86);
    const double x86_ms = X86Milliseconds(*cpu);
    operators::ConvParam cl = p;
    cl.input = &x_image;
    cl.output = &out_image;
    auto gpu = Create("conv2d", TargetType::kOpenCL, "image2d");
    gpu->SetParam(cl);
    RunOpenCL(state, *gpu, x86_ms);
  }
};

// The temporary ConvData lives until the whole expression ends, so the pointers in its parameters
// stay valid throughout Bench.
void BM_OpenCLConv3x3(benchmark::State& state) { ConvData(32, 56, 32, 3).Bench(state); }
BENCHMARK(BM_OpenCLConv3x3)->Unit(benchmark::kMillisecond);

void BM_OpenCLConv1x1(benchmark::State& state) { ConvData(128, 56, 64, 1).Bench(state); }
BENCHMARK(BM_OpenCLConv1x1)->Unit(benchmark::kMillisecond);

// Argument: 1 for global average pooling, 0 for max 3×3 stride 2 padding 1.
void BM_OpenCLPool2d(benchmark::State& state) {
  if (!CLRuntime::Global()->Init()) {
    state.SkipWithError("no OpenCL device");
    return;
  }
  const bool global = state.range(0) == 1;
  // For max pooling the output side is (56 + 2 × 1 - 3) / 2 + 1 = 28 with integer division; global
  // pooling leaves a single value per channel.
  const int64_t c = 64, hw = 56, o = global ? 1 : 28;
  const std::vector<float> x = Values(c * hw * hw);
  TensorLite x_image, x_host, out_image, out_host;
  FillImage(&x_image, {1, c, hw, hw}, x);
  FillHost(&x_host, {1, c, hw, hw}, x);
  out_image.Resize(std::vector<int64_t>{1, c, o, o});
  out_host.Resize(std::vector<int64_t>{1, c, o, o});
  operators::PoolParam p;
  p.pooling_type = global ? "avg" : "max";
  p.global_pooling = global;
  p.ksize = {3, 3};
  p.strides = {2, 2};
  p.paddings = std::make_shared<std::vector<int32_t>>(4, global ? 0 : 1);
  operators::PoolParam x86 = p;
  x86.x = &x_host;
  x86.output = &out_host;
  auto cpu = Create("pool2d", TargetType::kX86, "");
  cpu->SetParam(x86);
  const double x86_ms = X86Milliseconds(*cpu);
  p.x = &x_image;
  p.output = &out_image;
  auto gpu = Create("pool2d", TargetType::kOpenCL, "image2d");
  gpu->SetParam(p);
  RunOpenCL(state, *gpu, x86_ms);
}
BENCHMARK(BM_OpenCLPool2d)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
