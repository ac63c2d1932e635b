// How much work a convolution launches: shapes and images refreshed on a new
// input shape, the global range each device function expects, and the local
// range, taken from the context's tuned map, its default, or by timing.
#include <limits>

#include "visioninfer/lite/backends/opencl/cl_context.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/conv_image_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::opencl {

// Only the input's shape is compared, so the output's dims must already be inferred for the new
// input when this is called. The filter fields must be set as well, since the group count below
// can depend on them.
void ConvImageCompute::ReInitWhenNeeded() {
  param_ = &Param<operators::ConvParam>();
  Check(param_->input != nullptr && param_->output != nullptr);
  const std::vector<int64_t> dims = param_->input->dims().Vectorize();
  if (!first_init_ && dims == last_input_dims_) return;
  first_init_ = false;
  last_input_dims_ = dims;
  CLContextOf(this);
  const DDimLite& in = param_->input->dims();
  const DDimLite& out = param_->output->dims();
  Check(in.size() == 4 && out.size() == 4);

  input_n_ = static_cast<int>(in[0]);
  input_c_ = static_cast<int>(in[1]);
  input_h_ = static_cast<int>(in[2]);
  input_w_ = static_cast<int>(in[3]);
  const auto in_image = InitImageDimInfoWith(in);
  input_image_w_ = static_cast<int>(in_image.at("width"));
  input_image_h_ = static_cast<int>(in_image.at("height"));

  output_n_ = static_cast<int>(out[0]);
  output_c_ = static_cast<int>(out[1]);
  output_h_ = static_cast<int>(out[2]);
  output_w_ = static_cast<int>(out[3]);
  const auto out_image = InitImageDimInfoWith(out);
  output_image_w_ = static_cast<int>(out_image.at("width"));
  output_image_h_ = static_cast<int>(out_image.at("height"));

  // This function's group count is worked out from the shapes. A filter with 64 outputs and 8
  // channels on 32 input channels gives 32 / 8 = 4, and one that spans all input channels gives 1.
  // A depthwise filter, with one channel each and as many filters as input channels, keeps the
  // param's own value.
  if (core_.kernel_func_name == "conv2d_3x3") {
    groups_ = param_->groups;
    if (filter_n_ == output_c_ && filter_c_ == input_c_) {
      groups_ = 1;
    } else if (!(filter_n_ == input_c_ && filter_c_ == 1)) {
      groups_ = input_c_ / filter_c_;
    }
  }

  input_image_ = ImageOf(param_->input);
  output_image_ = MutableImageOf(param_->output, static_cast<size_t>(output_image_w_),
                                 static_cast<size_t>(output_image_h_));
  // The global size needs the image extents read above, and the local size can only be checked
  // once the new global size is in place.
  SetGlobalWorkSize();
  FitLocalWorkSize();
}

// With local {4, 5, 7}, a global size of {8, 20, 56} keeps it, while {8, 21, 56} leaves 21 % 5 = 1
// and brings in the default. Before a local size is settled the vector is empty, so the counts
// differ and nothing is done.
void ConvImageCompute::FitLocalWorkSize() {
  if (local_work_size_.size() != global_work_size_.size()) return;
  bool divides = true;
  for (size_t i = 0; i < global_work_size_.size(); ++i) {
    // The zero test stands before the modulo, so a zero entry counts as not dividing and is never
    // used as a divisor.
    divides = divides && local_work_size_[i] > 0 && global_work_size_[i] % local_work_size_[i] == 0;
  }
  if (divides) return;
  // A size taken from the tuned map came without the kernel's limit.
  if (max_work_group_size_ == 0) {
    clGetKernelWorkGroupInfo(core_.handle(), CLRuntime::Global()->device().get(),
                             CL_KERNEL_WORK_GROUP_SIZE, sizeof(max_work_group_size_),
                             &max_work_group_size_, nullptr);
  }
  // OpenCL refuses a launch whose local size does not divide the global one.
  const cl::NDRange fitted = CLContext::DefaultLocalWorkSize(
      cl::NDRange(global_work_size_[0], global_work_size_[1], global_work_size_[2]),
      max_work_group_size_);
  local_work_size_.assign(fitted.get(), fitted.get() + fitted.dimensions());
}

