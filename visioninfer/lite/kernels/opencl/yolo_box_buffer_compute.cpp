// "yolo_box" on float device buffers: one detection head decoded into boxes
// in image coordinates and per-class scores, one work item per grid cell
// and anchor. Anchors go to the device once; image sizes on every run.
#include <cstdint>
#include <cstring>

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

class YoloBoxComputeBuffer : public ImageKernel<PrecisionType::kAny, DataLayoutType::kNCHW> {
 public:
  YoloBoxComputeBuffer() {
    core_.kernel_func_name = "yolo_box";
    core_.build_options = "-DCL_DTYPE_float";
  }

  std::string doc() const override { return "YoloBox using cl::Buffer, kAny"; }

  void PrepareForRun() override {
    param_ = &Param<operators::YoloBoxParam>();
    Check(param_->x != nullptr && param_->img_size != nullptr && param_->boxes != nullptr &&
          param_->scores != nullptr);
    class_num_ = param_->class_num;
    conf_thresh_ = param_->conf_thresh;
    clip_bbox_ = param_->clip_bbox ? 1 : 0;
    scale_ = param_->scale_x_y;
    bias_ = static_cast<float>(-0.5 * (static_cast<double>(param_->scale_x_y) - 1.0));
    const std::vector<int32_t>& anchors = param_->anchors;
    anchor_num_ = static_cast<int32_t>(anchors.size() / 2);
    // A negative class count gives Scores a negative extent and, below -5,
    // X's entries a negative anchor stride. No anchors launch nothing.
    Check(class_num_ >= 0);
    anchors_.Resize({static_cast<int64_t>(anchors.size())});
    void* dst = MutableBufferOf<int32_t>(&anchors_);
    if (!anchors.empty()) {
      CopyFromHostSync(dst, anchors.data(), anchors.size() * sizeof(int32_t));
    }
  }

  void ReInitWhenNeeded() override {
    const DDimLite& d = param_->x->dims();
    if (!first_init_ && d == last_input_dims_) return;
    Check(d.size() == 4);
    // Channels hold (5 + class_num) entries per anchor: fewer would be read
    // past X's buffer; more are not read.
    Check(d[1] >= static_cast<int64_t>(anchor_num_) * (5 + static_cast<int64_t>(class_num_)));
    // The device computes its indices and sizes in int. A grid of no cells
    // launches nothing; a ratio of 0 only makes the box extents' float
    // divisions infinite.
    const auto fits = [](int64_t v) { return v >= 0 && v <= INT32_MAX; };
    Check(fits(d[0]) && fits(d[1]) && fits(d[2]) && fits(d[3]));
    const int64_t size = d[2] * static_cast<int64_t>(param_->downsample_ratio);
    Check(fits(d[2] * d[3]) && size >= INT32_MIN && size <= INT32_MAX);
    Check(fits(d[1] * d[2] * d[3]) && fits(d[0] * d[1] * d[2] * d[3]));
    last_input_dims_ = d;
    first_init_ = false;
    x_n_ = static_cast<int32_t>(d[0]);
    x_c_ = static_cast<int32_t>(d[1]);
    x_h_ = static_cast<int32_t>(d[2]);
    x_w_ = static_cast<int32_t>(d[3]);
    x_stride_ = x_h_ * x_w_;
    x_size_ = x_h_ * param_->downsample_ratio;
    anchor_stride_ = x_stride_ * (class_num_ + 5);
    core_.BuildAndKeep(this, "buffer/yolo_box_kernel.cl");
    global_ = {static_cast<size_t>(x_h_), static_cast<size_t>(x_w_),
               static_cast<size_t>(anchor_num_)};
  }

