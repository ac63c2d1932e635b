// Host kernels against the plain loops they stand for: a deformable
// convolution with zero offsets against a direct convolution, strided_slice
// of a contiguous window against memcpy, and expand_v2 against a loop over
// every output element.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace {

using namespace varsok::lite;

// Three pairs of benchmarks set a host kernel beside a plain loop or memcpy that does equivalent
// work. Noise restarts from a fixed seed on each call, so equal lengths give equal data and both
// members of a pair read the same numbers. Filled wraps those numbers in a tensor for the kernel,
// while the plain versions use the vectors as they are. Inputs, parameters and kernels are
// prepared before the timed loops, and the shared size constants keep the convolution and slice
// pairs in step.
std::vector<float> Noise(size_t n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> d(-1, 1);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// v should hold exactly as many values as dims describes: more would overrun the tensor, fewer
// would leave its tail unset.
TensorLite Filled(const std::vector<int64_t>& dims, const std::vector<float>& v) {
  TensorLite t;
  t.Resize(dims);
  std::copy(v.begin(), v.end(), t.mutable_data<float>());
  return t;
}

// At least one kernel has to match, because front is taken without a check for an empty list.
std::unique_ptr<KernelBase> HostKernel(const std::string& op, PrecisionType precision,
                                       DataLayoutType layout) {
  return std::move(
      KernelFactory::Global().Create(op, TargetType::kHost, precision, layout).front());
}

// 1 image, 32 → 32 channels, 28 × 28, 3 × 3 taps, padding 1.
constexpr int64_t kC = 32, kHw = 28, kK = 3;

void BM_DeformableConvZeroOffsets(benchmark::State& state) {
  const int64_t taps = kK * kK;
  TensorLite input = Filled({1, kC, kHw, kHw}, Noise(kC * kHw * kHw));
  TensorLite filter = Filled({kC, kC, kK, kK}, Noise(kC * kC * taps));
  // Each of the 9 taps has a vertical and a horizontal offset at every output position, hence 18
  // channels. With all of them zero, the taps stay on the regular grid.
  TensorLite offset = Filled({1, 2 * taps, kHw, kHw}, std::vector<float>(2 * taps * kHw * kHw, 0));
  // A mask of ones leaves each tap's weight unchanged, so the result is that of an ordinary
  // convolution.
  TensorLite mask = Filled({1, taps, kHw, kHw}, std::vector<float>(taps * kHw * kHw, 1));
  TensorLite output;
  output.Resize(std::vector<int64_t>{1, kC, kHw, kHw});
  operators::DeformableConvParam p;
  p.Input = &input;
  p.Offset = &offset;
  p.Mask = &mask;
  p.Output = &output;
  p.conv_param.filter = &filter;
  p.conv_param.paddings = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1, 1, 1});
  p.conv_param.dilations = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1});
  auto kernel = HostKernel("deformable_conv", PrecisionType::kFloat, DataLayoutType::kNCHW);
  kernel->SetParam(p);
  for (auto _ : state) {
    kernel->Run();
    benchmark::DoNotOptimize(output.data<float>());
  }
}
BENCHMARK(BM_DeformableConvZeroOffsets)->Unit(benchmark::kMillisecond);

