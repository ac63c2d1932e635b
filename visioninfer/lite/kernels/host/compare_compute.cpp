// "equal" … "greater_equal": one bool per element of X against Y, Y either
// as large as X or broadcast over it from `axis`, as the operator's shape
// rule allows.
#include <cmath>
#include <cstring>

#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

template <typename T>
struct _EqualFunctor {
  bool operator()(T a, T b) const { return a == b; }
};
// Floats closer than 1e-8 are equal; a NaN difference (a NaN operand, or two
// equal infinities) is not.
template <>
struct _EqualFunctor<float> {
  bool operator()(float a, float b) const {
    const float difference = a - b;
    return static_cast<double>(std::fabs(difference)) < 1e-8;
  }
};
template <typename T>
struct _NotEqualFunctor {
  bool operator()(T a, T b) const { return !_EqualFunctor<T>()(a, b); }
};
template <typename T>
struct _LessThanFunctor {
  bool operator()(T a, T b) const { return a < b; }
};
template <typename T>
struct _LessEqualFunctor {
  bool operator()(T a, T b) const { return a <= b; }
};
template <typename T>
struct _GreaterThanFunctor {
  bool operator()(T a, T b) const { return a > b; }
};
template <typename T>
struct _GreaterEqualFunctor {
  bool operator()(T a, T b) const { return a >= b; }
};

// The element counts a tensor's buffer holds for T.
template <typename T>
bool Holds(const TensorLite& t, int64_t count) {
  return count == 0 || t.memory_size() >= static_cast<size_t>(count) * sizeof(T);
}

template <typename T, PrecisionType P, typename F>
class CompareCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  // Y is placed at `axis` of X (−1: aligned at the end) and each of its
  // extents must be X's or 1; a Y larger than X, or placed outside it, is
  // refused, so every element of Out is written and nothing is read past X
  // or Y.
  void Run() override {
    auto& p = this->template Param<operators::CompareParam>();
    Check(p.X && p.Y && p.Out);
    const std::vector<int64_t> x = p.X->dims().data();
    const std::vector<int64_t> y = p.Y->dims().data();
    const int64_t count_x = p.X->numel(), count_y = p.Y->numel();
    for (int64_t d : p.Out->dims().data()) Check(d >= 0);
    // Out's shape is the op's; it must take X's count of values.
    Check(count_x >= 0 && p.Out->numel() >= count_x);
    Check(Holds<T>(*p.X, count_x) && Holds<T>(*p.Y, count_y));
    bool* out = p.Out->template mutable_data<bool>();
    const T* a = p.X->template data<T>();
    const T* b = p.Y->template data<T>();
    const F f;
    if (count_x == count_y) {
      for (int64_t e = 0; e < count_x; ++e) out[e] = f(a[e], b[e]);
      return;
    }
    // An empty X (an empty batch) has nothing to compare, whatever Y holds.
    if (count_x == 0) return;
    Check(count_y <= count_x);
    if (count_y == 1) {
      for (int64_t e = 0; e < count_x; ++e) out[e] = f(a[e], b[0]);
      return;
    }
    const auto rank = static_cast<int64_t>(x.size());
    const auto rank_y = static_cast<int64_t>(y.size());
    const int64_t axis = p.axis == -1 ? rank - rank_y : p.axis;
    Check(axis >= 0 && axis + rank_y <= rank);
    // Y's stride along each axis of X; 0 where Y holds one value for it.
    std::vector<int64_t> stride(x.size(), 0);
    int64_t step = 1;
    for (int64_t i = rank_y - 1; i >= 0; --i) {
      const int64_t extent = x[axis + i];
      Check(y[i] == extent || y[i] == 1);
      if (y[i] == extent && extent != 1) stride[axis + i] = step;
      step *= y[i];
    }
    std::vector<int64_t> at(x.size(), 0);
    int64_t j = 0;
    for (int64_t e = 0; e < count_x; ++e) {
      out[e] = f(a[e], b[j]);
      for (int64_t d = rank - 1; d >= 0; --d) {
        j += stride[d];
        if (++at[d] < x[d]) break;
        j -= stride[d] * x[d];
        at[d] = 0;
      }
    }
  }
};

}  // namespace kernels::host

namespace {

using kernels::host::ArgType;

bool CompareArgs(const std::string& op, PrecisionType p) {
  const Place place(TargetType::kHost, p, DataLayoutType::kAny);
  ParamTypeRegistry::Global().BindVarsokOpVersion(op, 1, op + "/def", place);
  return kernels::host::RegisterHostArgs(op + "/def", p, DataLayoutType::kAny,
                                         {{"X", true, p, DataLayoutType::kAny, -1},
                                          {"Y", true, p, DataLayoutType::kAny, -1},
                                          {"Out", false, PrecisionType::kBool,
                                           DataLayoutType::kAny, -1}});
}

}  // namespace

#define VISIONINFER_COMPARE_KERNEL(op, T, P, F)                                               \
  static KernelRegistrar op##kHost##P##kAnydef_kernel_registry(                              \
      #op, TargetType::kHost, PrecisionType::P, DataLayoutType::kAny,                        \
      kernels::host::HostCreator<                                                            \
          kernels::host::CompareCompute<T, PrecisionType::P, kernels::host::F<T>>>(#op));    \
  static const bool op##P##_args = CompareArgs(#op, PrecisionType::P);                       \
  int touch_##op##kHost##P##kAnydef() {                                                      \
    OpKernelInfoCollector::Global().AddKernel2path(#op ",kHost," #P ",kAny,def", __FILE__); \
    return 0;                                                                                \
  }

VISIONINFER_COMPARE_KERNEL(equal, float, kFloat, _EqualFunctor)
VISIONINFER_COMPARE_KERNEL(equal, int32_t, kInt32, _EqualFunctor)
VISIONINFER_COMPARE_KERNEL(not_equal, float, kFloat, _NotEqualFunctor)
VISIONINFER_COMPARE_KERNEL(less_than, float, kFloat, _LessThanFunctor)
VISIONINFER_COMPARE_KERNEL(less_than, int32_t, kInt32, _LessThanFunctor)
VISIONINFER_COMPARE_KERNEL(less_than, int64_t, kInt64, _LessThanFunctor)
VISIONINFER_COMPARE_KERNEL(less_equal, float, kFloat, _LessEqualFunctor)
VISIONINFER_COMPARE_KERNEL(greater_than, float, kFloat, _GreaterThanFunctor)
VISIONINFER_COMPARE_KERNEL(greater_than, int64_t, kInt64, _GreaterThanFunctor)
VISIONINFER_COMPARE_KERNEL(greater_than, int32_t, kInt32, _GreaterThanFunctor)
VISIONINFER_COMPARE_KERNEL(greater_equal, float, kFloat, _GreaterEqualFunctor)
VISIONINFER_COMPARE_KERNEL(greater_equal, int64_t, kInt64, _GreaterEqualFunctor)

}  // namespace varsok::lite
