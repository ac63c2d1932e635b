// "elementwise_sub", "elementwise_add" and "elementwise_mul" on x86: one
// broadcast computation with the arithmetic as a functor. The Y index runs
// on counters that wrap at post and n, so no element costs a division.
#include "visioninfer/lite/kernels/x86/elementwise_compute.h"

#include <limits>
#include <vector>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// A product of dimensions that must fit the 32-bit factors.
int Product(const DDimLite& dims, int begin, int end) {
  // An empty range gives 1, which callers rely on when there is nothing before or after Y's
  // dimensions. The limit is tested after each factor, so {70000, 70000, 0} is refused although
  // its full product is 0.
  int64_t p = 1;
  for (int i = begin; i < end; ++i) {
    Check(dims[i] >= 0);
    p *= dims[i];
    Check(p <= std::numeric_limits<int>::max());
  }
  return static_cast<int>(p);
}

}  // namespace

// Drops the ones at the end, since post already repeats a Y value over the dimensions they stand
// for: {3, 1, 1} becomes {3}, {1, 3, 1} becomes {1, 3}, and all ones become empty.
DDimLite trim_trailing_singular_dims(const DDimLite& dims) {
  std::vector<int64_t> kept = dims.Vectorize();
  while (!kept.empty() && kept.back() == 1) kept.pop_back();
  return DDimLite(kept);
}

// Splits X into pre × n × post around Y. For X {2, 3, 4, 5} and Y {3, 4} at axis 1 this gives 2,
// 12 and 5 with mid_flag 0. When Y has a 1 where X does not, mid_flag is 1 and n is the size being
// broadcast: X {2, 3, 4} and Y {2, 1, 4} at axis 0 give 2, 3 and 4.
void get_mid_dims(const DDimLite& x_dims, const DDimLite& y_dims, int axis, int* pre, int* n,
                  int* post, int* mid_flag) {
  const int rank = static_cast<int>(x_dims.size());
  const int y_rank = static_cast<int>(y_dims.size());
  // Y must lie within X from the axis on.
  Check(axis >= 0 && axis + y_rank <= rank);
  *pre = Product(x_dims, 0, axis);
  *n = 1;
  *post = 1;
  *mid_flag = 0;
  for (int k = 0; k < y_rank; ++k) {
    if (x_dims[axis + k] == y_dims[k]) {
      *n = Product(x_dims, axis, axis + k + 1);
      continue;
    }
    // Sizes may differ only where Y has 1. Y's dimensions matched so far then move into pre,
    // because each of their positions selects its own row of Y.
    Check(y_dims[k] == 1);
    const int64_t pre_y = int64_t{*pre} * Product(y_dims, 0, k);
    Check(pre_y <= std::numeric_limits<int>::max());
    *pre = static_cast<int>(pre_y);
    *n = x_dims[axis + k] < 1 ? 1 : Product(x_dims, axis + k, axis + k + 1);
    *mid_flag = 1;
    *post = Product(x_dims, axis + k + 1, rank);
    // Stops at the first broadcast position. Y's later dimensions are not compared here, so the
    // caller has to check them.
    return;
  }
  *post = Product(x_dims, axis + y_rank, rank);
}

