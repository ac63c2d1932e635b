// "cast" on x86: every element of X converted to the type the output data
// type code names. X is read by its own precision (float, int32 or int64) on
// the "def" key and as half floats on "fp16_to_any"; an unsupported code or
// input type fails before Out is touched.
#include "visioninfer/lite/kernels/x86/cast_compute.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/math_function.h"

namespace varsok::lite {
namespace kernels::x86 {

using float16 = ::varsok::lite::x86::math::float16;

uint16_t FloatToHalfTruncated(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const uint32_t exponent = (bits >> 23) & 0xFFu;
  const uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFFu && mantissa != 0) {
    const auto top = static_cast<uint16_t>(mantissa >> 13);
    return static_cast<uint16_t>(sign | 0x7C00u | (top != 0 ? top : 1u));
  }
  const float magnitude = std::fabs(value);
  if (magnitude > 65504.0f) return static_cast<uint16_t>(sign | 0x7C00u);  // and infinity
  if (magnitude >= 0x1p-14f) {
    return static_cast<uint16_t>(sign | ((exponent - 112u) << 10) | (mantissa >> 13));
  }
  // Scaling by 2^24 is exact here; the conversion drops the fraction.
  return static_cast<uint16_t>(sign | static_cast<uint16_t>(magnitude * 0x1p24f));
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  const uint32_t mantissa = half & 0x3FFu;
  if (exponent == 0) {
    const float v = static_cast<float>(mantissa) * 0x1p-24f;
    return sign != 0 ? -v : v;
  }
  const uint32_t bits =
      sign | (exponent == 0x1Fu ? 0x7F800000u : (exponent + 112u) << 23) | (mantissa << 13);
  float out = 0;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

namespace {

// The storage of one half float in the kernels' tensors.
using Half = uint16_t;

// From a number to an integer type: truncated toward zero, held at the
// type's ends when beyond them; NaN gives 0.
template <typename To, typename From>
To Saturate(From v) {
  if constexpr (std::is_floating_point_v<From>) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<From>(std::numeric_limits<To>::lowest())) {
      return std::numeric_limits<To>::lowest();
    }
    // The type's top plus one is a power of two, exact in any float type.
    if (v >= static_cast<From>(std::numeric_limits<To>::max()) + From(1)) {
      return std::numeric_limits<To>::max();
    }
    return static_cast<To>(v);
  } else {
    if (static_cast<int64_t>(v) < static_cast<int64_t>(std::numeric_limits<To>::lowest())) {
      return std::numeric_limits<To>::lowest();
    }
    if (static_cast<int64_t>(v) > static_cast<int64_t>(std::numeric_limits<To>::max())) {
      return std::numeric_limits<To>::max();
    }
    return static_cast<To>(v);
  }
}

template <typename To, typename From>
To Convert(From v) {
  if constexpr (std::is_same_v<To, bool>) {
    return v != From(0);  // NaN gives true
  } else if constexpr (std::is_same_v<To, Half>) {
    return FloatToHalfTruncated(static_cast<float>(v));
  } else if constexpr (std::is_floating_point_v<To>) {
    return static_cast<To>(v);
  } else {
    return Saturate<To>(v);
  }
}

// The conversion of every element into Out, allocated as To.
template <typename From>
struct CastOpFunctor {
  const From* in;
  int64_t n;
  TensorLite* out;
  template <typename To>
  void apply() const {
    To* data = out->mutable_data<To>();
    for (int64_t i = 0; i < n; ++i) data[i] = Convert<To>(in[i]);
  }
};

// Half input: the bit copy and the exact widening, else through float.
template <>
template <typename To>
void CastOpFunctor<Half>::apply() const {
  To* data = out->mutable_data<To>();
  for (int64_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<To, Half>) {
      data[i] = in[i];
    } else if constexpr (std::is_same_v<To, bool>) {
      data[i] = (in[i] & 0x7FFFu) != 0;
    } else {
      data[i] = Convert<To>(HalfToFloat(in[i]));
    }
  }
}

}  // namespace

// Applies the functor for the element type of a data type code; other codes
// (19 "SIZE_T" among them) fail without touching Out.
template <typename Functor>
void VisitDataType(int32_t code, const Functor& functor) {
  switch (code) {
    case 0:
      return functor.template apply<bool>();
    case 1:
      return functor.template apply<int16_t>();
    case 2:
      return functor.template apply<int32_t>();
    case 3:
      return functor.template apply<int64_t>();
    case 4:
      return functor.template apply<Half>();
    case 5:
      return functor.template apply<float>();
    case 6:
      return functor.template apply<double>();
    case 20:
      return functor.template apply<uint8_t>();
    case 21:
      return functor.template apply<int8_t>();
    default:
      CheckFailed();
  }
}

namespace {

template <typename From>
const From* Elements(const TensorLite& x, int64_t n) {
  Check(n >= 0 && x.memory_size() >= static_cast<size_t>(n) * sizeof(From));
  return n == 0 ? nullptr : x.data<From>();
}

template <typename From>
void CastFrom(const operators::CastParam& p, int64_t n) {
  const From* in = Elements<From>(*p.x, n);
  // A cast in place: the output's new type may take new memory, so the
  // values are read from a copy.
  std::vector<From> copy;
  if (p.output == p.x) {
    copy.assign(in, in + n);
    in = copy.data();
  }
  VisitDataType(p.out_dtype, CastOpFunctor<From>{in, n, p.output});
}

}  // namespace

template <typename T>
class CastCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::CastParam>();
    X86ContextOf(this);
    Check(p.x != nullptr && p.output != nullptr);
    const int64_t n = p.x->numel();
    Check(p.output->numel() >= n);
    if constexpr (std::is_same_v<T, float16>) {
      // Half tensors carry kFP16 from a model, or no precision when allocated here.
      Check(n == 0 || p.x->precision() == PrecisionType::kFP16 ||
            p.x->precision() == PrecisionType::kUnk);
      CastFrom<Half>(p, n);
    } else {
      switch (p.x->precision()) {
        case PrecisionType::kFloat:
          return CastFrom<float>(p, n);
        case PrecisionType::kInt32:
          return CastFrom<int32_t>(p, n);
        case PrecisionType::kInt64:
          return CastFrom<int64_t>(p, n);
        default:
          CheckFailed();
      }
    }
  }
};

}  // namespace kernels::x86

namespace {

bool CastArgs(const std::string& alias, PrecisionType input) {
  return kernels::x86::RegisterX86Args(
      "cast/" + alias, PrecisionType::kFloat, DataLayoutType::kNCHW,
      {{"X", true, input, DataLayoutType::kNCHW, 0},
       {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
}

const bool kCastArgs = CastArgs("def", PrecisionType::kFloat);
const bool kCastHalfArgs = CastArgs("fp16_to_any", PrecisionType::kFP16);

}  // namespace

static KernelRegistrar castkX86kFloatkNCHWdef_kernel_registry(
    "cast", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::CastCompute<float>>("cast"));
static KernelRegistrar castkX86kFloatkNCHWfp16_to_any_kernel_registry(
    "cast", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::CastCompute<kernels::x86::float16>>("cast",
                                                                               "fp16_to_any"));

VISIONINFER_X86_ANCHOR(castkX86kFloatkNCHWdef, "cast,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(castkX86kFloatkNCHWfp16_to_any, "cast,kX86,kFloat,kNCHW,fp16_to_any")

}  // namespace varsok::lite
