// "transpose" and "transpose2" on default-layout images. NCHW to NHWC of a
// single image and the matrix transpose run image to image; every other
// permutation scatters an NCHW buffer through a table of output positions.
#include "visioninfer/lite/backends/opencl/target_wrapper_cl.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/kernels/opencl/layout_detour.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

namespace {

// One stride per dimension, the last 1.
std::vector<int> CalStrides(const DDimLite& dims) {
  // Dimensions {2, 3, 4} give {12, 4, 1}.
  std::vector<int> strides(dims.size());
  int stride = 1;
  // The test reads i before lowering it, so the unsigned index ends at 0 without being used below
  // it.
  for (size_t i = dims.size(); i-- > 0;) {
    strides[i] = stride;
    stride *= static_cast<int>(dims[static_cast<int>(i)]);
  }
  return strides;
}

}  // namespace

// Setup chooses the device function and derives all sizes from the input shape and the axis; Run
// repeats it when either has changed and then follows the path that the chosen function's name
// selects.
class TransposeComputeFloatImage
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  TransposeComputeFloatImage() { core_.kernel_func_name = "transpose"; }

  void PrepareForRun() override {
    param_ = &Param<operators::TransposeParam>();
    Setup();
  }

  void Run() override {
    // A new input shape or axis gets its own function, table and sizes.
    if (!(param_->x->dims() == x_dims_) || param_->axis != axis_) Setup();
    const void* x = ImageOf(param_->x);
    // Has to follow Setup, which computes the image size used here.
    void* out = MutableImageOf(param_->output, out_image_w_, out_image_h_);
    // The name also decides the argument list: the image functions take two images and four ints,
    // the scatter three buffers and four ints.
    if (core_.kernel_func_name != "transpose_general_buffer") {
      core_.SetImage(0, x);
      core_.SetImage(1, out);
      core_.SetInt(2, out_tensor_c_);
      core_.SetInt(3, out_tensor_h_);
      core_.SetInt(4, out_tensor_w_);
      core_.SetInt(5, input_tensor_w_);
      Launch(DefaultWorkSize(output_tensor_dims_, out_image_w_, out_image_h_));
      return;
    }
    TensorLite in_buffer, out_buffer;
    // The scatter works on plain buffers, so the input image is unpacked first and the result
    // packed into the output image last.
    detour_.ImageToBuffer(this, param_->x, &in_buffer);
    MakeFloatBuffer(&out_buffer, output_tensor_dims_);
    core_.SetBuffer(0, in_buffer.buffer()->data());
    core_.SetBuffer(1, out_buffer.buffer()->data());
    core_.SetBuffer(2, out_idxs_tensor_->buffer()->data());
    core_.SetInt(3, out_tensor_c_);
    core_.SetInt(4, out_tensor_h_);
    core_.SetInt(5, out_tensor_w_);
    // Elements in one height by width plane, the distance between two channels in the output
    // buffer.
    core_.SetInt(6, out_tensor_w_ * out_tensor_h_);
    // One work item per element. Output {5, 3, 2, 4} launches 2 × 4 × 15 = 120 items.
    Launch({static_cast<size_t>(out_tensor_h_), static_cast<size_t>(out_tensor_w_),
            static_cast<size_t>(out_tensor_c_)});
    detour_.BufferToImage(this, &out_buffer, param_->output);
  }

 private:
  void Setup() {
    axis_ = param_->axis;
    x_dims_ = param_->x->dims();
    const size_t rank = x_dims_.size();
    Check(rank >= 1 && rank <= 4 && axis_.size() == rank);
    std::vector<int64_t> permuted(rank);
    std::vector<bool> used(rank, false);
    for (size_t i = 0; i < rank; ++i) {
      const int a = axis_[i];
      // Every axis must be in range and appear once, otherwise two input dimensions would compete
      // for one output dimension. For rank 2, {0, 0} and {0, 2} both fail; the range is tested
      // before the flag is read.
      Check(a >= 0 && static_cast<size_t>(a) < rank && !used[static_cast<size_t>(a)]);
      used[static_cast<size_t>(a)] = true;
      // {1, 3, 2, 5} with axis {0, 2, 3, 1} becomes {1, 2, 5, 3}.
      permuted[i] = x_dims_[a];
    }
    output_tensor_dims_ = DDimLite(permuted);
    param_->output->Resize(output_tensor_dims_);
    const std::vector<int64_t> d = PaddedNCHW(output_tensor_dims_);
    // A pixel holds four channels, so the channel count is rounded up to whole pixels: {1, 2, 5,
    // 3} needs 3 × 1 pixels across and 1 × 5 down.
    out_image_w_ = static_cast<size_t>(d[3] * ((d[1] + 3) / 4));
    out_image_h_ = static_cast<size_t>(d[0] * d[2]);

    // The image functions compute one permutation each, for one image.
    std::string name = "transpose_general_buffer";
    // A batch above one has the same axis but goes to the scatter, since this function handles a
    // single image.
    if (rank == 4 && axis_ == std::vector<int>{0, 2, 3, 1} && x_dims_[0] == 1) {
      name = "transpose_4d";
      out_tensor_c_ = d[1];
      out_tensor_h_ = d[2];
      out_tensor_w_ = d[3];
      input_tensor_w_ = x_dims_[3];
    } else if (rank == 2 && axis_ == std::vector<int>{1, 0}) {
      name = "transpose_2d";
      out_tensor_c_ = 1;
      out_tensor_h_ = d[2];
      out_tensor_w_ = d[3];
      input_tensor_w_ = x_dims_[1];
    } else {
      // The scatter covers every element: batch and channels share its third axis.
      out_tensor_c_ = d[0] * d[1];
      out_tensor_h_ = d[2];
      out_tensor_w_ = d[3];
      MakeTable();
    }
    const std::string options = name == "transpose_general_buffer" ? "-DCL_DTYPE_float" : "";
    // Builds only when the function or its options change. The constructor's name equals none of
    // the three chosen here, so the first Setup always builds.
    if (name != core_.kernel_func_name || options != core_.build_options) {
      core_.kernel_func_name = name;
      core_.build_options = options;
      core_.BuildAndKeep(this, "image/transpose_kernel.cl");
    }
  }

  // Entry l: the output position of input element l.
  void MakeTable() {
    // Setup can come here many times, but the detour is created once, and not at all while only
    // image functions are used.
    if (!detour_created_) {
      detour_.Create();
      detour_created_ = true;
    }
    const std::vector<int> in_strides = CalStrides(x_dims_);
    const std::vector<int> out_strides = CalStrides(output_tensor_dims_);
    const auto count = static_cast<int>(x_dims_.production());
    std::vector<int> table(static_cast<size_t>(count));
    std::vector<int> m(axis_.size());
    for (int l = 0; l < count; ++l) {
      int rest = l;
      // Splits l into its index along each input dimension. For input {2, 3, 4}, element 18 is {1,
      // 1, 2}.
      for (size_t i = 0; i < m.size(); ++i) {
        m[i] = rest / in_strides[i];
        rest %= in_strides[i];
      }
      int position = 0;
      // Output dimension k takes its index from input dimension axis[k]. With axis {2, 0, 1} the
      // output {4, 2, 3} has strides {6, 3, 1}, so element 18 goes to 2 × 6 + 1 × 3 + 1 = 16.
      for (size_t k = 0; k < m.size(); ++k) {
        position += m[static_cast<size_t>(axis_[k])] * out_strides[k];
      }
      table[static_cast<size_t>(l)] = position;
    }
    // A fresh tensor for each table, so its buffer is sized for the current shape.
    out_idxs_tensor_ = std::make_unique<TensorLite>();
    out_idxs_tensor_->Resize(output_tensor_dims_);
    out_idxs_tensor_->set_target(TargetType::kOpenCL);
    void* dst = MutableBufferOf<int>(out_idxs_tensor_.get());
    // An input without elements has no entries to upload.
    if (!table.empty()) {
      TargetWrapperCL::MemcpySync(dst, table.data(), table.size() * sizeof(int),
                                  IoDirection::HostToDevice);
    }
  }

  operators::TransposeParam* param_{nullptr};
  std::unique_ptr<TensorLite> out_idxs_tensor_;
  std::vector<int> axis_;
  DDimLite x_dims_;
  // Set and passed only for the image functions; the scatter finds its positions in the table.
  int64_t input_tensor_w_{1};
  DDimLite output_tensor_dims_;
  int64_t out_tensor_c_{1}, out_tensor_h_{1}, out_tensor_w_{1};
  size_t out_image_h_{1}, out_image_w_{1};
  bool detour_created_{false};
  LayoutDetour detour_;
};

}  // namespace kernels::opencl

