// "rnn": a stack of recurrent layers over Input [steps, batch, features].
// Out is [steps, batch, hidden_size], twice as wide in both directions; each
// final State takes the shape of its PreState. The weights are the kernel's.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class RnnOp : public OpLite {
 public:
  explicit RnnOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.Input != nullptr; }

  // Throws for an Input other than of rank 3, and for fewer State outputs
  // than PreState inputs: every initial state needs its final one.
  bool InferShapeImpl() const override {
    auto& r = record_;
    const DDimLite in = r.Input->dims();
    Check(in.size() == 3);
    Check(r.State.size() >= r.PreState.size());
    const int64_t width = int64_t{r.hidden_size} * (r.is_bidirec ? 2 : 1);
    // The states' shapes are taken first: a model may name a previous state
    // (or Input) as Out, and resizing Out would change them.
    std::vector<DDimLite> states;
    for (const TensorLite* pre : r.PreState) states.push_back(pre->dims());
    r.Out->Resize(std::vector<int64_t>{static_cast<int32_t>(in[0]), static_cast<int32_t>(in[1]),
                                       static_cast<int32_t>(width)});
    r.State.resize(r.PreState.size());
    for (size_t i = 0; i < r.State.size(); ++i) r.State[i]->Resize(states[i]);
    return true;
  }

  std::string DebugString() const override { return "rnn"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<RnnParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.Input = FirstInput(desc, scope, "Input");
    r.PreState = EveryInput(desc, scope, "PreState");
    r.WeightList = EveryInput(desc, scope, "WeightList");
    r.DropoutState = FirstOutput(desc, scope, "DropoutState");
    r.Reserve = FirstOutput(desc, scope, "Reserve");
    r.Out = FirstOutput(desc, scope, "Out");
    r.State = EveryOutput(desc, scope, "State");
    r.dropout_prob = desc.GetAttr<float>("dropout_prob");
    r.is_bidirec = desc.GetAttr<bool>("is_bidirec");
    r.input_size = desc.GetAttr<int32_t>("input_size");
    r.hidden_size = desc.GetAttr<int32_t>("hidden_size");
    r.num_layers = desc.GetAttr<int32_t>("num_layers");
    r.mode = desc.GetAttr<std::string>("mode");
    r.is_test = desc.GetAttr<bool>("is_test");
    r.seed = desc.GetAttr<int32_t>("seed");
    return true;
  }

 private:
  // Inference drops the State entries that have no PreState.
  mutable RnnParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(rnn, RnnOp)

}  // namespace varsok::lite
