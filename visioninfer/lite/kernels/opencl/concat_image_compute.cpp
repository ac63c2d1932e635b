// "concat" on default-layout images: three or four inputs on the channels
// gather lane by lane in one launch, two inputs join on any axis in one
// launch, and every other case copies slabs between NCHW float buffers.
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/kernels/opencl/layout_detour.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// PrepareForRun picks the device function from the input count and axis, and Run branches on that
// stored name. ReadAxis runs in both, since the shapes and the axis tensor's content may differ by
// then.
class ConcatComputeImage : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &Param<operators::ConcatParam>();
    // Must precede the choice below, which depends on padded_axis_.
    ReadAxis();
    const size_t n = param_->x.size();
    // Tests the axis after padding to rank 4: axis 0 of a rank 3 shape becomes 0 + 4 - 3 = 1 and
    // counts as channels.
    const bool channels = padded_axis_ == 1;
    std::string file = "image/concat_kernel.cl";
    if (n == 4 && channels) {
      core_.kernel_func_name = "concatByCWith4Inputs";
    } else if (n == 3 && channels) {
      core_.kernel_func_name = "concatByCWith3Inputs";
    } else if (n == 2) {
      core_.kernel_func_name = "concat2";
    } else {
      // Reached by a single input, by five or more, and by three or four inputs joined off the
      // channel axis. Only this path uses the layout detour, so only here is it created.
      core_.kernel_func_name = "concat_mul_buffer";
      core_.build_options = " -DCL_DTYPE_float";
      file = "buffer/concat_kernel.cl";
      detour_.Create();
    }
    core_.BuildAndKeep(this, file);
  }

  void Run() override {
    ReadAxis();
    const DDimLite& out_dims = param_->output->dims();
    const std::vector<int64_t> out = PaddedNCHW(out_dims);
    const auto wh = InitImageDimInfoWith(out_dims);
    const size_t image_w = wh.at("width");
    const size_t image_h = wh.at("height");
    const std::string& name = core_.kernel_func_name;
    // The buffer path takes its output image through the detour, so it leaves before the direct
    // image binding below.
    if (name == "concat_mul_buffer") {
      RunBuffers();
      return;
    }
    void* out_image = MutableImageOf(param_->output, image_w, image_h);
    if (name == "concat2") {
      // Batch: extent H; channels: W; height: N; width: C, of the padded output.
      static constexpr int kWidthOf[4] = {2, 3, 0, 1};
      core_.SetImage(0, ImageOf(param_->x[0]));
      core_.SetImage(1, ImageOf(param_->x[1]));
      core_.SetImage(2, out_image);
      core_.SetInt(3, padded_axis_);
      // The first input's extent on the axis is where the second input begins in the output.
      core_.SetInt(4, PaddedNCHW(param_->x[0]->dims())[static_cast<size_t>(padded_axis_)]);
      core_.SetInt(5, out[1]);
      core_.SetInt(6, out[3]);
      core_.SetInt(7, out[static_cast<size_t>(kWidthOf[padded_axis_])]);
      // An output of width 0 has an empty range; its blocks are not counted.
      const size_t blocks = out[3] == 0 ? 0 : image_w / static_cast<size_t>(out[3]);
      Launch({static_cast<size_t>(out[3]), blocks, image_h});
      return;
    }
    // The gather serves the channel axis only.
    Check(padded_axis_ == 1);
    // Inputs follow as pairs of image and channel count from index 3: input i takes 3 + 2i and 4 +
    // 2i, so four inputs end at index 10.
    core_.SetImage(0, out_image);
    core_.SetInt(1, out[1]);
    core_.SetInt(2, out[3]);
    cl_uint index = 3;
    for (const TensorLite* x : param_->x) {
      core_.SetImage(index++, ImageOf(x));
      core_.SetInt(index++, PaddedNCHW(x->dims())[1]);
    }
    // Channels round up to whole blocks of four: 10 channels give 13 / 4 = 3 blocks. The third
    // dimension runs over the N * H image rows.
    Launch({static_cast<size_t>((out[1] + 3) / 4), static_cast<size_t>(out[3]),
            static_cast<size_t>(out[0] * out[2])});
  }

 private:
  // The axis from the axis tensor when one is bound, else the attribute; a
  // negative axis counts from the end. Checks that the inputs agree off it.
  void ReadAxis() {
    Check(!param_->x.empty() && param_->output != nullptr);
    const DDimLite& first = param_->x[0]->dims();
    const auto rank = static_cast<int>(first.size());
    Check(rank >= 1 && rank <= 4);
    int axis = param_->axis;
    if (param_->axis_tensor != nullptr) {
      const TensorLite& t = *param_->axis_tensor;
      Check(t.numel() >= 1 && t.buffer()->data() != nullptr);
      // Device memory cannot be dereferenced by the host, so the value is fetched with a blocking
      // copy; a host tensor is read directly.
      if (t.target() == TargetType::kOpenCL) {
        CopyToHostSync(&axis, t.buffer()->data(), sizeof(axis));
      } else {
        axis = t.data<int>()[0];
      }
    }
    // For rank 3, -1 becomes 2; a value still outside [0, rank) fails the next check.
    if (axis < 0) axis += rank;
    Check(axis >= 0 && axis < rank);
    for (const TensorLite* x : param_->x) {
      Check(x != nullptr && x->dims().size() == first.size());
      for (int i = 0; i < rank; ++i) Check(i == axis || x->dims()[i] == first[i]);
    }
    axis_ = axis;
    // Ranks below 4 are served as their shape right-aligned in (N, C, H, W).
    padded_axis_ = axis + 4 - rank;
    int64_t pre = 1, post = 1;
    // The products use the unpadded shape, as padding would only add factors of 1. Inputs shaped
    // {2, 3, 4} joined on axis 1 give pre 2 and post 4.
    for (int i = 0; i < axis; ++i) pre *= first[i];
    for (int i = axis + 1; i < rank; ++i) post *= first[i];
    pre_size_ = pre;
    post_size_ = post;
  }

  void RunBuffers() {
    // One buffer per input, all alive until the method returns, so none is released between the
    // launches that use them.
    std::vector<TensorLite> buffers(param_->x.size());
    TensorLite out_buffer;
    MakeFloatBuffer(&out_buffer, param_->output->dims());
    // Total and the last argument count elements, while start counts steps along the axis. With
    // extents 2 and 3 and post 4, total is 20, the starts are 0 and 2, and the input slabs hold 8
    // and 12 elements.
    const int64_t total = param_->output->dims()[axis_] * post_size_;
    int64_t start = 0;
    for (size_t i = 0; i < param_->x.size(); ++i) {
      const TensorLite* x = param_->x[i];
      const int64_t extent = x->dims()[axis_];
      detour_.ImageToBuffer(this, x, &buffers[i]);
      core_.SetBuffer(0, buffers[i].buffer()->data());
      core_.SetBuffer(1, out_buffer.buffer()->data());
      core_.SetInt(2, start);
      core_.SetInt(3, total);
      core_.SetInt(4, post_size_ * extent);
      Launch({static_cast<size_t>(post_size_), static_cast<size_t>(extent),
              static_cast<size_t>(pre_size_)});
      start += extent;
    }
    // Converts back only after every input has been copied into its slab.
    detour_.BufferToImage(this, &out_buffer, param_->output);
  }

  operators::ConcatParam* param_{nullptr};
  // Indexes the original dims, whereas padded_axis_ indexes the (N, C, H, W) form; they are equal
  // only at rank 4.
  int axis_{1};
  int padded_axis_{1};
  int64_t pre_size_{1}, post_size_{1};
  LayoutDetour detour_;
};

}  // namespace kernels::opencl

namespace {

KernelRegistrar ConcatRegistrar() {
  using kernels::opencl::ImageArg;
  // AxisTensor is declared on the device, which is the case ReadAxis serves with its blocking
  // copy.
  kernels::opencl::RegisterPlacedArgs("concat/ImageDefault", PrecisionType::kFP16,
                                      DataLayoutType::kImageDefault,
                                      {ImageArg("X", true),
                                       {"AxisTensor", true, TargetType::kOpenCL,
                                        PrecisionType::kInt32, DataLayoutType::kImageDefault},
                                       ImageArg("Out", false)});
  return KernelRegistrar(
      "concat", TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault,
      kernels::KernelCreator<kernels::opencl::ConcatComputeImage>("concat", "ImageDefault"));
}

}  // namespace

static KernelRegistrar concatkOpenCLkFP16kImageDefaultImageDefault_kernel_registry =
    ConcatRegistrar();

VISIONINFER_OPENCL_ANCHOR(concatkOpenCLkFP16kImageDefaultImageDefault,
                          "concat,kOpenCL,kFP16,kImageDefault,ImageDefault")

}  // namespace varsok::lite
