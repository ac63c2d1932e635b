// "decode_bboxes": Bbox of Loc's shape, the box offsets Loc [boxes, 4]
// decoded against Prior.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class DecodeBboxesOpLite : public OpLite {
 public:
  explicit DecodeBboxesOpLite(const std::string& type) : OpLite(type) {}

  // False for an unbound tensor; throws for the ranks.
  bool CheckShape() const override {
    if (!record_.Loc || !record_.Prior || !record_.Bbox) return false;
    Check(record_.Loc->dims().size() == 2);
    Check(record_.Prior->dims().size() == 3);
    return true;
  }

  bool InferShapeImpl() const override {
    if (record_.Bbox != record_.Loc) record_.Bbox->Resize(record_.Loc->dims());
    return true;
  }

  std::string DebugString() const override { return "decode_bboxes"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<DecodeBboxesParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    const auto loc = desc.Input("Loc");
    const auto prior = desc.Input("Prior");
    const auto bbox = desc.Output("Bbox");
    r.Loc = &FirstVariable(scope, loc)->Get<TensorLite>();
    r.Prior = &FirstVariable(scope, prior)->Get<TensorLite>();
    r.Bbox = FirstVariable(scope, bbox)->GetMutable<TensorLite>();
    r.batch_num = desc.GetAttr<int32_t>("batch_num");
    r.num_priors = desc.GetAttr<int32_t>("num_priors");
    r.num_loc_classes = desc.GetAttr<int32_t>("num_loc_classes");
    r.share_location = desc.GetAttr<bool>("share_location");
    r.variance_encoded_in_target = desc.GetAttr<bool>("variance_encoded_in_target");
    r.code_type = desc.GetAttr<std::string>("code_type");
    return true;
  }

 private:
  DecodeBboxesParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(decode_bboxes, DecodeBboxesOpLite)

}  // namespace varsok::lite
