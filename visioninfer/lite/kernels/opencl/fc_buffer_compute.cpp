// "fc" on float NCHW device buffers: Out = Input × W + Bias (then ReLU when
// asked). W and Bias go to the device once; a single input row takes the
// 1 × 4 matrix-vector function, several rows the 4 × 4 blocked product.
#include <cstring>

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// PrepareForRun puts W and Bias on the device, ReInitWhenNeeded turns the input shape into m_, n_,
// k_, a device function and a range, and Run binds and launches with those values.
// ReInitWhenNeeded must therefore come between the other two.
class FcCompute : public ImageKernel<PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  FcCompute() { core_.build_options = "-DCL_DTYPE_float "; }

  const std::string& kernel_name() const { return core_.kernel_func_name; }
  const std::string& build_options() const { return core_.build_options; }
  const std::vector<size_t>& global_work_size() const { return global_; }

  void PrepareForRun() override {
    param_ = &Param<operators::FcParam>();
    Check(param_->input != nullptr && param_->w != nullptr && param_->output != nullptr);
    ToDevice(*param_->w, &device_weights_);
    // An fc without Bias passes no bias buffer: the device adds nothing.
    if (param_->bias != nullptr) {
      // Bias holds one value per output column, so W of shape (12, 10) needs at least 10. A W
      // below rank 2 sets no bound here because ReInitWhenNeeded refuses it.
      Check(param_->bias->numel() >= (param_->w->dims().size() >= 2 ? param_->w->dims()[1] : 0));
      ToDevice(*param_->bias, &device_bias_);
    }
  }

  void ReInitWhenNeeded() override {
    const DDimLite& in = param_->input->dims();
    // An unchanged input shape keeps the kernel, the sizes and the range of the previous call.
    if (!first_init_ && in == last_input_dims_) return;
    const DDimLite& w = param_->w->dims();
    const int col = param_->in_num_col_dims;
    Check(in.size() >= 2 && w.size() >= 2 && param_->output->dims().size() == 2);
    // Dimensions before col make the rows and the rest the columns, for any
    // col: an empty side is a product of 1.
    int64_t m = 1, k = 1;
    // Input (2, 3, 4) with col 1 gives m = 2 and k = 12, so W must have 12 rows. With col 2 it
    // gives m = 6 and k = 4.
    for (int i = 0; i < static_cast<int>(in.size()); ++i) (i < col ? m : k) *= in[i];
    Check(k == w[0]);
    const int64_t n = w[1];
    // The kernel writes M × N floats into Out.
    Check(param_->output->numel() >= m * n);
    // The shape is recorded only after the checks, so a refused shape is checked again on the next
    // call instead of passing as already handled.
    last_input_dims_ = in;
    first_init_ = false;
    m_ = static_cast<int32_t>(m);
    n_ = static_cast<int32_t>(n);
    k_ = static_cast<int32_t>(k);
    core_.kernel_func_name = m_ == 1 ? "fc_gemv_1x4" : "fc_gemm_4x4";
    // Function name and options are both part of the kernel key, so they are set before the build.
    // The options are assigned whole, not appended, so repeated shape changes do not pile up
    // flags.
    core_.build_options =
        std::string("-DCL_DTYPE_float ") + (param_->activation_type == "relu" ? "-DRELU" : "");
    core_.BuildAndKeep(this, "buffer/fc_kernel.cl");
    // Rounds up to groups of four: 10 columns take 3 work items, the last covering the 2 left
    // over.
    const auto blocks = [](int32_t v) { return static_cast<size_t>((v + 3) / 4); };
    if (m_ == 1) {
      global_ = {blocks(n_)};
    } else {
      global_ = {blocks(m_), blocks(n_)};
    }
  }

  void Run() override {
    const TensorLite* x = param_->input;
    // The kernel reads m × k floats, so a smaller block is refused before the launch. The cast
    // comes first to keep the product out of 32-bit arithmetic.
    Check(x->target() == TargetType::kOpenCL && x->buffer() != nullptr &&
          x->buffer()->space() >= static_cast<size_t>(m_) * k_ * sizeof(float));
    // Called for its allocation: Out must have its device block before its handle is bound as
    // argument 3.
    MutableBufferOf<float>(param_->output);
    core_.SetBuffer(0, BufferOf(x));
    core_.SetBuffer(1, device_weights_.buffer()->data());
    if (param_->bias != nullptr) {
      core_.SetBuffer(2, device_bias_.buffer()->data());
    } else {
      // OpenCL takes the address of a null cl_mem for a buffer argument and hands the kernel a
      // null pointer. The argument still has to be set, or the launch is refused.
      const cl_mem none = nullptr;
      core_.SetArg(2, sizeof(none), &none);
    }
    core_.SetBuffer(3, param_->output->buffer()->data());
    core_.SetInt(4, m_);
    core_.SetInt(5, n_);
    core_.SetInt(6, k_);
    CLContextOf(this);
    Launch(global_);
  }

 private:
  // Checks that the host block really holds numel() floats before reading them. The copy blocks,
  // so the host memory is not read after the return.
  static void ToDevice(const TensorLite& host, TensorLite* device) {
    Check(host.memory_size() >= static_cast<size_t>(host.numel()) * sizeof(float));
    device->Resize(host.dims());
    void* dst = device->mutable_data<float>(TargetType::kOpenCL);
    CopyFromHostSync(dst, host.raw_data(), static_cast<size_t>(host.numel()) * sizeof(float));
  }

  int32_t m_{0}, n_{0}, k_{0};
  operators::FcParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  TensorLite device_weights_, device_bias_;
  // One extent for a single row, two otherwise; empty until the first ReInitWhenNeeded, and
  // Enqueue refuses an empty range.
  std::vector<size_t> global_;
};

}  // namespace kernels::opencl

namespace {

// Both aliases create the same FcCompute; they differ only in the target declared for W and Bias,
// while Input and Out stay on the device.
KernelRegistrar FcRegistrar(const std::string& alias, TargetType weights) {
  using kernels::opencl::PlacedArg;
  const auto dev = [](const char* name, bool input) {
    return PlacedArg{name, input, TargetType::kOpenCL, PrecisionType::kFloat,
                     DataLayoutType::kNCHW};
  };
  const auto host = [weights](const char* name) {
    return PlacedArg{name, true, weights, PrecisionType::kFloat, DataLayoutType::kNCHW};
  };
  kernels::opencl::RegisterPlacedArgs(
      "fc/" + alias, PrecisionType::kFloat, DataLayoutType::kNCHW,
      {dev("Input", true), host("W"), host("Bias"), dev("Out", false)});
  return KernelRegistrar("fc", TargetType::kOpenCL, PrecisionType::kFloat, DataLayoutType::kNCHW,
                         kernels::KernelCreator<kernels::opencl::FcCompute>("fc", alias));
}

}  // namespace

static KernelRegistrar fckOpenCLkFloatkNCHWdef_kernel_registry =
    FcRegistrar("def", TargetType::kARM);
static KernelRegistrar fckOpenCLkFloatkNCHWpc_kernel_registry =
    FcRegistrar("pc", TargetType::kHost);

VISIONINFER_OPENCL_ANCHOR(fckOpenCLkFloatkNCHWdef, "fc,kOpenCL,kFloat,kNCHW,def")
VISIONINFER_OPENCL_ANCHOR(fckOpenCLkFloatkNCHWpc, "fc,kOpenCL,kFloat,kNCHW,pc")

}  // namespace varsok::lite
