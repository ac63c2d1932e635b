// Host ↔ OpenCL device buffer copies for "io_copy" and "io_copy_once": one
// blocking transfer on the runtime's queue, no device program.
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// The copies the io_copy kernels and the shape kernel share.
void CopyFromHostSync(void* target, const void* source, size_t size) {
  TargetWrapperCL::MemcpySync(target, source, size, IoDirection::HostToDevice);
}

void CopyToHostSync(void* target, const void* source, size_t size) {
  CLRuntime::Global()->command_queue().finish();
  TargetWrapperCL::MemcpySync(target, source, size, IoDirection::DeviceToHost);
}

class IoCopyHostToOpenCLCompute
    : public KernelLite<TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  std::string doc() const override { return "Copy IO from HOST to OpenCL"; }

  void Run() override {
    auto& p = Param<operators::IoCopyParam>();
    // Host and ARM tensors only; any other target is refused before y changes.
    Check(p.x != nullptr && p.y != nullptr &&
          (p.x->target() == TargetType::kHost || p.x->target() == TargetType::kARM));
    const size_t size = p.x->memory_size();
    void* dst = MutableBufferOf(p.y, size);
    if (size > 0) CopyFromHostSync(dst, p.x->raw_data(), size);
  }

  type_infer_handler_t GetTypeInferHandler() override {
    return [](const std::map<std::string, const Type*>& inputs, const std::string&) {
      Check(!inputs.empty());
      const Type* in = inputs.at("Input");
      // Stricter than Run: only a host type moves to the device here.
      Check(in != nullptr && in->target() == TargetType::kHost);
      return in->IsTensorList() ? Type::GetTensorListTy(TargetType::kOpenCL, in->precision(),
                                                        in->layout(), in->device())
                                : Type::GetTensorTy(TargetType::kOpenCL, in->precision(),
                                                    in->layout(), in->device());
    };
  }
};

class IoCopykOpenCLToHostCompute
    : public KernelLite<TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  std::string doc() const override { return "Copy IO from OpenCL to HOST"; }

  void Run() override {
    auto& p = Param<operators::IoCopyParam>();
    Check(p.x != nullptr && p.y != nullptr && p.x->target() == TargetType::kOpenCL);
    const size_t size = p.x->memory_size();
    // A device buffer is one handle: the tensor must start at its beginning.
    Check(size == 0 || (p.x->offset() == 0 && p.x->buffer()->data() != nullptr));
    void* dst = p.y->mutable_data(TargetType::kHost, size);
    p.y->set_precision(p.process_type == 1 ? PrecisionType::kUInt8 : PrecisionType::kFloat);
    if (size == 0) return;
    CopyToHostSync(dst, p.x->buffer()->data(), size);
  }
};

}  // namespace kernels::opencl

namespace {

template <typename K>
KernelRegistrar IoCopyRegistrar(const std::string& op_type, const std::string& alias,
                                TargetType in, TargetType out) {
  const std::string key = op_type + "/" + alias;
  const Place place(TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kAny, 0);
  ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>(
      key, place, "Input", ParamType{Type::GetTensorTy(in, PrecisionType::kAny,
                                                       DataLayoutType::kNCHW, 0)});
  ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kOutput>(
      key, place, "Out", ParamType{Type::GetTensorTy(out, PrecisionType::kAny,
                                                     DataLayoutType::kNCHW, 0)});
  return KernelRegistrar(op_type, TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kAny,
                         kernels::KernelCreator<K>(op_type, alias));
}

using kernels::opencl::IoCopyHostToOpenCLCompute;
using kernels::opencl::IoCopykOpenCLToHostCompute;

}  // namespace

static KernelRegistrar io_copykOpenCLkAnykAnyhost_to_device_kernel_registry =
    IoCopyRegistrar<IoCopyHostToOpenCLCompute>("io_copy", "host_to_device", TargetType::kHost,
                                               TargetType::kOpenCL);
static KernelRegistrar io_copykOpenCLkAnykAnydevice_to_host_kernel_registry =
    IoCopyRegistrar<IoCopykOpenCLToHostCompute>("io_copy", "device_to_host",
                                                TargetType::kOpenCL, TargetType::kHost);
static KernelRegistrar io_copy_oncekOpenCLkAnykAnyhost_to_device_kernel_registry =
    IoCopyRegistrar<IoCopyHostToOpenCLCompute>("io_copy_once", "host_to_device",
                                               TargetType::kHost, TargetType::kOpenCL);
static KernelRegistrar io_copy_oncekOpenCLkAnykAnydevice_to_host_kernel_registry =
    IoCopyRegistrar<IoCopykOpenCLToHostCompute>("io_copy_once", "device_to_host",
                                                TargetType::kOpenCL, TargetType::kHost);

VISIONINFER_OPENCL_ANCHOR(io_copykOpenCLkAnykAnyhost_to_device,
                          "io_copy,kOpenCL,kAny,kAny,host_to_device")
VISIONINFER_OPENCL_ANCHOR(io_copykOpenCLkAnykAnydevice_to_host,
                          "io_copy,kOpenCL,kAny,kAny,device_to_host")
VISIONINFER_OPENCL_ANCHOR(io_copy_oncekOpenCLkAnykAnyhost_to_device,
                          "io_copy_once,kOpenCL,kAny,kAny,host_to_device")
VISIONINFER_OPENCL_ANCHOR(io_copy_oncekOpenCLkAnykAnydevice_to_host,
                          "io_copy_once,kOpenCL,kAny,kAny,device_to_host")

}  // namespace varsok::lite
