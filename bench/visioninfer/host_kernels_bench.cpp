// Host kernels against the plain loops they replace: gather form 1 against a
// memcpy of the same rows, expand against a per-element index loop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/op_params.h"

namespace {

using namespace varsok::lite;

constexpr int64_t kRows = 4096;
constexpr int64_t kCols = 256;

std::unique_ptr<KernelBase> Kernel(const std::string& op, PrecisionType p, DataLayoutType l,
                                   const std::string& alias) {
  for (auto& k : KernelFactory::Global().Create(op, TargetType::kHost, p, l)) {
    if (k->alias() == alias) return std::move(k);
  }
  return nullptr;
}

TensorLite Floats(std::vector<int64_t> dims) {
  TensorLite t;
  t.Resize(dims);
  float* d = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel(); ++i) d[i] = static_cast<float>(i % 101);
  return t;
}

std::vector<int32_t> Indices() {
  std::vector<int32_t> idx(kRows);
  for (int64_t i = 0; i < kRows; ++i) idx[i] = static_cast<int32_t>((i * 7919) % kRows);
  return idx;
}

void BM_GatherRows(benchmark::State& state) {
  const TensorLite x = Floats({kRows, kCols});
  TensorLite index;
  index.Resize(std::vector<int64_t>{kRows});
  const auto idx = Indices();
  std::copy(idx.begin(), idx.end(), index.mutable_data<int32_t>());
  TensorLite out;
  out.Resize(std::vector<int64_t>{kRows, kCols});
  operators::GatherParam param;
  param.X = &x;
  param.Index = &index;
  param.Out = &out;
  auto kernel = Kernel("gather", PrecisionType::kFloat, DataLayoutType::kNCHW, "int32int32");
  kernel->SetParam(param);
  for (auto _ : state) {
    kernel->Run();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kRows * kCols * 4);
}
BENCHMARK(BM_GatherRows);

void BM_MemcpyRows(benchmark::State& state) {
  const TensorLite x = Floats({kRows, kCols});
  std::vector<float> out(kRows * kCols);
  const auto idx = Indices();
  for (auto _ : state) {
    for (int64_t i = 0; i < kRows; ++i) {
      std::memcpy(out.data() + i * kCols, x.data<float>() + idx[i] * kCols, kCols * 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kRows * kCols * 4);
}
BENCHMARK(BM_MemcpyRows);

void BM_Expand(benchmark::State& state) {
  const TensorLite x = Floats({64, 1, 256});
  TensorLite out;
  out.Resize(std::vector<int64_t>{128, 32, 256});
  operators::ExpandParam param;
  param.x = &x;
  param.output = &out;
  param.expand_times = {2, 32, 1};
  auto kernel = Kernel("expand", PrecisionType::kFloat, DataLayoutType::kAny, "def");
  kernel->SetParam(param);
  for (auto _ : state) {
    kernel->Run();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * out.numel() * 4);
}
BENCHMARK(BM_Expand);

// Out element o is X element (o_i mod S_i) per axis.
void BM_ExpandIndexLoop(benchmark::State& state) {
  const TensorLite x = Floats({64, 1, 256});
  std::vector<float> out(128 * 32 * 256);
  const float* src = x.data<float>();
  for (auto _ : state) {
    for (int64_t a = 0; a < 128; ++a) {
      for (int64_t b = 0; b < 32; ++b) {
        for (int64_t c = 0; c < 256; ++c) out[(a * 32 + b) * 256 + c] = src[(a % 64) * 256 + c];
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()) * 4);
}
BENCHMARK(BM_ExpandIndexLoop);

}  // namespace
