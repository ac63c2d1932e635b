// OpenCL image kernels on the build machine's device (PoCL, on the CPU)
// beside the x86 kernels on the same data: elementwise_add of two
// [1, 32, 64, 64] tensors and concat of three on the channels. Each OpenCL
// benchmark reports "vs_x86", its time over the x86 kernel's.
#include "bench/visioninfer/opencl_bench_support.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;
using namespace varsok::lite::bench;

// Both benchmarks build each input twice, as an image for the OpenCL kernel and as a host tensor
// for the x86 one, then hand the two kernels to TimeAgainstX86. The runtime check comes first,
// since the images and the OpenCL context need a device. Tensors are locals that the parameters
// point to, so they have to outlive the timing call.
const std::vector<int64_t> kDims{1, 32, 64, 64};

void BM_OpenCLElementwiseAdd(benchmark::State& state) {
  if (!CLRuntime::Global()->Init()) {
    state.SkipWithError("no OpenCL device");
    return;
  }
  TensorLite x, y, out;
  Image(&x, kDims, 0);
  // Seed 7 shifts the value pattern so that y differs from x; the host copies must use the same
  // seeds to hold equal data.
  Image(&y, kDims, 7);
  out.Resize(kDims);
  operators::ElementwiseParam p;
  p.x = &x;
  p.y = &y;
  p.output = &out;
  auto cl = Kernel("elementwise_add", TargetType::kOpenCL, PrecisionType::kFP16,
                   DataLayoutType::kImageDefault);
  // A missing kernel is passed on as null, and TimeAgainstX86 then skips the benchmark with an
  // error.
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
  TimeAgainstX86(state, cl.get(), x86.get(), DDimLite(kDims).production());
}
// Manual time is needed because TimeAgainstX86 reports its own span, with the queue finished,
// through SetIterationTime.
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
  // Joining three inputs of 32 channels on axis 1 gives 96.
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
  TimeAgainstX86(state, cl.get(), x86.get(), DDimLite(kDims).production());
}
BENCHMARK(BM_OpenCLConcatChannels)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
