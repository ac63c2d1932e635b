// "reduce_sum" and "reduce_mean" on x86: any rank and any set of axes
// through one pass over X that carries each element's output offset along.
#include "visioninfer/lite/kernels/x86/reduce_compute.h"

#include <algorithm>
#include <limits>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// Adds the elements up in storage order into one running value and never looks at X's shape, so
// rank does not matter. Mean is a template constant, so each instantiation keeps one branch of the
// final choice: for 1, 2, 3, 6 the sum stores 12 and the mean 12 / 4 = 3.
template <typename T, bool Mean>
void ReduceAll(const TensorLite& x, TensorLite* out) {
  // The result goes to element 0 whatever shape Out has, so room for one value is all that is
  // asked of it.
  Check(out->numel() >= 1);
  const int64_t count = x.dims().production();
  const T* xs = ::varsok::lite::x86::math::ElementsHolding<T>(x, count);
  T sum = 0;
  for (int64_t i = 0; i < count; ++i) sum += xs[i];
  out->template mutable_data<T>()[0] = Mean ? sum / static_cast<T>(count) : sum;
}

}  // namespace

// Marks the reduced axes, compares Out's shape with the axes left over, then adds each element of
// X into the output cell it belongs to. For X of [2, 3, 4] and axes {1}, the preserved extents are
// [2, 4], out_count is 8 and group is 3.
template <TargetType Target, typename T, typename Functor>
void ReduceFunctor(const TensorLite& input, TensorLite* output, const std::vector<int>& axes,
                   bool keep_dim) {
  Check(output != nullptr);
  const DDimLite& dims = input.dims();
  const int rank = static_cast<int>(dims.size());
  Check(rank >= 1 && !axes.empty());
  std::vector<bool> reduced(static_cast<size_t>(rank), false);
  for (int a : axes) {
    // With rank 3, -1 becomes axis 2. The range test stands before reduced[axis] because that
    // lookup is only valid inside the rank, and {1, -2} fails here since both name axis 1.
    const int axis = a < 0 ? a + rank : a;
    Check(axis >= 0 && axis < rank && !reduced[axis]);
    reduced[axis] = true;
  }
  // Out's extents, without the kept 1s, must be the preserved ones.
  std::vector<int64_t> out_dims = output->dims().Vectorize();
  // Extents are dropped by position, not by value: Out of [2, 1, 4] with axis 1 reduced becomes
  // [2, 4], and a preserved axis that happens to have extent 1 stays in the comparison.
  if (keep_dim && rank >= 2) {
    Check(out_dims.size() == static_cast<size_t>(rank));
    std::vector<int64_t> kept;
    for (int d = 0; d < rank; ++d) {
      if (!reduced[d]) kept.push_back(out_dims[d]);
    }
    out_dims = kept;
  }
  std::vector<int64_t> preserved;
  int64_t group = 1;
  for (int d = 0; d < rank; ++d) {
    if (reduced[d]) {
      group *= dims[d];
    } else {
      preserved.push_back(dims[d]);
    }
  }
  // A rank 1 input has no preserved axis, and its Out is held only to the element count checked
  // next.
  if (rank >= 2) Check(out_dims == preserved);
  const int64_t out_count = DDimLite(preserved).production();
  // An empty preserved axis leaves nothing to write.
  Check(output->numel() >= out_count);

  const int64_t count = dims.production();
  const T* xs = ::varsok::lite::x86::math::ElementsHolding<T>(input, count);
  T* out = output->template mutable_data<T>();
  // The pass below only adds, so every output cell must start at zero.
  std::fill(out, out + out_count, static_cast<T>(0));
  if (count > 0) {
    // Each axis's step in Out: 0 for a reduced axis.
    std::vector<int64_t> step(static_cast<size_t>(rank), 0), index(static_cast<size_t>(rank), 0);
    int64_t stride = 1;
    // Steps are built from the last axis backwards, as the output is row-major over the preserved
    // axes. For [2, 3, 4] with axis 1 reduced they come out as {4, 0, 1}.
    for (int d = rank - 1; d >= 0; --d) {
      if (!reduced[d]) {
        step[d] = stride;
        stride *= dims[d];
      }
    }
    int64_t at = 0;
    for (int64_t i = 0; i < count; ++i) {
      out[at] += xs[i];
      // Advances the index like an odometer, last axis fastest, and keeps `at` in line with it. An
      // axis that wraps takes back all it had added: after index (0, 0, 3) `at` falls from 3 to 0,
      // then axis 1 moves on with step 0, so the next four elements land in the same four cells.
      for (int d = rank - 1; d >= 0; --d) {
        if (++index[d] < dims[d]) {
          at += step[d];
          break;
        }
        index[d] = 0;
        at -= step[d] * (dims[d] - 1);
      }
    }
  }
  // The number of inputs behind each output is the same everywhere, so one divisor serves all
  // cells.
  if (Functor::kMean) {
    for (int64_t i = 0; i < out_count; ++i) out[i] /= static_cast<T>(group);
  }
}

template <typename Functor>
class ReduceCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::ReduceParam>();
    Check(p.X != nullptr && p.Out != nullptr);
    p.Out->template mutable_data<float>();
    // reduce_sum reads reduce_all; reduce_mean reduces everything when no
    // axis is listed.
    if (Functor::kMean ? p.dim.empty() : p.reduce_all) {
      ReduceAll<float, Functor::kMean>(*p.X, p.Out);
      return;
    }
    // The axis list must not be empty by now: reduce_sum with reduce_all off and no axes fails
    // inside ReduceFunctor.
    ReduceFunctor<TargetType::kX86, float, Functor>(*p.X, p.Out, p.dim, p.keep_dim);
  }
};

// T only gives the alias its <float> form; Run works in float by itself.
template <typename T>
using ReduceSumCompute = ReduceCompute<SumFunctor>;
template <typename T>
using ReduceMeanCompute = ReduceCompute<MeanFunctor>;

// The template's body lives in this source file while the header only declares it, so other
// sources can link against just the instantiations listed here.
template void ReduceFunctor<TargetType::kX86, float, SumFunctor>(const TensorLite&, TensorLite*,
                                                                 const std::vector<int>&, bool);
template void ReduceFunctor<TargetType::kX86, float, MeanFunctor>(const TensorLite&, TensorLite*,
                                                                  const std::vector<int>&, bool);

}  // namespace kernels::x86

namespace {

// Records the argument types first, then returns the registrar as a prvalue, which constructs the
// static variable in place. Both happen during static initialisation, once per op type.
template <typename K>
KernelRegistrar ReduceRegistrar(const std::string& op_type) {
  kernels::x86::RegisterX86Args(op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                                {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
                                 {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
  return KernelRegistrar(op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<K>(op_type));
}

}  // namespace

static KernelRegistrar reduce_sumkX86kFloatkNCHWdef_kernel_registry =
    ReduceRegistrar<kernels::x86::ReduceSumCompute<float>>("reduce_sum");
static KernelRegistrar reduce_meankX86kFloatkNCHWdef_kernel_registry =
    ReduceRegistrar<kernels::x86::ReduceMeanCompute<float>>("reduce_mean");

VISIONINFER_X86_ANCHOR(reduce_sumkX86kFloatkNCHWdef, "reduce_sum,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(reduce_meankX86kFloatkNCHWdef, "reduce_mean,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
