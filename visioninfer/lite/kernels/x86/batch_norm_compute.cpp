// "batch_norm" on x86, inference only: the stored mean and variance fold
// into one gain and one shift per channel, so each element costs a
// multiply and an add. The statistics outputs are never written.
#include <cmath>
#include <limits>
#include <vector>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace math = ::varsok::lite::x86::math;

template <typename T>
class BatchNormCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::BatchNormParam>();
    p.is_test = true;
    Check(p.x != nullptr && p.y != nullptr && p.scale != nullptr && p.bias != nullptr &&
          p.mean != nullptr && p.variance != nullptr);
    const DDimLite& dims = p.x->dims();
    Check(dims.size() >= 2 && dims.size() <= 5);
    const int64_t count = dims.production();
    Check(count < std::numeric_limits<int>::max());
    const int64_t n = dims[0];
    const int64_t c = p.data_layout == DataLayoutType::kNCHW ? dims[1] : dims[dims.size() - 1];
    // Zero images or channels leave no sample size to divide by.
    Check(n >= 1 && c >= 1);
    const int64_t s = count / n / c;
    const T* x = math::ElementsHolding<T>(*p.x, count);
    // Every statistic must cover every channel.
    const T* scale = math::ElementsHolding<T>(*p.scale, c);
    const T* bias = math::ElementsHolding<T>(*p.bias, c);
    const T* mean = math::ElementsHolding<T>(*p.mean, c);
    const T* variance = math::ElementsHolding<T>(*p.variance, c);
    Check(p.scale->numel() >= c && p.bias->numel() >= c && p.mean->numel() >= c &&
          p.variance->numel() >= c);
    Check(p.y->numel() >= count);
    std::vector<T> gain(static_cast<size_t>(c)), shift(static_cast<size_t>(c));
    for (int64_t i = 0; i < c; ++i) {
      const T inv_std = T(1) / std::sqrt(variance[i] + p.epsilon);
      gain[i] = inv_std * scale[i];
      shift[i] = bias[i] - mean[i] * inv_std * scale[i];
    }
    Check(p.data_layout == DataLayoutType::kNCHW);
    // Y is taken only now: a model may name a statistic as Y, whose memory
    // then grows to X's size. Y over X itself is worked in place.
    T* y = p.y->template mutable_data<T>();
    for (int64_t j = 0; j < n * c; ++j) {
      const T g = gain[j % c], b = shift[j % c];
      const T* xs = x + j * s;
      T* ys = y + j * s;
      for (int64_t k = 0; k < s; ++k) ys[k] = g * xs[k] + b;
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kBatchNormArgs = kernels::x86::RegisterX86Args(
    "batch_norm/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Scale", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Bias", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Mean", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Variance", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"MeanOut", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"VarianceOut", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"SavedMean", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"SavedVariance", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar batch_normkX86kFloatkNCHWdef_kernel_registry(
    "batch_norm", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::BatchNormCompute<float>>("batch_norm"));

VISIONINFER_X86_ANCHOR(batch_normkX86kFloatkNCHWdef, "batch_norm,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