namespace {

// Both operators share one kernel class. transpose2 also declares XShape, placed on the host,
// which the kernel neither reads nor writes. The argument key ends in the same "image2d" that the
// creator receives.
KernelRegistrar TransposeRegistrar(const std::string& op_type, bool xshape) {
  using kernels::opencl::ImageArg;
  std::vector<kernels::opencl::PlacedArg> args{ImageArg("X", true), ImageArg("Out", false)};
  if (xshape) {
    args.push_back(
        {"XShape", false, TargetType::kARM, PrecisionType::kFloat, DataLayoutType::kNCHW});
  }
  kernels::opencl::RegisterPlacedArgs(op_type + "/image2d", PrecisionType::kFP16,
                                      DataLayoutType::kImageDefault, args);
  return KernelRegistrar(
      op_type, TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::TransposeComputeFloatImage>(op_type, "image2d"));
}

}  // namespace

static KernelRegistrar transposekOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TransposeRegistrar("transpose", false);
static KernelRegistrar transpose2kOpenCLkFP16kImageDefaultimage2d_kernel_registry =
    TransposeRegistrar("transpose2", true);

VISIONINFER_OPENCL_ANCHOR(transposekOpenCLkFP16kImageDefaultimage2d,
                          "transpose,kOpenCL,kFP16,kImageDefault,image2d")
VISIONINFER_OPENCL_ANCHOR(transpose2kOpenCLkFP16kImageDefaultimage2d,
                          "transpose2,kOpenCL,kFP16,kImageDefault,image2d")

}  // namespace varsok::lite