  void Run() override {
    const TensorLite* x = param_->x;
    Check(x->target() == TargetType::kOpenCL && x->buffer() != nullptr &&
          x->buffer()->space() >= static_cast<size_t>(x->numel()) * sizeof(float));
    // Box b of image i sits at i × box_num + b, box_num being Boxes'
    // dimension 1: the outputs must hold the last box of the last image, at
    // indices the device's ints reach.
    Check(param_->boxes->dims().size() >= 2);
    const int64_t box_num = param_->boxes->dims()[1];
    Check(box_num >= 0 && box_num <= INT32_MAX);
    const int64_t boxes = static_cast<int64_t>(anchor_num_) * x_stride_;
    const int64_t last = x_n_ == 0 || boxes == 0 ? 0 : (x_n_ - 1) * box_num + boxes;
    Check(last <= INT32_MAX / 4 && (class_num_ == 0 || last <= INT32_MAX / class_num_));
    Check(param_->boxes->numel() >= last * 4 && param_->scores->numel() >= last * class_num_);
    // Image sizes are read on every run: a program may change them.
    const TensorLite& img = *param_->img_size;
    Check(img.numel() >= 2 * static_cast<int64_t>(x_n_) &&
          img.memory_size() >= static_cast<size_t>(2 * x_n_) * sizeof(int32_t));
    imgsize_.Resize({2 * static_cast<int64_t>(x_n_)});
    void* sizes = MutableBufferOf<int32_t>(&imgsize_);
    if (x_n_ > 0) {
      CopyFromHostSync(sizes, img.raw_data(), static_cast<size_t>(2 * x_n_) * sizeof(int32_t));
    }
    param_->boxes->set_target(TargetType::kOpenCL);
    param_->scores->set_target(TargetType::kOpenCL);
    MutableBufferOf<float>(param_->boxes);
    MutableBufferOf<float>(param_->scores);
    core_.SetBuffer(0, BufferOf(x));
    const int32_t ints[] = {x_n_, x_c_, x_h_, x_w_, x_stride_, x_size_};
    for (int i = 0; i < 6; ++i) core_.SetInt(1 + i, ints[i]);
    core_.SetBuffer(7, imgsize_.buffer()->data());
    core_.SetInt(8, x_n_);
    core_.SetBuffer(9, param_->boxes->buffer()->data());
    core_.SetInt(10, box_num);
    core_.SetBuffer(11, param_->scores->buffer()->data());
    core_.SetBuffer(12, anchors_.buffer()->data());
    core_.SetInt(13, anchor_num_);
    core_.SetInt(14, anchor_stride_);
    core_.SetInt(15, class_num_);
    core_.SetInt(16, clip_bbox_);
    core_.SetFloat(17, conf_thresh_);
    core_.SetFloat(18, scale_);
    core_.SetFloat(19, bias_);
    CLContextOf(this);
    Launch(global_);
  }

 private:
  bool first_init_{true};
  DDimLite last_input_dims_;
  operators::YoloBoxParam* param_{nullptr};
  TensorLite imgsize_, anchors_;
  int32_t class_num_{-1};
  float conf_thresh_{0.5f};
  int32_t clip_bbox_{0};
  float scale_{1.0f}, bias_{0};
  int32_t x_n_{-1}, x_c_{-1}, x_h_{-1}, x_w_{-1};
  int32_t anchor_num_{-1}, x_size_{-1}, x_stride_{-1}, anchor_stride_{-1};
  std::vector<size_t> global_;
};

}  // namespace kernels::opencl

static KernelRegistrar yolo_boxkOpenCLkAnykNCHWdef_kernel_registry = [] {
  using kernels::opencl::PlacedArg;
  kernels::opencl::RegisterPlacedArgs(
      "yolo_box/def", PrecisionType::kAny, DataLayoutType::kNCHW,
      {{"X", true, TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kNCHW},
       {"ImgSize", true, TargetType::kARM, PrecisionType::kInt32, DataLayoutType::kNCHW},
       {"Boxes", false, TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kNCHW},
       {"Scores", false, TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kNCHW}});
  return KernelRegistrar(
      "yolo_box", TargetType::kOpenCL, PrecisionType::kAny, DataLayoutType::kNCHW,
      kernels::KernelCreator<kernels::opencl::YoloBoxComputeBuffer>("yolo_box", "def"));
}();

VISIONINFER_OPENCL_ANCHOR(yolo_boxkOpenCLkAnykNCHWdef, "yolo_box,kOpenCL,kAny,kNCHW,def")

}  // namespace varsok::lite
