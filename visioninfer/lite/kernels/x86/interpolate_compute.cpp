// "bilinear_interp" and "nearest_interp" on x86: the op type alone picks the
// method; sizes, coordinates and Out's shape are the resizing routine's.
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/interpolate.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// Resizes X into Out by handing an op's parameters to one shared routine, with the method given as
// a string. Both kernel classes go through this function and hold no state of their own; their Run
// methods fetch the same parameter type and differ only in that string. The registrations further
// down bind each class to its op type, with one argument list serving both.
void Interpolate(operators::InterpolateParam& p, const char* method) {
  // Copies the pointers only, as pointers to const; the tensors stay where they are, and an empty
  // list gives an empty vector.
  const std::vector<const TensorLite*> sizes(p.size_tensor.begin(), p.size_tensor.end());
  ::varsok::lite::x86::math::interpolate(p.x, p.out_size, sizes, p.scale_tensor, p.output, p.scale,
                                         p.out_h, p.out_w, p.align_mode, p.align_corners, method);
}

}  // namespace

class BilinearInterpCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override { Interpolate(Param<operators::InterpolateParam>(), "Bilinear"); }
};

class NearestInterpCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override { Interpolate(Param<operators::InterpolateParam>(), "Nearest"); }
};

}  // namespace kernels::x86

namespace {

// The flag after each name is true for the four inputs and false for Out. OutSize and SizeTensor
// are declared as int32, while Scale is float like the image data.
std::vector<kernels::x86::ArgType> InterpolateArgs() {
  return {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
          {"OutSize", true, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
          {"SizeTensor", true, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
          {"Scale", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
          {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}};
}

const bool kBilinearArgs = kernels::x86::RegisterX86Args(
    "bilinear_interp/def", PrecisionType::kFloat, DataLayoutType::kNCHW, InterpolateArgs());
const bool kNearestArgs = kernels::x86::RegisterX86Args(
    "nearest_interp/def", PrecisionType::kFloat, DataLayoutType::kNCHW, InterpolateArgs());

}  // namespace

// The op type is spelled twice, for the registrar and for the creator, and both must name the
// class's own op.
static KernelRegistrar bilinear_interpkX86kFloatkNCHWdef_kernel_registry(
    "bilinear_interp", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::BilinearInterpCompute>("bilinear_interp"));
static KernelRegistrar nearest_interpkX86kFloatkNCHWdef_kernel_registry(
    "nearest_interp", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::NearestInterpCompute>("nearest_interp"));

// The first argument repeats the registrar variable's name without its _kernel_registry ending, so
// rename the two together.
VISIONINFER_X86_ANCHOR(bilinear_interpkX86kFloatkNCHWdef, "bilinear_interp,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(nearest_interpkX86kFloatkNCHWdef, "nearest_interp,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
