// "lstm": a long short-term memory layer over input projections Input
// {T, 4 D}; Weight {D, 4 D}, Bias {1, 4 D} or, with peepholes, {1, 7 D}.
// Hidden, Cell and BatchCellPreAct are {T, D} and BatchGate {T, 4 D}.
#include "visioninfer/lite/operators/lstm_op.h"

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {

// Turns an lstm description into a parameter record and derives the output shapes from it.
// AttachImpl binds the tensors and maps three activation names to enum values, InferShapeImpl
// holds the weights against the input width and resizes the outputs, and AttachKernel gives the
// record to the kernel. They share that one record, so attaching has to come first.
ActivationType GetActivationType(const std::string& name) {
  if (name == "sigmoid") return ActivationType::kSigmoid;
  if (name == "sigmoid_v2") return ActivationType::kSigmoid_v2;
  if (name == "relu") return ActivationType::kRelu;
  if (name == "tanh") return ActivationType::kTanh;
  if (name == "tanh_v2") return ActivationType::kTanh_v2;
  // An empty name counts as identity; a name matched nowhere above ends in the failing check.
  if (name == "identity" || name.empty()) return ActivationType::kIdentity;
  CheckFailed();
}

namespace {

class LstmOp : public OpLite {
 public:
  explicit LstmOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.Input && record_.Weight && record_.Bias; }

  // Input needs its two dimensions before the frame size is read from them.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    Check(CheckShape());
    // A copy: a model may name Input as one of the outputs resized below.
    const DDimLite in = r.Input->dims();
    Check(in.size() >= 2);
    if (r.H0 != nullptr) Check(r.C0 != nullptr && r.H0->dims() == r.C0->dims());
    // Input carries four values per hidden unit. A width of 64 gives d = 16, so Weight must be
    // {16, 64} and Bias {1, 64}, or {1, 112} with peepholes.
    const auto d = static_cast<int32_t>(in[1] / 4);
    const DDimLite& w = r.Weight->dims();
    Check(w.size() == 2 && w[0] == d && w[1] == int64_t{4} * d);
    const DDimLite& b = r.Bias->dims();
    Check(b.size() == 2 && b[0] == 1);
    Check(b[1] == (r.use_peepholes ? int64_t{7} * d : w[1]));
    const std::vector<int64_t> out{in[0], w[0]};
    for (TensorLite* t : {r.Hidden, r.Cell, r.BatchCellPreAct}) t->Resize(out);
    // Uses the copy, since the loop above may already have resized Input itself.
    r.BatchGate->Resize(in);
    for (TensorLite* t : {r.Hidden, r.Cell}) {
      // An output that is Input already carries the LoD.
      if (t != r.Input) t->set_lod(r.Input->lod());
    }
    return true;
  }

  std::string DebugString() const override { return "lstm"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<LstmParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.Input = FirstInput(desc, scope, "Input");
    r.Weight = FirstInput(desc, scope, "Weight");
    r.Bias = FirstInput(desc, scope, "Bias");
    r.Hidden = FirstOutput(desc, scope, "Hidden");
    r.Cell = FirstOutput(desc, scope, "Cell");
    r.BatchGate = FirstOutput(desc, scope, "BatchGate");
    r.BatchCellPreAct = FirstOutput(desc, scope, "BatchCellPreAct");
    // The initial states are optional: without a name the pointer is left alone, and a null H0
    // skips the state check in InferShapeImpl.
    if (!desc.Input("C0").empty()) r.C0 = FirstInput(desc, scope, "C0");
    if (!desc.Input("H0").empty()) r.H0 = FirstInput(desc, scope, "H0");
    r.use_peepholes = desc.GetAttr<bool>("use_peepholes");
    r.is_reverse = desc.GetAttr<bool>("is_reverse");
    r.gate_activation = GetActivationType(desc.GetAttr<std::string>("gate_activation"));
    r.cell_activation = GetActivationType(desc.GetAttr<std::string>("cell_activation"));
    r.candidate_activation = GetActivationType(desc.GetAttr<std::string>("candidate_activation"));
    // The int8 settings are read only from an OpInfo; for another kind of description the cast
    // gives null and those fields keep their values.
    const auto* info = dynamic_cast<const OpInfo*>(&desc);
    if (info != nullptr && info->HasAttr("enable_int8") && info->GetAttr<bool>("enable_int8")) {
      r.enable_int8 = true;
      r.bit_length = info->GetAttr<int32_t>("bit_length");
      if (info->HasInputScale("Weight0_scale", true)) {
        r.weight_scale = info->GetInputScale("Weight0_scale", true);
      }
    }
    return true;
  }

 private:
  LstmParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(lstm, LstmOp)

}  // namespace varsok::lite
