// "cast": X under another element type; Out keeps X's dimensions.
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class CastOp : public OpLite {
 public:
  explicit CastOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.x && record_.output; }
  bool InferShapeImpl() const override {
    // A missing Out is reported as false, while X is dereferenced untested on the next line, so X
    // must have been bound and checked before this runs.
    if (record_.output == nullptr) return false;
    // Dimensions are the one thing passed on; unlike clip, no LoD is copied to Out here.
    record_.output->Resize(record_.x->dims());
    return true;
  }
  std::string DebugString() const override { return "cast"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CastParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = GetMutableVar<TensorLite>(scope, FirstName(desc.Input("X")));
    record_.output = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    // Both type codes are kept as plain integers and handed on in the record without being
    // compared or interpreted here.
    record_.in_dtype = desc.GetAttr<int32_t>("in_dtype");
    record_.out_dtype = desc.GetAttr<int32_t>("out_dtype");
    return true;
  }

 private:
  CastParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar cast__registry("cast", [] {
  return std::make_shared<operators::CastOp>("cast");
});

// Has external linkage, so a call from another unit pulls this object file, and the registrar
// above, into a static link.
int touch_op_cast() {
  OpKernelInfoCollector::Global().AddOp2path("cast", __FILE__);
  return 0;
}

}  // namespace varsok::lite
