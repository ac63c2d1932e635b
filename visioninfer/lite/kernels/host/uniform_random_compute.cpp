// "uniform_random": values drawn uniformly from [min, max) with a
// minimal-standard generator, seeded afresh on every run so that a fixed seed
// repeats its values and seed 0 takes new ones from the system.
#include <cstring>
#include <random>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

namespace {

// x ← x · 48271 mod (2^31 − 1), by Schrage's method so nothing overflows 32 bits.
class MinimalStandardGenerator {
 public:
  explicit MinimalStandardGenerator(uint32_t seed) : state_(seed % kModulus) {
    if (state_ == 0) state_ = 1;
  }

  int32_t Next() {
    const int32_t high = state_ / kQuotient;
    const int32_t low = state_ % kQuotient;
    state_ = kMultiplier * low - kRemainder * high;
    if (state_ < 0) state_ += kModulus;
    return state_;
  }

 private:
  static constexpr int32_t kModulus = 2147483647;
  static constexpr int32_t kMultiplier = 48271;
  static constexpr int32_t kQuotient = 44488;  // kModulus / kMultiplier
  static constexpr int32_t kRemainder = 3399;  // kModulus % kMultiplier
  int32_t state_;
};

float UnitValue(MinimalStandardGenerator& g, float) {
  return static_cast<float>(g.Next() - 1) * 0x1p-31f;
}

double UnitValue(MinimalStandardGenerator& g, double) {
  const double first = g.Next() - 1;
  const double second = g.Next() - 1;
  return (first + second * 2147483646.0) / 4.6116860098374533e18;
}

}  // namespace

template <typename T>
void UniformRandomKernelFunctor(TensorLite* out, float min, float max, int32_t seed) {
  // A shape that does not fit in memory fails in the allocation.
  T* values = out->mutable_data<T>();
  const int64_t count = out->numel();
  if (count > 0) std::memset(values, 0, static_cast<size_t>(count) * sizeof(T));
  uint32_t start = static_cast<uint32_t>(seed);
  if (seed == 0) {
    // Opened and closed within the run; its error reaches the caller.
    std::random_device device("/dev/urandom");
    start = device();
  }
  MinimalStandardGenerator generator(start);
  const T low = min;
  const T range = static_cast<T>(max) - low;
  for (int64_t i = 0; i < count; ++i) values[i] = low + range * UnitValue(generator, T{});
}

class UniformRandomCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  // Another "dtype" leaves Out neither allocated nor written.
  void Run() override {
    operators::UniformRandomParam& p = Param<operators::UniformRandomParam>();
    Check(p.Out != nullptr);
    if (p.dtype == 5) return UniformRandomKernelFunctor<float>(p.Out, p.min, p.max, p.seed);
    if (p.dtype == 6) return UniformRandomKernelFunctor<double>(p.Out, p.min, p.max, p.seed);
  }
};

}  // namespace kernels::host

namespace {

const bool kUniformRandomArgs = kernels::host::RegisterHostArgs(
    "uniform_random/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"ShapeTensor", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
     {"ShapeTensorList", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0}});

}  // namespace

static KernelRegistrar uniform_randomkHostkAnykAnydef_kernel_registry(
    "uniform_random", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::UniformRandomCompute>("uniform_random"));

VISIONINFER_HOST_ANCHOR(uniform_random, "uniform_random,kHost,kAny,kAny,def")

}  // namespace varsok::lite
