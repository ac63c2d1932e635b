// "reshape" and "reshape2" on x86: Out gets its own copy of X's bytes, LoD
// and precision under the shape the op inferred, so writing Out later never
// touches X.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::x86 {

// Copies first and restores the shape afterwards, so the order of the steps matters. X of [2, 3,
// 4] going to an Out of [6, 4] passes the check with 24 elements on both sides, is copied whole,
// and ends as [6, 4]. T takes no part in the body, so the same code serves float and 64-bit
// integers.
template <typename T>
void Compute(const TensorLite* in, TensorLite* out) {
  Check(in != nullptr && out != nullptr);
  // Held by value, not by reference: the inferred shape has to outlive the copy into Out, which is
  // then resized back to it.
  const DDimLite shape = out->dims();
  // The inferred shape must hold exactly X's elements.
  Check(shape.production() == in->dims().production());
  out->CopyDataFrom(*in);
  out->Resize(shape);
}

template <typename T>
class ReshapeCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // Only X and Out are used. The target shape is taken from Out's own dims, so the op must have
  // set them before the kernel runs.
  void Run() override {
    auto& p = Param<operators::ReshapeParam>();
    Compute<T>(p.x, p.output);
  }
};

// Adds no behaviour; it gives reshape2 a kernel type of its own over the same Run.
template <typename T>
class Reshape2Compute : public ReshapeCompute<T> {};

}  // namespace kernels::x86

namespace {

// The given precision applies to X, Out and XShape, while ShapeTensor and Shape are declared as
// float in every registration. Argument types are recorded before the registrar is built.
template <typename K>
KernelRegistrar ReshapeRegistrar(const std::string& op_type, PrecisionType precision,
                                 bool with_xshape) {
  std::vector<kernels::ArgType> args = {
      {"X", true, precision, DataLayoutType::kNCHW, 0},
      {"ShapeTensor", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
      {"Shape", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
      {"Out", false, precision, DataLayoutType::kNCHW, 0}};
  if (with_xshape) args.push_back({"XShape", false, precision, DataLayoutType::kNCHW, 0});
  kernels::x86::RegisterX86Args(op_type + "/def", precision, DataLayoutType::kNCHW, args);
  return KernelRegistrar(op_type, TargetType::kX86, precision, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<K>(op_type));
}

}  // namespace

static KernelRegistrar reshapekX86kFloatkNCHWdef_kernel_registry =
    ReshapeRegistrar<kernels::x86::ReshapeCompute<float>>("reshape", PrecisionType::kFloat, false);
static KernelRegistrar reshape2kX86kFloatkNCHWdef_kernel_registry =
    ReshapeRegistrar<kernels::x86::Reshape2Compute<float>>("reshape2", PrecisionType::kFloat, true);
// Shares its op type with the float registration above; the precision is what tells the two apart.
static KernelRegistrar reshape2kX86kInt64kNCHWdef_kernel_registry =
    ReshapeRegistrar<kernels::x86::Reshape2Compute<long long>>("reshape2", PrecisionType::kInt64,
                                                               true);

VISIONINFER_X86_ANCHOR(reshapekX86kFloatkNCHWdef, "reshape,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(reshape2kX86kFloatkNCHWdef, "reshape2,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(reshape2kX86kInt64kNCHWdef, "reshape2,kX86,kInt64,kNCHW,def")

}  // namespace varsok::lite
