// "arg_max": one axis of X replaced by the position of its largest value.
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class ArgmaxOpLite : public OpLite {
 public:
  explicit ArgmaxOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const auto rank = static_cast<int32_t>(record_.x->dims().size());
    return record_.axis >= -rank && record_.axis < rank;
  }
  bool InferShapeImpl() const override {
    // X's rank may have changed since the first run's check.
    if (!CheckShape()) return false;
    const std::vector<int64_t>& dims = record_.x->dims().data();
    const auto rank = static_cast<int32_t>(dims.size());
    const int32_t axis = record_.axis < 0 ? record_.axis + rank : record_.axis;
    std::vector<int64_t> out(dims.begin(), dims.begin() + axis);
    if (record_.keepdims) out.push_back(1);
    out.insert(out.end(), dims.begin() + axis + 1, dims.end());
    record_.output->Resize(out);
    return true;
  }
  std::string DebugString() const override { return "argmax"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ArgmaxParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    const std::string x = FirstName(desc.Input("X"));
    const std::string out = FirstName(desc.Output("Out"));
    if (desc.HasAttr("keepdims")) record_.keepdims = desc.GetAttr<bool>("keepdims");
    if (desc.HasAttr("dtype")) record_.dtype = desc.GetAttr<int32_t>("dtype");
    record_.x = GetMutableVar<TensorLite>(scope, x);
    record_.output = GetMutableVar<TensorLite>(scope, out);
    record_.axis = static_cast<int32_t>(desc.GetAttr<int64_t>("axis"));
    return true;
  }

 private:
  ArgmaxParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar arg_max__registry("arg_max", [] {
  return std::make_shared<operators::ArgmaxOpLite>("arg_max");
});

int touch_op_arg_max() {
  OpKernelInfoCollector::Global().AddOp2path("arg_max", __FILE__);
  return 0;
}

}  // namespace varsok::lite
