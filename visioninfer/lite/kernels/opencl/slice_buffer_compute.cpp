// "slice" on NCHW device buffers of float, int32 or int64 elements: the host
// works out input steps, output steps and starts once per input shape; the
// device copies one output element per work item.
#include <cstdint>
#include <limits>

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/type_system.h"
#include "visioninfer/lite/kernels/opencl/anchors.h"
#include "visioninfer/lite/kernels/opencl/image_kernel.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::opencl {

// Copies a rectangular part of a dense buffer, with one instantiation per element type.
// PrepareForRun builds the device function for that type. ReInitWhenNeeded resolves axes, starts
// and ends against the input shape and uploads three int lists, one entry per dimension, that let
// the device turn a flat output index into an input index. Run checks both tensors against those
// results, binds the buffers and launches, so it depends on ReInitWhenNeeded having filled the
// lists, the element count and the work range.
template <typename T, PrecisionType P>
class SliceCompute : public ImageKernel<P, DataLayoutType::kNCHW> {
 public:
  // The base class depends on P, so its members are found only through this->, here and below.
  SliceCompute() { this->core_.kernel_func_name = "slice"; }

  std::string doc() const override { return "Slice using cl::Buffer"; }

  void PrepareForRun() override {
    CLContextOf(this);
    param_ = &this->template Param<operators::SliceParam>();
    // The element type is fixed at build time through DTYPE, so this must come before
    // BuildAndKeep.
    this->core_.build_options += std::string(" -DDTYPE=") + TypeName();
    this->core_.BuildAndKeep(this, "buffer/slice_kernel.cl");
  }

  void ReInitWhenNeeded() override {
    param_ = &this->template Param<operators::SliceParam>();
    Check(param_->Input != nullptr && param_->Out != nullptr);
    const DDimLite& d = param_->Input->dims();
    if (!first_init_ && d == last_input_dims_) return;
    const std::vector<int32_t>& axes = param_->axes;
    // Every axis reads its start and end; short lists would read past them.
    Check(param_->starts.size() >= axes.size() && param_->ends.size() >= axes.size());
    const int n = static_cast<int>(d.size());
    Check(n > 0);
    // Axes that are not listed keep these defaults: start 0 and the full input extent.
    std::vector<int32_t> in_dims(n), out_dims(n), starts(n, 0);
    for (int i = 0; i < n; ++i) in_dims[i] = out_dims[i] = static_cast<int32_t>(d[i]);
    for (size_t i = 0; i < axes.size(); ++i) {
      const int32_t a = axes[i];
      Check(a >= 0 && a < n);
      // Taken from in_dims, not out_dims, so an axis listed twice is resolved against the full
      // extent both times and the later entry wins.
      const int32_t dim = in_dims[a];
      // An empty dimension stays empty whatever the bounds; its output extent is already 0.
      if (dim <= 0) continue;
      // Held in 64 bits so that adding dim cannot wrap. Negative bounds count from the end, then
      // both are clamped at 0 and the end at dim. With dim 3, start -2 and end 100 become 1 and 3,
      // which selects 2 elements.
      int64_t s = param_->starts[i];
      int64_t e = param_->ends[i];
      if (s < 0) s += dim;
      if (e < 0) e += dim;
      if (s < 0) s = 0;
      if (e < 0) e = 0;
      if (e > dim) e = dim;
      // A start at or past its end selects nothing.
      out_dims[a] = static_cast<int32_t>(e > s ? e - s : 0);
      // A start beyond dim is stored unclamped, but its output extent is then 0, so no work item
      // uses it.
      starts[a] = static_cast<int32_t>(s);
    }
    // The device indexes with int: every step and the element counts of
    // both shapes must fit one.
    const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // Steps are the distance in elements between neighbours along a dimension, built from the last
    // one, whose step is 1. Input (2, 3, 4) sliced to (2, 2, 4) gives input steps 12, 4, 1, output
    // steps 8, 4, 1 and 16 output elements.
    std::vector<int32_t> src_step(n, 1), dst_step(n, 1);
    int64_t out_num = out_dims[n - 1], in_num = in_dims[n - 1];
    for (int j = n - 1; j >= 1; --j) {
      const int64_t dst = static_cast<int64_t>(dst_step[j]) * out_dims[j];
      const int64_t src = static_cast<int64_t>(src_step[j]) * in_dims[j];
      out_num *= out_dims[j - 1];
      in_num *= in_dims[j - 1];
      // Checked on every pass, before narrowing: each factor then fits 32 bits, so the next 64-bit
      // product cannot overflow.
      Check(fits(dst) && fits(src) && fits(out_num) && fits(in_num));
      dst_step[j - 1] = static_cast<int32_t>(dst);
      src_step[j - 1] = static_cast<int32_t>(src);
    }
    // Rank 1 skips the loop, so its counts are checked only here.
    Check(fits(out_num) && fits(in_num));
    // Recorded after the checks, so a shape that fails them is not remembered as prepared.
    last_input_dims_ = d;
    first_init_ = false;
    out_num_ = static_cast<int32_t>(out_num);
    Upload(&src_step_, src_step);
    Upload(&dst_step_, dst_step);
    Upload(&real_starts_, starts);
    // One work item per output element; any dimension of 0 makes the range empty.
    global_ = {static_cast<size_t>(out_num_ > 0 ? out_num_ : 0)};
  }

