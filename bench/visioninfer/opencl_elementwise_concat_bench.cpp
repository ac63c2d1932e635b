// OpenCL image kernels on the build machine's device (PoCL, on the CPU)
// beside the x86 kernels on the same data: elementwise_add of two
// [1, 32, 64, 64] tensors and concat of three on the channels. Each OpenCL
// benchmark reports "vs_x86", its time over the x86 kernel's.
#include <benchmark/benchmark.h>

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

const std::vector<int64_t> kDims{1, 32, 64, 64};

std::unique_ptr<KernelBase> Kernel(const std::string& op, TargetType target,
                                   PrecisionType precision, DataLayoutType layout) {
  auto kernels = KernelFactory::Global().Create(op, target, precision, layout);
  if (kernels.empty()) return nullptr;
  auto kernel = std::move(kernels.front());
  if (target == TargetType::kOpenCL) {
    auto ctx = std::make_unique<KernelContext>();
    ctx->As<OpenCLContext>().InitOnce();
    kernel->SetContext(std::move(ctx));
  }
  return kernel;
}

std::vector<float> Values(int64_t n, int64_t seed) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = static_cast<float>((i + seed) % 101) * 0.01f - 0.5f;
  return v;
}

TensorLite Host(const std::vector<int64_t>& dims, int64_t seed) {
  TensorLite t;
  t.Resize(dims);
  const auto v = Values(t.numel(), seed);
  std::copy(v.begin(), v.end(), t.mutable_data<float>());
  return t;
}

// The same values as an image of the default layout.
void Image(TensorLite* t, const std::vector<int64_t>& dims, int64_t seed) {
  t->Resize(dims);
  CLImageConverterDefault converter;
  const DDimLite wh = converter.InitImageDimInfoWith(t->dims());
  std::vector<float> host(static_cast<size_t>(wh[0] * wh[1] * 4));
  auto v = Values(t->numel(), seed);
  converter.NCHWToImage(v.data(), host.data(), t->dims());
  t->set_target(TargetType::kOpenCL);
  t->buffer()->ResetLazyImage2D<float>(TargetType::kOpenCL, static_cast<size_t>(wh[0]),
                                       static_cast<size_t>(wh[1]), host.data());
}

// Seconds per run of `run`, over `reps` runs after a warm-up.
template <typename F>
double SecondsPerRun(F&& run, int reps) {
  run();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Times `cl` per run (the queue finished each time) and reports its ratio to `x86`.
void TimeAgainstX86(benchmark::State& state, KernelBase* cl, KernelBase* x86) {
  if (cl == nullptr || x86 == nullptr) {
    state.SkipWithError("kernel not registered");
    return;
  }
  auto& queue = CLRuntime::Global()->command_queue();
  const auto run_cl = [&] {
    cl->Launch();
    queue.finish();
  };
  const auto run_x86 = [&] { x86->Launch(); };
  run_cl();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run_cl();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s;
  }
  const double x86_seconds = SecondsPerRun(run_x86, 20);
  state.counters["vs_x86"] = total / static_cast<double>(state.iterations()) / x86_seconds;
  state.SetItemsProcessed(state.iterations() * DDimLite(kDims).production());
}

void BM_OpenCLElementwiseAdd(benchmark::State& state) {
  if (!CLRuntime::Global()->Init()) {
    state.SkipWithError("no OpenCL device");
    return;
  }
  TensorLite x, y, out;
  Image(&x, kDims, 0);
  Image(&y, kDims, 7);
  out.Resize(kDims);
  operators::ElementwiseParam p;
  p.x = &x;
  p.y = &y;
  p.output = &out;
  auto cl = Kernel("elementwise_add", TargetType::kOpenCL, PrecisionType::kFP16,
                   DataLayoutType::kImageDefault);
  if (cl) cl->SetParam(p);
  TensorLite hx = Host(kDims, 0), hy = Host(kDims, 7), hout;
  hout.Resize(kDims);
  operators::ElementwiseParam hp;
  hp.x = &hx;
  hp.y = &hy;
  hp.output = &hout;
  auto x86 =
      Kernel("elementwise_add", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (x86) x86->SetParam(hp);
  TimeAgainstX86(state, cl.get(), x86.get());
}
BENCHMARK(BM_OpenCLElementwiseAdd)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OpenCLConcatChannels(benchmark::State& state) {
  if (!CLRuntime::Global()->Init()) {
    state.SkipWithError("no OpenCL device");
    return;
  }
  TensorLite a, b, c, out;
  Image(&a, kDims, 0);
  Image(&b, kDims, 3);
  Image(&c, kDims, 5);
  out.Resize({1, 96, 64, 64});
  operators::ConcatParam p;
  p.x = {&a, &b, &c};
  p.output = &out;
  p.axis = 1;
  auto cl =
      Kernel("concat", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault);
  if (cl) cl->SetParam(p);
  TensorLite ha = Host(kDims, 0), hb = Host(kDims, 3), hc = Host(kDims, 5), hout;
  hout.Resize({1, 96, 64, 64});
  operators::ConcatParam hp;
  hp.x = {&ha, &hb, &hc};
  hp.output = &hout;
  hp.axis = 1;
  auto x86 = Kernel("concat", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (x86) x86->SetParam(hp);
  TimeAgainstX86(state, cl.get(), x86.get());
}
BENCHMARK(BM_OpenCLConcatChannels)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
