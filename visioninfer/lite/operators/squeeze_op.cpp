#include "visioninfer/lite/operators/squeeze_op.h"

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite {
namespace operators {

void BindSqueezeArgs(const general::OpDesc& desc, Scope* scope, SqueezeParam* record) {
  Check(scope != nullptr);
  Variable* x = scope->FindVar(FirstName(desc.Input("X")));
  record->x = x == nullptr ? nullptr : &x->Get<TensorLite>();
  Variable* out = scope->FindVar(FirstName(desc.Output("Out")));
  record->output = out == nullptr ? nullptr : out->GetMutable<TensorLite>();
  if (desc.HasAttr("axes")) record->axes = desc.GetAttr<std::vector<int32_t>>("axes");
}

void BindXShape(const general::OpDesc& desc, Scope* scope, SqueezeParam* record) {
  Variable* xshape = scope->FindVar(FirstName(desc.Output("XShape")));
  record->xshape = xshape == nullptr ? nullptr : xshape->GetMutable<TensorLite>();
  Check(record->xshape != nullptr);
}

bool SqueezeOp::CheckShape() const {
  if (!record_.x || !record_.output) return false;
  const auto rank = static_cast<int32_t>(record_.x->dims().size());
  for (int32_t a : record_.axes) Check(a < rank);
  return true;
}

bool SqueezeOp::InferShapeImpl() const {
  const std::vector<int64_t>& dims = record_.x->dims().data();
  const auto rank = static_cast<int32_t>(dims.size());
  // One flag per dimension, whatever the rank.
  std::vector<bool> removed(dims.size(), false);
  if (record_.axes.empty()) {
    for (size_t i = 0; i < dims.size(); ++i) removed[i] = dims[i] == 1;
  } else {
    for (int32_t a : record_.axes) {
      const int32_t p = a < 0 ? a + rank : a;
      Check(p >= 0 && p < rank && dims[static_cast<size_t>(p)] == 1);
      removed[static_cast<size_t>(p)] = true;
    }
  }
  std::vector<int64_t> out;
  for (size_t i = 0; i < dims.size(); ++i) {
    if (!removed[i]) out.push_back(dims[i]);
  }
  record_.output->Resize(out);
  return true;
}

bool SqueezeOp::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  BindSqueezeArgs(desc, scope, &record_);
  Check(record_.x && record_.output);
  return true;
}

bool Squeeze2Op::CheckShape() const {
  if (record_.x && record_.output) SqueezeOp::CheckShape();
  return record_.xshape != nullptr;
}

bool Squeeze2Op::InferShapeImpl() const {
  SqueezeOp::InferShapeImpl();
  record_.xshape->Resize(XShapeDims(*record_.x));
  return true;
}

bool Squeeze2Op::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  SqueezeOp::AttachImpl(desc, scope);
  BindXShape(desc, scope, &record_);
  return true;
}

}  // namespace operators

static OpLiteRegistrar squeeze__registry("squeeze", [] {
  return std::make_shared<operators::SqueezeOp>("squeeze");
});
static OpLiteRegistrar squeeze2__registry("squeeze2", [] {
  return std::make_shared<operators::Squeeze2Op>("squeeze2");
});

int touch_op_squeeze() {
  OpKernelInfoCollector::Global().AddOp2path("squeeze", __FILE__);
  return 0;
}

int touch_op_squeeze2() {
  OpKernelInfoCollector::Global().AddOp2path("squeeze2", __FILE__);
  return 0;
}

}  // namespace varsok::lite
