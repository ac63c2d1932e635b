#pragma once
// What the OpenCL kernel benchmarks share: kernels from the factory (OpenCL
// ones with a context), host tensors and default-layout images of the same
// values, and the timing of an OpenCL kernel beside an x86 one, reported as
// the counter "vs_x86" (its time over the x86 kernel's).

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

namespace varsok::lite::bench {

inline std::unique_ptr<KernelBase> Kernel(const std::string& op, TargetType target,
                                          PrecisionType precision, DataLayoutType layout) {
  auto kernels = KernelFactory::Global().Create(op, target, precision, layout);
  if (kernels.empty()) return nullptr;
  auto kernel = std::move(kernels.front());
  auto ctx = std::make_unique<KernelContext>();
  if (target == TargetType::kOpenCL) ctx->As<OpenCLContext>().InitOnce();
  kernel->SetContext(std::move(ctx));
  return kernel;
}

inline std::vector<float> Values(int64_t n, int64_t seed) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = static_cast<float>((i + seed) % 101) * 0.01f - 0.5f;
  return v;
}

inline TensorLite Host(const std::vector<int64_t>& dims, int64_t seed) {
  TensorLite t;
  t.Resize(dims);
  const auto v = Values(t.numel(), seed);
  std::copy(v.begin(), v.end(), t.mutable_data<float>());
  return t;
}

// The same values as an image of the default layout.
inline void Image(TensorLite* t, const std::vector<int64_t>& dims, int64_t seed) {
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
inline double SecondsPerRun(F&& run, int reps) {
  run();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Times `cl` per run (the queue finished each time) and reports its ratio to `x86`.
inline void TimeAgainstX86(benchmark::State& state, KernelBase* cl, KernelBase* x86,
                           int64_t items) {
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
  state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace varsok::lite::bench
