// "fill_constant_batch_size_like": the attribute "shape" with one dimension
// replaced by the batch size of "Input".
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class FillConstantBatchSizeLikeOp : public OpLite {
 public:
  explicit FillConstantBatchSizeLikeOp(const std::string& type) : OpLite(type) {}
  // Both indexes must address a dimension: the batch size is read from one and
  // written to the other.
  bool CheckShape() const override {
    Check(record_.output && record_.input && !record_.shape.empty());
    Check(record_.input_dim_idx >= 0 &&
          static_cast<size_t>(record_.input_dim_idx) < record_.input->dims().size());
    Check(record_.output_dim_idx >= 0 &&
          static_cast<size_t>(record_.output_dim_idx) < record_.shape.size());
    return true;
  }
  // Only the first run is checked: a later Input read for its batch size
  // must still have that dimension.
  bool InferShapeImpl() const override {
    std::vector<int64_t> shape(record_.shape.begin(), record_.shape.end());
    const auto& lod = record_.input->lod();
    int64_t batch = 0;
    if (record_.input_dim_idx == 0 && !lod.empty()) {
      batch = static_cast<int64_t>(lod.back().size()) - 1;
    } else {
      Check(static_cast<size_t>(record_.input_dim_idx) < record_.input->dims().size());
      batch = record_.input->dims()[record_.input_dim_idx];
    }
    shape[static_cast<size_t>(record_.output_dim_idx)] = batch;
    record_.output->Resize(shape);
    return true;
  }
  std::string DebugString() const override { return "fill_constant_batch_size_like"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FillConstantBatchSizeLikeParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.output = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    record_.input = GetMutableVar<TensorLite>(scope, FirstName(desc.Input("Input")));
    record_.dtype = desc.GetAttr<int32_t>("dtype");
    record_.shape = desc.GetAttr<std::vector<int32_t>>("shape");
    if (desc.HasAttr("value")) record_.value = desc.GetAttr<float>("value");
    if (desc.HasAttr("input_dim_idx"))
      record_.input_dim_idx = desc.GetAttr<int32_t>("input_dim_idx");
    if (desc.HasAttr("output_dim_idx")) {
      record_.output_dim_idx = desc.GetAttr<int32_t>("output_dim_idx");
    }
    return true;
  }

 private:
  FillConstantBatchSizeLikeParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar fill_constant_batch_size_like__registry("fill_constant_batch_size_like", [] {
  return std::make_shared<operators::FillConstantBatchSizeLikeOp>("fill_constant_batch_size_like");
});

int touch_op_fill_constant_batch_size_like() {
  OpKernelInfoCollector::Global().AddOp2path("fill_constant_batch_size_like", __FILE__);
  return 0;
}

}  // namespace varsok::lite