void BM_DirectConvolutionLoop(benchmark::State& state) {
  const std::vector<float> input = Noise(kC * kHw * kHw), filter = Noise(kC * kC * kK * kK);
  std::vector<float> out(kC * kHw * kHw);
  for (auto _ : state) {
    for (int64_t o = 0; o < kC; ++o) {
      for (int64_t y = 0; y < kHw; ++y) {
        for (int64_t x = 0; x < kHw; ++x) {
          float sum = 0;
          for (int64_t c = 0; c < kC; ++c) {
            for (int64_t i = 0; i < kK; ++i) {
              for (int64_t j = 0; j < kK; ++j) {
                const int64_t r = y - 1 + i, q = x - 1 + j;
                // Taps outside the image are skipped, which equals padding with zeros. At y = 0
                // and i = 0, for example, r is -1.
                if (r < 0 || q < 0 || r >= kHw || q >= kHw) continue;
                // The filter is indexed as output channel, input channel, row, column, and the
                // input as channel, row, column, matching the order of the tensor dimensions in
                // the kernel benchmark.
                sum += filter[((o * kC + c) * kK + i) * kK + j] * input[(c * kHw + r) * kHw + q];
              }
            }
          }
          out[(o * kHw + y) * kHw + x] = sum;
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DirectConvolutionLoop)->Unit(benchmark::kMillisecond);

// Rows 64 to 959 of a [1024, 256] tensor: one contiguous window.
constexpr int64_t kRows = 1024, kCols = 256, kFirst = 64, kLast = 960;

void BM_StridedSliceContiguousWindow(benchmark::State& state) {
  TensorLite input = Filled({kRows, kCols}, Noise(kRows * kCols)), out;
  operators::StridedSliceParam p;
  p.Input = &input;
  p.Out = &out;
  p.axes = {0};
  p.starts = {static_cast<int32_t>(kFirst)};
  p.ends = {static_cast<int32_t>(kLast)};
  p.strides = {1};
  p.infer_flags = {1};
  auto kernel = HostKernel("strided_slice", PrecisionType::kFloat, DataLayoutType::kNCHW);
  kernel->SetParam(p);
  for (auto _ : state) {
    kernel->Run();
    benchmark::DoNotOptimize(out.data<float>());
  }
  state.SetBytesProcessed(state.iterations() * (kLast - kFirst) * kCols * 4);
}
BENCHMARK(BM_StridedSliceContiguousWindow)->Unit(benchmark::kMicrosecond);

void BM_WindowMemcpy(benchmark::State& state) {
  const std::vector<float> input = Noise(kRows * kCols);
  std::vector<float> out((kLast - kFirst) * kCols);
  for (auto _ : state) {
    // The window starts 64 × 256 = 16,384 floats into the input. Rows are adjacent in memory, so
    // one copy covers it.
    std::memcpy(out.data(), input.data() + kFirst * kCols, out.size() * sizeof(float));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * (kLast - kFirst) * kCols * 4);
}
BENCHMARK(BM_WindowMemcpy)->Unit(benchmark::kMicrosecond);

// [64, 1, 256] broadcast to [8, 64, 32, 256].
void BM_ExpandV2(benchmark::State& state) {
  TensorLite x = Filled({64, 1, 256}, Noise(64 * 256)), out;
  out.Resize(std::vector<int64_t>{8, 64, 32, 256});
  operators::ExpandV2Param p;
  p.X = &x;
  p.Out = &out;
  // Shapes align from the right: 64 and 256 match, the 1 is repeated 32 times and the leading 8 is
  // a new dimension. The output has 4,194,304 floats, or 16 MiB.
  p.shape = {8, 64, 32, 256};
  auto kernel = HostKernel("expand_v2", PrecisionType::kFloat, DataLayoutType::kAny);
  kernel->SetParam(p);
  for (auto _ : state) {
    kernel->Run();
    benchmark::DoNotOptimize(out.data<float>());
  }
  state.SetBytesProcessed(state.iterations() * out.numel() * 4);
}
BENCHMARK(BM_ExpandV2)->Unit(benchmark::kMillisecond);

void BM_ExpandPerElementLoop(benchmark::State& state) {
  const std::vector<float> x = Noise(64 * 256);
  std::vector<float> out(8 * 64 * 32 * 256);
  for (auto _ : state) {
    size_t o = 0;
    for (int64_t a = 0; a < 8; ++a) {
      for (int64_t b = 0; b < 64; ++b) {
        for (int64_t c = 0; c < 32; ++c) {
          // a and c are the broadcast dimensions and so are absent from the index; each row of x
          // is written 8 × 32 = 256 times. o simply counts up, because the loops visit the output
          // in memory order.
          for (int64_t d = 0; d < 256; ++d) out[o++] = x[b * 256 + d];
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Both expand benchmarks count the bytes written, not those read, so their rates can be compared
  // directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()) * 4);
}
BENCHMARK(BM_ExpandPerElementLoop)->Unit(benchmark::kMillisecond);

}  // namespace
