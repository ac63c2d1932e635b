// OpenCL kernels on the build machine's device (PoCL, on the CPU) beside the
// x86 kernels on the same data: fc as gemv (1 × 512 by 512 × 1000) and gemm
// (64 × 512 by 512 × 256) against x86 mul, batch_norm and reduce_mean over
// the channels of [1, 32, 64, 64] images, and slice of float buffers. Each
// reports "vs_x86", its time over the x86 kernel's.
#include "bench/visioninfer/opencl_bench_support.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;
using namespace varsok::lite::bench;

// Four benchmarks compare OpenCL kernels with x86 ones, using images for batch_norm and
// reduce_mean and float device buffers for fc and slice. Each checks for a device, builds device
// and host inputs from equal seeds, shapes the outputs by hand and passes both kernels to
// TimeAgainstX86. That call does the timing and also handles a kernel that was not found. The
// parameter structs hold pointers to local tensors, which therefore have to live until it returns.
const std::vector<int64_t> kDims{1, 32, 64, 64};

// A true result means the skip has already been recorded and the caller must return at once.
bool NoDevice(benchmark::State& state) {
  if (CLRuntime::Global()->Init()) return false;
  state.SkipWithError("no OpenCL device");
  return true;
}

// The same values in a float device buffer.
void DeviceBuffer(TensorLite* t, const std::vector<int64_t>& dims, int64_t seed) {
  t->Resize(dims);
  const auto v = Values(t->numel(), seed);
  void* dst = t->mutable_data<float>(TargetType::kOpenCL);
  // The destination is device memory, so the values go through a device copy and not std::copy. v
  // is destroyed on return, so the copy has to be complete by then.
  kernels::opencl::CopyFromHostSync(dst, v.data(), v.size() * sizeof(float));
}

void BM_OpenCLFc(benchmark::State& state) {
  if (NoDevice(state)) return;
  const int64_t m = state.range(0), k = 512, n = state.range(1);
  TensorLite x, out;
  DeviceBuffer(&x, {m, k}, 0);
  // w and bias stay host tensors even for the OpenCL kernel; w is also the right-hand operand of
  // the x86 mul.
  TensorLite w = Host({k, n}, 3), bias = Host({n}, 5);
  out.Resize({m, n});
  operators::FcParam p;
  p.input = &x;
  p.w = &w;
  p.bias = &bias;
  p.output = &out;
  auto cl = Kernel("fc", TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (cl) cl->SetParam(p);
  TensorLite hx = Host({m, k}, 0), hout;
  hout.Resize({m, n});
  // mul receives no bias, so the x86 side computes the product alone.
  operators::MulParam hp;
  hp.x = &hx;
  hp.y = &w;
  hp.output = &hout;
  auto x86 = Kernel("mul", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (x86) x86->SetParam(hp);
  // Items are multiply-adds: 1 × 1000 × 512 = 512,000 for the first argument pair and 64 × 256 ×
  // 512 = 8,388,608 for the second.
  TimeAgainstX86(state, cl.get(), x86.get(), m * n * k);
}
BENCHMARK(BM_OpenCLFc)
    ->ArgNames({"m", "n"})
    ->Args({1, 1000})
    ->Args({64, 256})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_OpenCLBatchNorm(benchmark::State& state) {
  if (NoDevice(state)) return;
  TensorLite x, out;
  Image(&x, kDims, 0);
  out.Resize(kDims);
  // Seed 60 keeps the variance positive: its 32 values run from 60 × 0.01 - 0.5 = 0.10 to 0.41. A
  // seed below 50 would start with a negative variance, which has no real square root.
  TensorLite scale = Host({32}, 1), bias = Host({32}, 2), mean = Host({32}, 3),
             variance = Host({32}, 60);
  operators::BatchNormParam p;
  p.x = &x;
  p.y = &out;
  p.scale = &scale;
  p.bias = &bias;
  p.mean = &mean;
  p.variance = &variance;
  p.epsilon = 1e-5f;
  auto cl = Kernel("batch_norm", TargetType::kOpenCL, PrecisionType::kFP16,
                   DataLayoutType::kImageDefault);
  if (cl) cl->SetParam(p);
  TensorLite hx = Host(kDims, 0), hout;
  hout.Resize(kDims);
  // Copying p makes both kernels read the same scale, bias, mean and variance tensors; only input
  // and output are replaced.
  operators::BatchNormParam hp = p;
  hp.x = &hx;
  hp.y = &hout;
  auto x86 = Kernel("batch_norm", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (x86) x86->SetParam(hp);
  TimeAgainstX86(state, cl.get(), x86.get(), DDimLite(kDims).production());
}
BENCHMARK(BM_OpenCLBatchNorm)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OpenCLReduceMeanChannels(benchmark::State& state) {
  if (NoDevice(state)) return;
  const std::vector<int64_t> out_dims{1, 1, 64, 64};
  TensorLite x, out;
  Image(&x, kDims, 0);
  out.Resize(out_dims);
  operators::ReduceParam p;
  p.X = &x;
  p.Out = &out;
  p.dim = {1};
  // Keeping the reduced dimension leaves a channel axis of 1, which matches out_dims.
  p.keep_dim = true;
  auto cl = Kernel("reduce_mean", TargetType::kOpenCL, PrecisionType::kFP16,
                   DataLayoutType::kImageDefault);
  if (cl) cl->SetParam(p);
  TensorLite hx = Host(kDims, 0), hout;
  hout.Resize(out_dims);
  operators::ReduceParam hp = p;
  hp.X = &hx;
  hp.Out = &hout;
  auto x86 = Kernel("reduce_mean", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (x86) x86->SetParam(hp);
  TimeAgainstX86(state, cl.get(), x86.get(), DDimLite(kDims).production());
}
BENCHMARK(BM_OpenCLReduceMeanChannels)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OpenCLSlice(benchmark::State& state) {
  if (NoDevice(state)) return;
  const std::vector<int64_t> out_dims{1, 16, 56, 32};
  TensorLite x, out;
  DeviceBuffer(&x, kDims, 0);
  out.Resize(out_dims);
  operators::SliceParam p;
  p.Input = &x;
  p.Out = &out;
  p.axes = {1, 2, 3};
  // On axis 2, of size 64, -56 counts from the end and means 8, and the huge end is clamped to 64,
  // leaving 56. The other axes give 24 - 8 = 16 and 48 - 16 = 32, as in out_dims.
  p.starts = {8, -56, 16};
  p.ends = {24, 2147483647, 48};
  auto cl = Kernel("slice", TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (cl) cl->SetParam(p);
  TensorLite hx = Host(kDims, 0), hout;
  hout.Resize(out_dims);
  operators::SliceParam hp = p;
  hp.Input = &hx;
  hp.Out = &hout;
  auto x86 = Kernel("slice", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW);
  if (x86) x86->SetParam(hp);
  // Items are the elements written, 16 × 56 × 32 = 28,672, not the 131,072 of the input.
  TimeAgainstX86(state, cl.get(), x86.get(), DDimLite(out_dims).production());
}
BENCHMARK(BM_OpenCLSlice)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
