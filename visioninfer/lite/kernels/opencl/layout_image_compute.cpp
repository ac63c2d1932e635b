// Layout conversion between NCHW device buffers (float, or bytes for process
// type 1) and default-layout images, for "layout" and "layout_once".
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

namespace {

// Buffers carry no offset here: the handle is the tensor's whole block.
const void* DeviceBufferOf(const TensorLite* t) {
  Check(t != nullptr && t->offset() == 0);
  return BufferOf(t);
}

}  // namespace

template <DataLayoutType Layout>
class LayoutKernel : public ImageKernel<PrecisionType::kAny, Layout> {
 protected:
  void Prepare(const char* plain, const char* byte_variant) {
    auto& p = this->template Param<operators::LayoutParam>();
    this->core_.kernel_func_name = p.process_type == 1 ? byte_variant : plain;
    this->core_.build_options = "-DCL_DTYPE_float";
    if (!this->fp16_support()) this->core_.build_options += " -DCL_DTYPE_FLOAT_FORCE";
    this->core_.BuildAndKeep(this, "image/layout_kernel.cl");
  }
};

class LayoutComputeBufferChwToImageDefault : public LayoutKernel<DataLayoutType::kImageDefault> {
 public:
  std::string doc() const override {
    return "Trans Layout from cl::Buffer(NCHW) to cl::Image2D(ImageDefault/RGBA), Float ---> FP16";
  }
  void PrepareForRun() override { Prepare("buffer_to_image2d", "buffer_to_image2d_with_pre255"); }

  void Run() override {
    auto& p = Param<operators::LayoutParam>();
    const void* in = DeviceBufferOf(p.x);
    const std::vector<int64_t> d = PaddedNCHW(p.x->dims());
    const auto wh = InitImageDimInfoWith(p.x->dims());
    // The buffer must hold every element the kernel reads.
    const size_t element = p.process_type == 1 ? 1 : sizeof(float);
    Check(p.x->buffer()->space() >= static_cast<size_t>(p.x->numel()) * element);
    void* out = MutableImageOf(p.y, wh.at("width"), wh.at("height"));
    const int64_t n = d[0], c = d[1], h = d[2], w = d[3];
    core_.SetBuffer(0, in);
    core_.SetImage(1, out);
    core_.SetInt(2, h);
    core_.SetInt(3, w);
    core_.SetInt(4, c);
    core_.SetInt(5, w);
    core_.SetInt(6, h * w);
    core_.SetInt(7, c * h * w);
    Launch({static_cast<size_t>((c + 3) / 4), static_cast<size_t>(w), static_cast<size_t>(n * h)});
  }
};

class LayoutComputeImageDefaultToBufferChw : public LayoutKernel<DataLayoutType::kNCHW> {
 public:
  std::string doc() const override {
    return "Trans Layout from cl::Image2D(ImageDefault/RGBA) to cl::Buffer(NCHW), FP16 ---> Float";
  }
  void PrepareForRun() override { Prepare("image2d_to_buffer", "image2d_to_buffer_with_post255"); }

  void Run() override {
    auto& p = Param<operators::LayoutParam>();
    const std::vector<int64_t> d = PaddedNCHW(p.x->dims());
    p.y->set_target(TargetType::kOpenCL);
    if (p.process_type == 1) {
      MutableBufferOf<uint8_t>(p.y);
    } else {
      MutableBufferOf<float>(p.y);
    }
    const void* in = ImageOf(p.x);
    const int64_t n = d[0], c = d[1], h = d[2], w = d[3];
    core_.SetImage(0, in);
    core_.SetInt(1, w);
    core_.SetInt(2, h);
    core_.SetBuffer(3, DeviceBufferOf(p.y));
    core_.SetInt(4, h * w);
    core_.SetInt(5, 4 * h * w);
    core_.SetInt(6, c * h * w);
    core_.SetInt(7, c);
    Launch({static_cast<size_t>((c + 3) / 4), static_cast<size_t>(w), static_cast<size_t>(n * h)});
  }
};

}  // namespace kernels::opencl

namespace {

template <typename K>
KernelRegistrar LayoutRegistrar(const std::string& op_type, DataLayoutType layout,
                                const std::string& alias, DataLayoutType in_layout,
                                DataLayoutType out_layout) {
  kernels::opencl::RegisterOpenCLArgs(
      op_type + "/" + alias, PrecisionType::kAny, layout,
      {{"Input", true, PrecisionType::kAny, in_layout, 0},
       {"Out", false, PrecisionType::kAny, out_layout, 0}});
  return KernelRegistrar(op_type, TargetType::kOpenCL, PrecisionType::kAny, layout,
                         kernels::KernelCreator<K>(op_type, alias));
}

using kernels::opencl::LayoutComputeBufferChwToImageDefault;
using kernels::opencl::LayoutComputeImageDefaultToBufferChw;
constexpr DataLayoutType kImage = DataLayoutType::kImageDefault;
constexpr DataLayoutType kNCHW = DataLayoutType::kNCHW;

}  // namespace

static KernelRegistrar layoutkOpenCLkAnykImageDefaultNCHW_to_ImageDefault_kernel_registry =
    LayoutRegistrar<LayoutComputeBufferChwToImageDefault>("layout", kImage,
                                                          "NCHW_to_ImageDefault", kNCHW, kImage);
static KernelRegistrar layout_oncekOpenCLkAnykImageDefaultNCHW_to_ImageDefault_kernel_registry =
    LayoutRegistrar<LayoutComputeBufferChwToImageDefault>("layout_once", kImage,
                                                          "NCHW_to_ImageDefault", kNCHW, kImage);
static KernelRegistrar layoutkOpenCLkAnykNCHWImageDefault_to_NCHW_kernel_registry =
    LayoutRegistrar<LayoutComputeImageDefaultToBufferChw>("layout", kNCHW,
                                                          "ImageDefault_to_NCHW", kImage, kNCHW);
static KernelRegistrar layoutkOpenCLkAnykNCHWdef_kernel_registry =
    LayoutRegistrar<LayoutComputeImageDefaultToBufferChw>("layout", kNCHW, "def", kImage,
                                                          DataLayoutType::kAny);
static KernelRegistrar layout_oncekOpenCLkAnykNCHWImageDefault_to_NCHW_kernel_registry =
    LayoutRegistrar<LayoutComputeImageDefaultToBufferChw>("layout_once", kNCHW,
                                                          "ImageDefault_to_NCHW", kImage, kNCHW);

VISIONINFER_OPENCL_ANCHOR(layoutkOpenCLkAnykImageDefaultNCHW_to_ImageDefault,
                          "layout,kOpenCL,kAny,kImageDefault,NCHW_to_ImageDefault")
VISIONINFER_OPENCL_ANCHOR(layout_oncekOpenCLkAnykImageDefaultNCHW_to_ImageDefault,
                          "layout_once,kOpenCL,kAny,kImageDefault,NCHW_to_ImageDefault")
VISIONINFER_OPENCL_ANCHOR(layoutkOpenCLkAnykNCHWImageDefault_to_NCHW,
                          "layout,kOpenCL,kAny,kNCHW,ImageDefault_to_NCHW")
VISIONINFER_OPENCL_ANCHOR(layoutkOpenCLkAnykNCHWdef, "layout,kOpenCL,kAny,kNCHW,def")
VISIONINFER_OPENCL_ANCHOR(layout_oncekOpenCLkAnykNCHWImageDefault_to_NCHW,
                          "layout_once,kOpenCL,kAny,kNCHW,ImageDefault_to_NCHW")

}  // namespace varsok::lite