// Takes one of three routes: equal shapes run element by element, a broadcast inside Y repeats
// rows, and otherwise Y is one contiguous run stretched over pre and post. The output must already
// have X's element count, as it is not resized here.
template <typename Functor, TargetType Target, typename T, typename OutType>
void ElementwiseComputeEx(const Context<Target>&, const TensorLite* x, const TensorLite* y,
                          int axis, Functor functor, TensorLite* z) {
  Check(x != nullptr && y != nullptr && z != nullptr);
  const DDimLite x_dims = x->dims();
  const DDimLite y_dims = y->dims();
  const int rank = static_cast<int>(x_dims.size());
  const int y_rank = static_cast<int>(y_dims.size());
  const int64_t count = x_dims.production();
  const T* xs = ::varsok::lite::x86::math::ElementsHolding<T>(*x, count);
  Check(z->dims().production() == count);
  Check(rank >= y_rank);
  if (x_dims == y_dims) {
    const T* ys = ::varsok::lite::x86::math::ElementsHolding<T>(*y, count);
    OutType* out = z->template mutable_data<OutType>();
    for (int64_t k = 0; k < count; ++k) out[k] = functor(xs[k], ys[k]);
    return;
  }
  // An axis of -1 lines Y up with X's last dimensions. The rank before trimming is used: Y {3, 1}
  // on X {2, 3, 4} starts at 1 and matches the 3, whereas the trimmed rank would start it at 2,
  // against the 4.
  int a = axis == -1 ? rank - y_rank : axis;
  Check(a >= 0 && a < rank);
  const DDimLite trimmed = trim_trailing_singular_dims(y_dims);
  // A Y of all ones acts as a scalar. Starting past X's last dimension makes pre the whole count
  // and n and post 1, so the Y index returns to 0 after each element.
  if (trimmed.empty()) a = rank;
  int pre, n, post, mid;
  get_mid_dims(x_dims, trimmed, a, &pre, &n, &post, &mid);
  const int64_t y_count = y_dims.production();
  const T* ys = ::varsok::lite::x86::math::ElementsHolding<T>(*y, y_count);
  if (mid == 1) {
    // Past the broadcast position Y must go on matching X, and the views
    // must cover exactly what the tensors hold.
    const int y_kept = static_cast<int>(trimmed.size());
    // Finds again the position where get_mid_dims stopped. A second 1 in Y after it is refused
    // unless X also has 1 there: Y {1, 3, 1, 5} does not fit X {2, 3, 4, 5}.
    int k = 0;
    while (k < y_kept && x_dims[a + k] == trimmed[k]) ++k;
    for (int i = k + 1; i < y_kept; ++i) Check(trimmed[i] == x_dims[a + i]);
    // Must precede the size check below: get_mid_dims raises a broadcast size of 0 to 1, so pre ×
    // n × post would not equal an empty X's count.
    if (count == 0) {
      z->template mutable_data<OutType>();
      return;
    }
    // Y has to supply post values for each of the pre blocks. X {2, 3, 4} with Y {2, 1, 4} passes
    // with 2 × 4 = 8 and 2 × 3 × 4 = 24.
    Check(int64_t{pre} * post == y_count && int64_t{pre} * n * post == count);
    OutType* out = z->template mutable_data<OutType>();
    const int64_t row = int64_t{n} * post;
    for (int64_t i = 0; i < pre; ++i) {
      const T* yrow = ys + i * post;
      int64_t j_post = 0;
      // Goes through the same post values of Y n times per block. With post 4, j = 5 reads
      // yrow[1].
      for (int64_t j = 0; j < row; ++j) {
        out[i * row + j] = functor(xs[i * row + j], yrow[j_post]);
        if (++j_post == post) j_post = 0;
      }
    }
    return;
  }
  // y_at stays below n, so n within Y's count keeps every read inside Y.
  Check(n <= y_count && (count == 0 || int64_t{pre} * n * post == count));
  OutType* out = z->template mutable_data<OutType>();
  // Together the counters track (k / post) % n. For X {2, 3, 4} and Y {3} at axis 1, n is 3 and
  // post is 4, so k = 17 reads ys[1].
  int y_at = 0, in_post = 0;
  for (int64_t k = 0; k < count; ++k) {
    out[k] = functor(xs[k], ys[y_at]);
    if (++in_post == post) {
      in_post = 0;
      if (++y_at == n) y_at = 0;
    }
  }
}

// The functor type alone sets the arithmetic. It is constructed afresh in Run, so it needs a
// default constructor and carries no state between runs.
template <typename Functor>
class ElementwiseCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::ElementwiseParam>();
    auto& context = X86ContextOf(this);
    Check(p.output != nullptr);
    // Out is claimed as float under the dims it already has. Null X or Y is caught inside
    // ElementwiseComputeEx.
    p.output->template mutable_data<float>();
    ElementwiseComputeEx<Functor, TargetType::kX86, float>(context, p.x, p.y, p.axis, Functor(),
                                                           p.output);
  }
};

template <typename T>
using ElementwiseSubCompute = ElementwiseCompute<SubFunctor<T>>;
template <typename T>
using ElementwiseAddCompute = ElementwiseCompute<AddFunctor<T>>;
template <typename T>
using ElementwiseMulCompute = ElementwiseCompute<MulFunctor<T>>;

// The template's body is in this .cpp, so callers elsewhere link against these three
// instantiations. Another functor or element type needs its own line here.
template void ElementwiseComputeEx<SubFunctor<float>, TargetType::kX86, float>(
    const X86Context&, const TensorLite*, const TensorLite*, int, SubFunctor<float>, TensorLite*);
template void ElementwiseComputeEx<AddFunctor<float>, TargetType::kX86, float>(
    const X86Context&, const TensorLite*, const TensorLite*, int, AddFunctor<float>, TensorLite*);
template void ElementwiseComputeEx<MulFunctor<float>, TargetType::kX86, float>(
    const X86Context&, const TensorLite*, const TensorLite*, int, MulFunctor<float>, TensorLite*);

}  // namespace kernels::x86

namespace {

// Nothing ties K to op_type, so each caller below must pair the name with the matching arithmetic.
// The argument types are registered before the registrar is built.
template <typename K>
KernelRegistrar ElementwiseRegistrar(const std::string& op_type) {
  kernels::x86::RegisterX86Args(op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                                {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
                                 {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
                                 {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
  return KernelRegistrar(op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<K>(op_type));
}

}  // namespace

static KernelRegistrar elementwise_subkX86kFloatkNCHWdef_kernel_registry =
    ElementwiseRegistrar<kernels::x86::ElementwiseSubCompute<float>>("elementwise_sub");
static KernelRegistrar elementwise_addkX86kFloatkNCHWdef_kernel_registry =
    ElementwiseRegistrar<kernels::x86::ElementwiseAddCompute<float>>("elementwise_add");
static KernelRegistrar elementwise_mulkX86kFloatkNCHWdef_kernel_registry =
    ElementwiseRegistrar<kernels::x86::ElementwiseMulCompute<float>>("elementwise_mul");

VISIONINFER_X86_ANCHOR(elementwise_subkX86kFloatkNCHWdef, "elementwise_sub,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(elementwise_addkX86kFloatkNCHWdef, "elementwise_add,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(elementwise_mulkX86kFloatkNCHWdef, "elementwise_mul,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
