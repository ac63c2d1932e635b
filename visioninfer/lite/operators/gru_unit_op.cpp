// "gru_unit": one GRU step. Input [batch, 3 frame] and HiddenPrev [batch,
// frame] give Gate [batch, 3 frame], ResetHiddenPrev and Hidden [batch,
// frame]; Weight is [frame, 3 frame] and the optional Bias [1, 3 frame].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

int32_t Dim32(const TensorLite& t, int i) { return static_cast<int32_t>(t.dims()[i]); }

int32_t Triple(int32_t frame) { return static_cast<int32_t>(int64_t{3} * frame); }

class GRUUnitOpLite : public OpLite {
 public:
  explicit GRUUnitOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Input || !r.HiddenPrev || !r.Gate || !r.ResetHiddenPrev || !r.Hidden || !r.Weight) {
      return false;
    }
    for (const TensorLite* t : {r.Input, r.HiddenPrev, r.Weight, r.Bias}) {
      if (t != nullptr && t->dims().size() < 2) return false;
    }
    const int32_t frame = Dim32(*r.HiddenPrev, 1);
    if (Dim32(*r.Input, 1) != Triple(frame) || Dim32(*r.Weight, 0) != frame ||
        Dim32(*r.Weight, 1) != Triple(frame)) {
      return false;
    }
    if (r.Bias != nullptr && (Dim32(*r.Bias, 0) != 1 || Dim32(*r.Bias, 1) != Dim32(*r.Weight, 1))) {
      return false;
    }
    return true;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.Input->dims().empty() || r.HiddenPrev->dims().size() < 2) return false;
    const int32_t batch = Dim32(*r.Input, 0);
    const int32_t frame = Dim32(*r.HiddenPrev, 1);
    r.Gate->Resize(std::vector<int64_t>{batch, Triple(frame)});
    r.ResetHiddenPrev->Resize(std::vector<int64_t>{batch, frame});
    r.Hidden->Resize(std::vector<int64_t>{batch, frame});
    r.Hidden->set_lod(r.Input->lod());
    return true;
  }

  std::string DebugString() const override { return "GRUUnit"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<GRUUnitParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    Variable* input = FirstVariable(scope, desc.Input("Input"));
    Variable* hidden_prev = FirstVariable(scope, desc.Input("HiddenPrev"));
    Variable* weight = FirstVariable(scope, desc.Input("Weight"));
    Variable* gate = FirstVariable(scope, desc.Output("Gate"));
    Variable* reset = FirstVariable(scope, desc.Output("ResetHiddenPrev"));
    Variable* hidden = FirstVariable(scope, desc.Output("Hidden"));
    r.Input = input->GetMutable<TensorLite>();
    r.HiddenPrev = hidden_prev->GetMutable<TensorLite>();
    r.Weight = weight->GetMutable<TensorLite>();
    r.Gate = gate->GetMutable<TensorLite>();
    r.ResetHiddenPrev = reset->GetMutable<TensorLite>();
    r.Hidden = hidden->GetMutable<TensorLite>();
    if (TensorLite* bias = OptionalStrictInput(desc, scope, "Bias")) r.Bias = bias;
    r.gate_activation = desc.GetAttr<int32_t>("gate_activation");
    r.activation = desc.GetAttr<int32_t>("activation");
    r.origin_mode = desc.GetAttr<bool>("origin_mode");
    return true;
  }

 private:
  GRUUnitParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(gru_unit, GRUUnitOpLite)

}  // namespace varsok::lite
