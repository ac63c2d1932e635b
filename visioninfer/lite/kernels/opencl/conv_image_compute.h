#pragma once
// conv2d and depthwise_conv2d on default-layout images. Preparation picks one
// of thirteen device functions from the filter's geometry, turns the filter
// and bias into images laid out as that function reads them, builds it with
// the fused activation and bias mode as options and settles the local work
// size (from the context's tuned map, its default, or by timing candidates).
// A run only sets the arguments and enqueues.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/opencl/image_kernel.h"

namespace varsok::lite::operators {
struct ConvParam;
}

namespace varsok::lite::kernels::opencl {

class ConvImageCompute : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  ConvImageCompute();
  ~ConvImageCompute() override;

  void PrepareForRun() override;
  // Refreshes shapes, images and the global work size when the input's
  // shape changed; the variant, weights and local size stay.
  void ReInitWhenNeeded() override;
  void Run() override;

  // The tuned-map key: function, input, filter and bias image shapes,
  // paddings, dilations, strides, groups and activation type.
  std::string GenerateTunedKey() const;

  // What preparation chose, for callers that report it.
  const std::string& kernel_name() const { return core_.kernel_func_name; }
  const std::string& build_options() const { return core_.build_options; }
  const std::vector<size_t>& global_work_size() const { return global_work_size_; }
  const std::vector<size_t>& local_work_size() const { return local_work_size_; }

 private:
  using Runner = void (ConvImageCompute::*)();

  void SetGlobalWorkSize();
  // Settles the local size; times each candidate `repeats` times when tuning.
  void SetLocalWorkSize(size_t repeats);
  // After a new global size: the settled local size where it still divides
  // it, else the default local size of the new one.
  void FitLocalWorkSize();
  void ChooseVariant();
  std::string ActivationOptions() const;
  void MakeBiasImage();

  void SetCommonArgs();
  void Conv2d1x1opt();
  void DepthwiseConv2d3x3s1();
  void DepthwiseConv2d3x3();
  void DepthwiseConv2d();
  void Conv2d3x3opt();  // also the 5 × 5 and 7 × 7 functions
  void Conv2d3x3();
  void Conv2dCommon();

  operators::ConvParam* param_{nullptr};
  Runner runner_{nullptr};
  std::string source_path_;

  std::unique_ptr<TensorLite> filter_image_;
  std::unique_ptr<TensorLite> bias_image_;
  std::unique_ptr<TensorLite> bias_staging_;

  std::vector<size_t> global_work_size_{1, 1, 1};
  std::vector<size_t> local_work_size_;
  size_t max_work_group_size_{0};
  int c_blk_{1}, w_blk_{1}, nh_blk_{1};
  int default_c_blk_{1}, default_w_blk_{1}, default_nh_blk_{1};

  const void* input_image_{nullptr};
  const void* filter_image_p_{nullptr};
  const void* bias_image_p_{nullptr};
  void* output_image_{nullptr};

  int stride_h_{-1}, stride_w_{-1}, dilation_h_{-1}, dilation_w_{-1};
  int pad_up_{-1}, pad_down_{-1}, pad_left_{-1}, pad_right_{-1};
  int offset_{-1};
  int groups_{-1};
  bool has_bias_{false};
  int input_n_{-1}, input_c_{-1}, input_h_{-1}, input_w_{-1};
  int input_image_h_{-1}, input_image_w_{-1}, input_c_block_{-1};
  int output_n_{-1}, output_c_{-1}, output_h_{-1}, output_w_{-1};
  int output_image_h_{-1}, output_image_w_{-1};
  int filter_n_{-1}, filter_c_{-1}, filter_h_{-1}, filter_w_{-1};
  int filter_image_h_{-1}, filter_image_w_{-1};
  int bias_image_h_{-1}, bias_image_w_{-1};

  std::vector<int64_t> last_input_dims_;
  bool first_init_{true};
};

}  // namespace varsok::lite::kernels::opencl
