// "shape" at the OpenCL place: the input's dimensions, as 32-bit integers,
// written into a device buffer. No element of the input is read.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class ShapeCompute
    : public KernelLite<TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  std::string doc() const override { return "Shape using cl::Buffer, kAny"; }

  void Run() override {
    auto& p = Param<operators::ShapeParam>();
    Check(p.Input != nullptr && p.Out != nullptr);
    const DDimLite& dims = p.Input->dims();
    std::vector<int32_t> host(dims.size());
    for (size_t i = 0; i < dims.size(); ++i) {
      host[i] = static_cast<int32_t>(dims[static_cast<int>(i)]);  // the low 32 bits
    }
    p.Out->set_target(TargetType::kOpenCL);
    // Out's bytes are written from the list: it must not hold more. A rank-0
    // input gives an empty Out with its buffer and nothing to write.
    Check(static_cast<size_t>(p.Out->numel()) <= host.size());
    void* dst = MutableBufferOf<int32_t>(p.Out);
    if (p.Out->memory_size() > 0) CopyFromHostSync(dst, host.data(), p.Out->memory_size());
  }
};

}  // namespace kernels::opencl

static KernelRegistrar shapekOpenCLkAnykAnydef_kernel_registry = [] {
  kernels::opencl::RegisterOpenCLArgs(
      "shape/def", PrecisionType::kAny, DataLayoutType::kAny,
      {{"Input", true, PrecisionType::kAny, DataLayoutType::kAny, -1},
       {"Out", false, PrecisionType::kInt32, DataLayoutType::kAny, -1}});
  return KernelRegistrar("shape", TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kAny,
                         kernels::KernelCreator<kernels::opencl::ShapeCompute>("shape", "def"));
}();

VISIONINFER_OPENCL_ANCHOR(shapekOpenCLkAnykAnydef, "shape,kOpenCL,kAny,kAny,def")

}  // namespace varsok::lite
