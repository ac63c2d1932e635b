// "beam_search_decode": sentences from the arrays of ids and scores that the
// search steps wrote. Shapes are the kernel's to set.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class BeamSearchDecodeOpLite : public OpLite {
 public:
  explicit BeamSearchDecodeOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    return record_.Ids && record_.Scores && record_.SentenceIds && record_.SentenceScores;
  }
  bool InferShapeImpl() const override { return true; }
  std::string DebugString() const override { return "BeamSearchDecode"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<BeamSearchDecodeParam>(record_);
  }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Ids = FirstVariable(scope, desc.Input("Ids"))->GetMutable<TensorArray>();
    record_.Scores = FirstVariable(scope, desc.Input("Scores"))->GetMutable<TensorArray>();
    record_.SentenceIds = LenientOutput(desc, scope, "SentenceIds");
    record_.SentenceScores = LenientOutput(desc, scope, "SentenceScores");
    record_.beam_size = desc.GetAttr<int32_t>("beam_size");
    record_.end_id = desc.GetAttr<int32_t>("end_id");
    return true;
  }

 private:
  BeamSearchDecodeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(beam_search_decode, BeamSearchDecodeOpLite)

}  // namespace varsok::lite
