// "logical_and", "logical_or", "logical_xor" and "logical_not" over bool
// bytes, position by position; any non-zero byte is true.
#include <cstdint>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

struct _LogicalAndFunctor {
  uint8_t operator()(uint8_t x, uint8_t y) const { return (x != 0) && (y != 0); }
};
struct _LogicalOrFunctor {
  uint8_t operator()(uint8_t x, uint8_t y) const { return (x != 0) || (y != 0); }
};
struct _LogicalXorFunctor {
  uint8_t operator()(uint8_t x, uint8_t y) const {
    const bool a = x != 0, b = y != 0;
    return (a || b) && !(a && b);
  }
};
struct _LogicalNotFunctor {
  uint8_t operator()(uint8_t x) const { return x == 0; }
};

// The bytes of X, and of Y when given, for X's element count; Y and Out must
// hold as many, whatever their shapes.
inline int64_t LogicalCount(const operators::LogicalParam& p, bool binary) {
  Check(p.X && p.Out && (!binary || p.Y));
  const int64_t count = p.X->numel();
  Check(count >= 0 && p.Out->numel() >= count);
  const auto bytes = static_cast<size_t>(count);
  Check(count == 0 || p.X->memory_size() >= bytes);
  if (binary) Check(p.Y->numel() >= count && (count == 0 || p.Y->memory_size() >= bytes));
  return count;
}

// Bytes are read as bytes: a bool object holding 2 would be undefined.
inline const uint8_t* Bytes(const TensorLite& t) {
  return reinterpret_cast<const uint8_t*>(t.raw_data());
}

template <typename F>
class BinaryLogicalCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void Run() override {
    operators::LogicalParam& p = Param<operators::LogicalParam>();
    const int64_t count = LogicalCount(p, true);
    auto* out = reinterpret_cast<uint8_t*>(p.Out->mutable_data<bool>());
    if (count == 0) return;
    const uint8_t* x = Bytes(*p.X);
    const uint8_t* y = Bytes(*p.Y);
    const F f;
    for (int64_t i = 0; i < count; ++i) out[i] = f(x[i], y[i]);
  }
};

template <typename F>
class UnaryLogicalCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void Run() override {
    operators::LogicalParam& p = Param<operators::LogicalParam>();
    const int64_t count = LogicalCount(p, false);
    auto* out = reinterpret_cast<uint8_t*>(p.Out->mutable_data<bool>());
    if (count == 0) return;
    const uint8_t* x = Bytes(*p.X);
    const F f;
    for (int64_t i = 0; i < count; ++i) out[i] = f(x[i]);
  }
};

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

bool LogicalArgs(const std::string& op, bool binary) {
  std::vector<ArgType> args = {{"X", true, PrecisionType::kBool, DataLayoutType::kAny, 0}};
  if (binary) args.push_back({"Y", true, PrecisionType::kBool, DataLayoutType::kAny, 0});
  args.push_back({"Out", false, PrecisionType::kBool, DataLayoutType::kAny, 0});
  return kernels::host::RegisterHostArgs(op + "/def", PrecisionType::kAny, DataLayoutType::kAny,
                                         args);
}

}  // namespace

#define VISIONINFER_LOGICAL_KERNEL(op, Kernel, F, binary)                                  \
  static KernelRegistrar op##kHostkAnykAnydef_kernel_registry(                            \
      #op, TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,                  \
      kernels::host::HostCreator<kernels::host::Kernel<kernels::host::F>>(#op));          \
  static const bool op##_args = LogicalArgs(#op, binary);                                 \
  VISIONINFER_HOST_ANCHOR(op, #op ",kHost,kAny,kAny,def")

VISIONINFER_LOGICAL_KERNEL(logical_xor, BinaryLogicalCompute, _LogicalXorFunctor, true)
VISIONINFER_LOGICAL_KERNEL(logical_and, BinaryLogicalCompute, _LogicalAndFunctor, true)
VISIONINFER_LOGICAL_KERNEL(logical_or, BinaryLogicalCompute, _LogicalOrFunctor, true)
VISIONINFER_LOGICAL_KERNEL(logical_not, UnaryLogicalCompute, _LogicalNotFunctor, false)

}  // namespace varsok::lite
