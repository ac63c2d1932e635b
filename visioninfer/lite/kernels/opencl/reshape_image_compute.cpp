// "reshape", "reshape2", "flatten", "flatten2" on default-layout images: every
// element keeps its dense NCHW position and moves to the pixel and lane its
// place in the new shape calls for.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class ReshapeComputeFloatImage
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  ReshapeComputeFloatImage() { core_.kernel_func_name = "reshape"; }

  void PrepareForRun() override { core_.BuildAndKeep(this, "image/reshape_kernel.cl"); }

  void Run() override {
    auto& p = Param<operators::ReshapeParam>();
    const DDimLite& in_dims = p.x->dims();
    const DDimLite& out_dims = p.output->dims();
    // Ranks above 4 have no image layout. The counts of the two shapes are
    // not compared: positions past the input read the border, which is 0.
    const std::vector<int64_t> i = PaddedNCHW(in_dims);
    const auto wh = InitImageDimInfoWith(out_dims);
    const void* in = ImageOf(p.x);
    void* out = MutableImageOf(p.output, wh.at("width"), wh.at("height"));
    const std::vector<size_t> global = DefaultWorkSize(out_dims, wh.at("width"), wh.at("height"));
    const std::vector<int64_t> o = PaddedNCHW(out_dims);
    // The device splits every output position by the input's strides, as
    // ints: an input with an extent of 0 (past N) would divide by zero.
    const int32_t in_strides[3] = {static_cast<int32_t>(i[3]), static_cast<int32_t>(i[2] * i[3]),
                                   static_cast<int32_t>(i[1] * i[2] * i[3])};
    if (out_dims.production() > 0) {
      for (int32_t s : in_strides) Check(s != 0);
    }
    core_.SetImage(0, in);
    core_.SetImage(1, out);
    core_.SetInt(2, o[1]);
    core_.SetInt(3, o[2]);
    core_.SetInt(4, o[3]);
    core_.SetInt(5, i[3]);
    core_.SetInt(6, i[2]);
    for (int k = 0; k < 3; ++k) core_.SetInt(7 + k, in_strides[k]);
    core_.SetInt(10, o[3]);
    core_.SetInt(11, o[2] * o[3]);
    core_.SetInt(12, o[1] * o[2] * o[3]);
    Launch(global);
  }
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar ReshapeRegistrar(const std::string& op_type, bool shape_tensor, bool xshape) {
  using kernels::opencl::ImageArg;
  using kernels::opencl::PlacedArg;
  const PlacedArg host_int{"", true, TargetType::kHost, PrecisionType::kInt32,
                           DataLayoutType::kNCHW};
  std::vector<PlacedArg> args{ImageArg("X", true)};
  if (shape_tensor) {
    args.push_back(host_int);
    args.back().name = "ShapeTensor";
  }
  args.push_back(host_int);
  args.back().name = "Shape";
  if (xshape) {
    args.push_back(host_int);
    args.back().name = "XShape";
    args.back().input = false;
  }
  args.push_back(ImageArg("Out", false));
  kernels::opencl::RegisterPlacedArgs(op_type + "/image2d", PrecisionType::kFP16,
                                      DataLayoutType::kImageDefault, args);
  return KernelRegistrar(
      op_type, TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ReshapeComputeFloatImage>(op_type, "image2d"));
}

}  // namespace

static KernelRegistrar reshapekOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    ReshapeRegistrar("reshape", true, false);
static KernelRegistrar reshape2kOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    ReshapeRegistrar("reshape2", true, true);
static KernelRegistrar flattenkOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    ReshapeRegistrar("flatten", false, false);
static KernelRegistrar flatten2kOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    ReshapeRegistrar("flatten2", false, true);

VISIONINFER_OPENCL_ANCHOR(reshapekOpenCLkFP16kImageDefaultimage2d,
                          "reshape,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(reshape2kOpenCLkFP16kImageDefaultimage2d,
                          "reshape2,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(flattenkOpenCLkFP16kImageDefaultimage2d,
                          "flatten,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(flatten2kOpenCLkFP16kImageDefaultimage2d,
                          "flatten2,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
