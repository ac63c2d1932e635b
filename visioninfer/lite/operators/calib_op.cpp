// "calib": Input to Out of the same dimensions and LoD, carrying one scale
// factor ("scale", 1 when absent) for the kernel.
#include "visioninfer/lite/operators/calib_op.h"

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {

bool CalibOpLite::InferShapeImpl() const {
  if (!CheckShape()) return false;
  if (record_.output != record_.input) {
    record_.output->Resize(record_.input->dims());
    record_.output->set_lod(record_.input->lod());
  }
  return true;
}

bool CalibOpLite::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  Variable* in = FirstVariable(scope, desc.Input("Input"));
  Variable* out = FirstVariable(scope, desc.Output("Out"));
  record_.input = &in->Get<TensorLite>();
  record_.output = out->GetMutable<TensorLite>();
  if (desc.HasAttr("scale")) record_.scale = desc.GetAttr<float>("scale");
  Check(record_.input && record_.output);
  return true;
}

}  // namespace operators

VISIONINFER_REGISTER_OP(calib, CalibOpLite)

}  // namespace varsok::lite
