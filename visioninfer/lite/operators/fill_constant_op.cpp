// "fill_constant": a tensor of a given shape holding one value. The shape
// comes from "ShapeTensor", else "ShapeTensorList", else the attribute "shape".
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite {
namespace operators {
namespace {

class FillConstantOp : public OpLite {
 public:
  explicit FillConstantOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    Check(record_.output != nullptr);
    return true;
  }
  bool InferShapeImpl() const override {
    std::vector<int64_t> shape;
    if (record_.shape_tensor != nullptr) {
      for (int32_t v : Int32Values(*record_.shape_tensor)) shape.push_back(v);
    } else if (!record_.shape_tensor_list.empty()) {
      const std::vector<const TensorLite*> list(record_.shape_tensor_list.begin(),
                                                record_.shape_tensor_list.end());
      for (int32_t v : FirstInt32Values(list)) shape.push_back(v);
    } else {
      Check(!record_.shape.empty());
      shape = record_.shape;
    }
    record_.output->Resize(shape);
    return true;
  }
  std::string DebugString() const override { return "fill_constant"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<FillConstantParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.output = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    record_.dtype = desc.GetAttr<int32_t>("dtype");
    if (desc.HasAttr("shape")) record_.shape = desc.GetAttr<std::vector<int64_t>>("shape");
    record_.value = desc.GetAttr<float>("value");
    record_.force_cpu = desc.GetAttr<bool>("force_cpu");
    if (InputPresent(desc, "ValueTensor")) {
      record_.value_tensor = GetMutableVar<TensorLite>(scope, desc.Input("ValueTensor").front());
      Check(record_.value_tensor->numel() == 1);
    }
    if (InputPresent(desc, "ShapeTensor")) {
      record_.shape_tensor = GetMutableVar<TensorLite>(scope, desc.Input("ShapeTensor").front());
    }
    record_.shape_tensor_list.clear();
    if (InputPresent(desc, "ShapeTensorList")) {
      for (const auto& name : desc.Input("ShapeTensorList")) {
        record_.shape_tensor_list.push_back(GetMutableVar<TensorLite>(scope, name));
      }
    }
    return true;
  }

 private:
  FillConstantParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar fill_constant__registry("fill_constant", [] {
  return std::make_shared<operators::FillConstantOp>("fill_constant");
});
int touch_op_fill_constant() {
  OpKernelInfoCollector::Global().AddOp2path("fill_constant", __FILE__);
  return 0;
}

}  // namespace varsok::lite
