// "dropout" on x86: in training a Lehmer generator (multiplier 48271,
// modulus 2^31 − 1) seeded from the model or the system's random device
// drops elements with the op's probability; in inference a scaling or a
// copy.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// One value from the system's random device; it is opened whether or not the
// model fixes the seed, so a missing device fails every training run alike.
uint32_t DeviceSeed(bool needed) {
  std::FILE* device = std::fopen("/dev/urandom", "rb");
  if (device == nullptr) throw std::system_error(errno, std::generic_category(), "/dev/urandom");
  uint32_t value = 0;
  const bool read = !needed || std::fread(&value, sizeof(value), 1, device) == 1;
  const int error = errno;
  std::fclose(device);
  if (!read) throw std::system_error(error, std::generic_category(), "/dev/urandom");
  return value;
}

}  // namespace

template <typename T>
class DropoutCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::DropoutParam>();
    Check(p.x != nullptr && p.output != nullptr);
    const bool upscale = p.dropout_implementation == "upscale_in_train";
    if (!p.is_test) {
      Check(p.mask != nullptr);
      const int64_t n = p.mask->numel();
      // X and Out must hold every element the mask covers.
      const T* x = ::varsok::lite::x86::math::ElementsHolding<T>(*p.x, n);
      Check(p.output->numel() >= n);
      T* out = p.output->template mutable_data<T>();
      T* mask = p.mask->template mutable_data<T>();
      const uint32_t seed = p.fix_seed ? static_cast<uint32_t>(p.seed) : DeviceSeed(true);
      if (p.fix_seed) DeviceSeed(false);
      std::minstd_rand engine(seed);
      const T keep = upscale ? T(1) / (T(1) - p.dropout_prob) : T(1);
      for (int64_t i = 0; i < n; ++i) {
        const auto state = engine();
        const float r = static_cast<float>(state - 1) * 0x1p-31f;
        if (p.dropout_prob > r) {
          mask[i] = 0;
          out[i] = 0;
        } else {
          mask[i] = keep;
          out[i] = upscale ? x[i] / (T(1) - p.dropout_prob) : x[i];
        }
      }
      return;
    }
    // The matrix view of inference needs two dimensions at least.
    Check(p.x->dims().size() >= 2 && p.output->dims().size() >= 2);
    const int64_t n = p.x->numel();
    Check(p.output->numel() >= n);
    const T* x = ::varsok::lite::x86::math::ElementsHolding<T>(*p.x, n);
    T* out = p.output->template mutable_data<T>();
    if (upscale) {
      if (out != x) std::memmove(out, x, static_cast<size_t>(n) * sizeof(T));
      return;
    }
    const T scale = T(1) - p.dropout_prob;
    for (int64_t i = 0; i < n; ++i) out[i] = x[i] * scale;
  }
};

}  // namespace kernels::x86

namespace {

const bool kDropoutArgs = kernels::x86::RegisterX86Args(
    "dropout/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Mask", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar dropoutkX86kFloatkNCHWdef_kernel_registry(
    "dropout", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::DropoutCompute<float>>("dropout"));

VISIONINFER_X86_ANCHOR(dropoutkX86kFloatkNCHWdef, "dropout,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