// The three extents are channel blocks, columns, and batch times rows. The default range is the
// starting point, and a function named in no branch below keeps it. With no function chosen yet,
// the global size stays as it was.
void ConvImageCompute::SetGlobalWorkSize() {
  const std::string& name = core_.kernel_func_name;
  if (name.empty()) return;
  Check(input_w_ > 0);
  input_c_block_ = input_image_w_ / input_w_;
  const std::vector<size_t> range =
      DefaultWorkSize(param_->output->dims(), static_cast<size_t>(output_image_w_),
                      static_cast<size_t>(output_image_h_));
  default_c_blk_ = c_blk_ = static_cast<int>(range[0]);
  default_w_blk_ = w_blk_ = static_cast<int>(range[1]);
  default_nh_blk_ = nh_blk_ = static_cast<int>(range[2]);

  if (name == "conv2d_1x1_simple" || name == "conv2d_1x1_opt") {
    // One item per four columns, rounded up so that a remainder still gets an item: 56 columns
    // give 14 items, 57 give 15.
    w_blk_ = (default_w_blk_ + 3) / 4;
  } else if (name == "depth_conv2d_3x3s1") {
    c_blk_ = (output_c_ + 3) / 4;
    w_blk_ = (output_w_ + 1) / 2;
    nh_blk_ = output_n_ * output_h_;
  } else if (name == "depth_conv2d_3x3") {
    c_blk_ = (output_c_ + 3) / 4;
    w_blk_ = output_w_;
    nh_blk_ = output_n_ * output_h_;
    input_c_block_ = (input_c_ + 3) / 4;
  } else if (name == "conv2d_3x3_opt" || name == "conv2d_3x3_multi_batch" ||
             name == "conv2d_5x5_opt" || name == "conv2d_5x5_multi_batch" ||
             name == "conv2d_7x7_opt" || name == "conv2d_7x7_multi_batch") {
    // One item per five columns: 56 columns give (56 + 4) / 5 = 12 items, the last one left with a
    // single column.
    w_blk_ = (default_w_blk_ + 4) / 5;
  } else if (name == "conv2d_common") {
    c_blk_ = (output_c_ + 3) / 4;
    w_blk_ = (default_w_blk_ + 3) / 4;
    input_c_block_ = (input_c_ + 3) / 4;
  }
  global_work_size_ = {static_cast<size_t>(c_blk_), static_cast<size_t>(w_blk_),
                       static_cast<size_t>(nh_blk_)};
}

// Input and filter enter by tensor shape, the bias by its image extents. A key may read
// "conv2d_3x3_opt,x:1x32x56x56,w:64x32x3x3,b:1x16,pad:1111,dil:11,s:11,g:1,act:1". The fields must
// be final before the lookup, because an entry is found again only under the identical text.
std::string ConvImageCompute::GenerateTunedKey() const {
  const auto x = [](int a, int b, int c, int d) {
    return std::to_string(a) + "x" + std::to_string(b) + "x" + std::to_string(c) + "x" +
           std::to_string(d);
  };
  const auto cat = [](std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text += std::to_string(v);
    return text;
  };
  return core_.kernel_func_name + ",x:" + x(input_n_, input_c_, input_h_, input_w_) +
         ",w:" + x(filter_n_, filter_c_, filter_h_, filter_w_) +
         ",b:" + std::to_string(bias_image_h_) + "x" + std::to_string(bias_image_w_) +
         ",pad:" + cat({pad_up_, pad_down_, pad_left_, pad_right_}) +
         ",dil:" + cat({dilation_h_, dilation_w_}) + ",s:" + cat({stride_h_, stride_w_}) +
         ",g:" + std::to_string(groups_) +
         ",act:" + std::to_string(static_cast<int>(param_->activation_param.act_type));
}

void ConvImageCompute::SetLocalWorkSize(size_t repeats) {
  CLContext& context = CLContextOf(this);
  // The build comes first: the work-group query below needs the kernel handle, and timing needs a
  // kernel to launch.
  core_.BuildAndKeep(this, source_path_);
  const std::string tuned_key = GenerateTunedKey();
  local_work_size_.clear();

  cl::NDRange stored;
  if (context.HasTunedLocalWorkSizeMap(tuned_key, &stored)) {
    local_work_size_.assign(stored.get(), stored.get() + stored.dimensions());
    return;
  }

  size_t max_work_size = 0;
  clGetKernelWorkGroupInfo(core_.handle(), CLRuntime::Global()->device().get(),
                           CL_KERNEL_WORK_GROUP_SIZE, sizeof(max_work_size), &max_work_size,
                           nullptr);
  max_work_group_size_ = max_work_size;
  const cl::NDRange global(global_work_size_[0], global_work_size_[1], global_work_size_[2]);
  const std::vector<cl::NDRange> candidates = context.GenerateLocalWorkSizes(global, max_work_size);
  Check(!candidates.empty());
  const auto as_vector = [](const cl::NDRange& range) {
    return std::vector<size_t>(range.get(), range.get() + range.dimensions());
  };
  local_work_size_ = as_vector(candidates.front());
  // Without a known limit or with tuning off, the first candidate stands untimed. It is not stored
  // in the map, so a later call with tuning on can still time this key.
  if (max_work_size == 0 || CLRuntime::Global()->tune_mode_ <= 0) return;

  double best = std::numeric_limits<double>::max();
  size_t chosen = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Run takes no arguments, so the candidate under test reaches it through this field. These are
    // real launches: the arguments' images and the global size must be ready by now.
    local_work_size_ = as_vector(candidates[i]);
    double total = 0;
    for (size_t k = 0; k < repeats; ++k) {
      Run();
      total +=
          CLRuntime::Global()->GetCommandTime(cl::Event(static_cast<cl_event>(last_event()), true));
    }
    // With 0 repeats this is 0.0 / 0.0, a NaN, which compares false against everything and leaves
    // the first candidate chosen.
    const double average = total / static_cast<double>(repeats);
    // Strictly faster only, so ties (and 0 repeats) keep the earlier size.
    if (average < best) {
      best = average;
      chosen = i;
    }
  }
  // The loop leaves the last candidate in the field, so the winner has to be put back.
  local_work_size_ = as_vector(candidates[chosen]);
  context.SetTunedLocalWorkSizeMap(tuned_key, candidates[chosen]);
}

}  // namespace varsok::lite::kernels::opencl
