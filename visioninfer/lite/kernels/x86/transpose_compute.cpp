// "transpose" and "transpose2" on x86: the axis permutation of the x86 math
// library, for ranks 1 to 6.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/math_function.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace math = ::varsok::lite::x86::math;

// The math library takes the rank as a template argument while it is known here only at run time,
// so each case instantiates one functor. An axis of {0, 2, 1} has three entries and reaches case
// 3. An empty axis or one with seven or more entries falls to the failing default.
template <TargetType Target, typename T>
void TransCompute(int rank, const Context<Target>& context, const TensorLite& in,
                  TensorLite* out, const std::vector<int>& axis) {
  switch (rank) {
    case 1: return math::Transpose<Target, T, 1>()(context, in, out, axis);
    case 2: return math::Transpose<Target, T, 2>()(context, in, out, axis);
    case 3: return math::Transpose<Target, T, 3>()(context, in, out, axis);
    case 4: return math::Transpose<Target, T, 4>()(context, in, out, axis);
    case 5: return math::Transpose<Target, T, 5>()(context, in, out, axis);
    case 6: return math::Transpose<Target, T, 6>()(context, in, out, axis);
    default: CheckFailed();
  }
}

template <typename T>
class TransposeCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::TransposeParam>();
    Check(p.x != nullptr && p.output != nullptr);
    // Run never resizes the output, so its dims must already be the permuted ones when this
    // allocates.
    p.output->template mutable_data<T>();
    auto& context = X86ContextOf(this);
    // The rank is the length of axis, not the rank of x, so axis needs one entry for each
    // dimension of the input.
    TransCompute<TargetType::kX86, T>(static_cast<int>(p.axis.size()), context, *p.x, p.output,
                                      p.axis);
  }
};

// transpose2 only declares XShape; the computation is the same.
template <typename T>
class Transpose2Compute : public TransposeCompute<T> {};

}  // namespace kernels::x86

namespace {

// Declares the argument types under "op/def" first and then builds the registrar, whose lifetime
// is that of the static it initialises.
template <typename K>
KernelRegistrar TransposeRegistrar(const std::string& op_type, bool with_xshape) {
  std::vector<kernels::ArgType> args = {
      {"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
      {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}};
  // XShape is declared for transpose2 alone; the inherited Run neither reads nor writes it.
  if (with_xshape) args.push_back({"XShape", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0});
  kernels::x86::RegisterX86Args(op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                                args);
  return KernelRegistrar(op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<K>(op_type));
}

}  // namespace

// Both registrars are built during static initialisation, so the kernels can be created by name
// without any call into this code.
static KernelRegistrar transposekX86kFloatkNCHWdef_kernel_registry =
    TransposeRegistrar<kernels::x86::TransposeCompute<float>>("transpose", false);
static KernelRegistrar transpose2kX86kFloatkNCHWdef_kernel_registry =
    TransposeRegistrar<kernels::x86::Transpose2Compute<float>>("transpose2", true);

// Each anchor defines an external touch_ function beside the registrars. A reference to it from
// elsewhere makes a static link keep this object, and with it the registrations above.
VISIONINFER_X86_ANCHOR(transposekX86kFloatkNCHWdef, "transpose,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(transpose2kX86kFloatkNCHWdef, "transpose2,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