  void Run() override {
    CLContextOf(this);
    TensorLite* out = param_->Out;
    out->set_target(TargetType::kOpenCL);
    // The kernel writes out_num elements and reads the input by its steps;
    // an empty slice gets its buffer and launches nothing.
    Check(out->numel() >= out_num_);
    const TensorLite* x = param_->Input;
    // The input must already be on the device, with room for all its elements at the width of T,
    // because BufferOf passes it on as it is.
    Check(x->target() == TargetType::kOpenCL && x->buffer() != nullptr &&
          x->buffer()->space() >= static_cast<size_t>(x->numel()) * sizeof(T));
    // Gives the output its device buffer, so it has to come before out->buffer() is bound below.
    MutableBufferOf<T>(out);
    this->core_.SetBuffer(0, BufferOf(x));
    this->core_.SetBuffer(1, out->buffer()->data());
    this->core_.SetBuffer(2, src_step_.buffer()->data());
    this->core_.SetBuffer(3, dst_step_.buffer()->data());
    this->core_.SetBuffer(4, real_starts_.buffer()->data());
    // The rank tells the device how many entries the three lists hold.
    this->core_.SetInt(5, static_cast<int64_t>(x->dims().size()));
    this->core_.SetInt(6, out_num_);
    this->Launch(global_);
  }

 private:
  // Type names in OpenCL C, where long is 64 bits wide and so matches the int64_t instantiation.
  static const char* TypeName() {
    if constexpr (P == PrecisionType::kFloat) return "float";
    if constexpr (P == PrecisionType::kInt32) return "int";
    return "long";
  }

  // The values are locals of ReInitWhenNeeded, so the copy has to finish before they go out of
  // scope; hence the synchronous call.
  static void Upload(TensorLite* t, const std::vector<int32_t>& values) {
    t->Resize({static_cast<int64_t>(values.size())});
    void* dst = t->mutable_data<int32_t>(TargetType::kOpenCL);
    CopyFromHostSync(dst, values.data(), values.size() * sizeof(int32_t));
  }

  operators::SliceParam* param_{nullptr};
  bool first_init_{true};
  DDimLite last_input_dims_;
  TensorLite src_step_, dst_step_, real_starts_;
  int32_t out_num_{0};
  std::vector<size_t> global_;
};

}  // namespace kernels::opencl

namespace {

// All three instantiations share the key slice/def and are told apart by P in the place.
template <typename T, PrecisionType P>
KernelRegistrar SliceRegistrar() {
  using kernels::opencl::PlacedArg;
  const auto host = [](const char* name) {
    return PlacedArg{name, true, TargetType::kARM, PrecisionType::kInt32, DataLayoutType::kNCHW};
  };
  kernels::opencl::RegisterPlacedArgs(
      "slice/def", P, DataLayoutType::kNCHW,
      {{"Input", true, TargetType::kOpenCL, P, DataLayoutType::kNCHW},
       host("StartsTensor"),
       host("EndsTensor"),
       {"Out", false, TargetType::kOpenCL, P, DataLayoutType::kNCHW}});
  const Place place(TargetType::kOpenCL, P, DataLayoutType::kNCHW, 0);
  const ParamType list{
      Type::GetTensorListTy(TargetType::kARM, PrecisionType::kInt32, DataLayoutType::kNCHW, 0)};
  // These two inputs are lists of tensors, so they are registered with a tensor-list type instead
  // of joining the single tensors above.
  for (const char* name : {"StartsTensorList", "EndsTensorList"}) {
    ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>("slice/def", place, name,
                                                                        list);
  }
  return KernelRegistrar(
      "slice", TargetType::kOpenCL, P, DataLayoutType::kNCHW,
      kernels::KernelCreator<kernels::opencl::SliceCompute<T, P>>("slice", "def"));
}

}  // namespace

static KernelRegistrar slicekOpenCLkFloatkNCHWdef_kernel_registry =
    SliceRegistrar<float, PrecisionType::kFloat>();
static KernelRegistrar slicekOpenCLkInt32kNCHWdef_kernel_registry =
    SliceRegistrar<int32_t, PrecisionType::kInt32>();
static KernelRegistrar slicekOpenCLkInt64kNCHWdef_kernel_registry =
    SliceRegistrar<int64_t, PrecisionType::kInt64>();

VISIONINFER_OPENCL_ANCHOR(slicekOpenCLkFloatkNCHWdef, "slice,kOpenCL,kFloat,kNCHW,def")
VISIONINFER_OPENCL_ANCHOR(slicekOpenCLkInt32kNCHWdef, "slice,kOpenCL,kInt32,kNCHW,def")
VISIONINFER_OPENCL_ANCHOR(slicekOpenCLkInt64kNCHWdef, "slice,kOpenCL,kInt64,kNCHW,def")

}  // namespace varsok::lite
