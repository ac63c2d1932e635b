// "gru": a GRU layer over LoD sequences. Input [steps, 3 frame] with Weight
// [frame, 3 frame] gives BatchGate of Input's shape and BatchResetHiddenPrev,
// BatchHidden and Hidden [steps, frame]; Hidden keeps Input's sequences.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

int32_t Dim32(const TensorLite& t, int i) { return static_cast<int32_t>(t.dims()[i]); }

// The first variable of an argument the description must carry; null for an
// empty list.
TensorLite* IfListed(const general::OpDesc& desc, Scope* scope, const std::string& arg) {
  if (desc.Input(arg).empty()) return nullptr;
  return FirstVariable(scope, desc.Input(arg))->GetMutable<TensorLite>();
}

class GRUOpLite : public OpLite {
 public:
  explicit GRUOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Input || !r.Weight || !r.BatchGate || !r.BatchResetHiddenPrev || !r.BatchHidden ||
        !r.Hidden) {
      return false;
    }
    for (const TensorLite* t : {r.Input, r.Weight, r.H0, r.Bias}) {
      if (t != nullptr && t->dims().size() < 2) return false;
    }
    const int32_t frame = Dim32(*r.Weight, 0);
    const int32_t width = Dim32(*r.Input, 1);
    if (int64_t{width} != int64_t{3} * frame || Dim32(*r.Weight, 1) != width) return false;
    if (r.H0 != nullptr && Dim32(*r.H0, 1) != frame) return false;
    if (r.Bias != nullptr && (Dim32(*r.Bias, 0) != 1 || Dim32(*r.Bias, 1) != width)) return false;
    return true;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.Input->dims().empty() || r.Weight->dims().empty()) return false;
    const int64_t frame = Dim32(*r.Weight, 0);
    r.BatchGate->Resize(r.Input->dims());
    const std::vector<int64_t> hidden = {r.Input->dims()[0], frame};
    r.BatchResetHiddenPrev->Resize(hidden);
    r.BatchHidden->Resize(hidden);
    r.Hidden->Resize(hidden);
    r.Hidden->set_lod(r.Input->lod());
    return true;
  }

  std::string DebugString() const override { return "GRU"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<GRUParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const auto input = desc.Input("Input");
    const auto weight = desc.Input("Weight");
    const auto gate = desc.Output("BatchGate");
    const auto reset = desc.Output("BatchResetHiddenPrev");
    const auto batch_hidden = desc.Output("BatchHidden");
    const auto hidden = desc.Output("Hidden");
    r.Input = FirstVariable(scope, input)->GetMutable<TensorLite>();
    if (TensorLite* h0 = IfListed(desc, scope, "H0")) r.H0 = h0;
    r.Weight = FirstVariable(scope, weight)->GetMutable<TensorLite>();
    r.BatchGate = FirstVariable(scope, gate)->GetMutable<TensorLite>();
    r.BatchResetHiddenPrev = FirstVariable(scope, reset)->GetMutable<TensorLite>();
    r.BatchHidden = FirstVariable(scope, batch_hidden)->GetMutable<TensorLite>();
    r.Hidden = FirstVariable(scope, hidden)->GetMutable<TensorLite>();
    if (TensorLite* bias = IfListed(desc, scope, "Bias")) r.Bias = bias;
    r.gate_activation = desc.GetAttr<std::string>("gate_activation");
    r.activation = desc.GetAttr<std::string>("activation");
    r.is_reverse = desc.GetAttr<bool>("is_reverse");
    if (desc.HasAttr("origin_mode")) r.origin_mode = desc.GetAttr<bool>("origin_mode");
    return true;
  }

 private:
  GRUParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(gru, GRUOpLite)

}  // namespace varsok::lite
