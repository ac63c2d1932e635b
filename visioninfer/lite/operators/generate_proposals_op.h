#pragma once
// "generate_proposals" and "generate_proposals_v2": the proposals of A anchors
// per position, from Scores [N, A, H, W], BboxDeltas [N, 4 A, H, W], Anchors
// and Variances [H, W, A, 4] and the image's information or shape. The
// kernel counts the proposals: RpnRois is [-1, 4], RpnRoiProbs [-1, 1].
// The two differ only in the name of the image input.

#include <string>
#include <vector>

#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite::operators {

template <typename Record>
class ProposalsOpLite : public OpLite {
 public:
  ProposalsOpLite(const std::string& type, const char* image_arg, TensorLite* Record::*image)
      : OpLite(type), image_arg_(image_arg), image_(image) {}

  // Scores and BboxDeltas need two dimensions, Anchors three.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Scores || !r.BboxDeltas || !(r.*image_) || !r.Anchors || !r.Variances || !r.RpnRois ||
        !r.RpnRoiProbs) {
      return false;
    }
    const DDimLite& scores = r.Scores->dims();
    const DDimLite& deltas = r.BboxDeltas->dims();
    const DDimLite& anchors = r.Anchors->dims();
    if (scores.size() < 2 || deltas.size() < 2 || anchors.size() < 3) return false;
    const int64_t per_position = scores[1];
    if (deltas[1] != 4 * per_position || anchors[2] != per_position) return false;
    return anchors == r.Variances->dims();
  }

  bool InferShapeImpl() const override {
    record_.RpnRois->Resize(std::vector<int64_t>{-1, 4});
    record_.RpnRoiProbs->Resize(std::vector<int64_t>{-1, 1});
    return true;
  }

  std::string DebugString() const override { return op_type(); }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<Record>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.Scores = FirstInput(desc, scope, "Scores");
    r.BboxDeltas = FirstInput(desc, scope, "BboxDeltas");
    r.*image_ = FirstInput(desc, scope, image_arg_);
    r.Anchors = FirstInput(desc, scope, "Anchors");
    r.Variances = FirstInput(desc, scope, "Variances");
    r.pre_nms_topN = desc.GetAttr<int32_t>("pre_nms_topN");
    r.post_nms_topN = desc.GetAttr<int32_t>("post_nms_topN");
    r.nms_thresh = desc.GetAttr<float>("nms_thresh");
    r.min_size = desc.GetAttr<float>("min_size");
    r.eta = desc.GetAttr<float>("eta");
    r.RpnRois = FirstOutput(desc, scope, "RpnRois");
    r.RpnRoiProbs = FirstOutput(desc, scope, "RpnRoiProbs");
    if (TensorLite* lod = OptionalStrictOutput(desc, scope, "RpnRoisLod")) r.RpnRoisLod = lod;
    if (TensorLite* num = OptionalStrictOutput(desc, scope, "RpnRoisNum")) r.RpnRoisNum = num;
    return true;
  }

 private:
  const char* image_arg_;
  TensorLite* Record::*image_;
  Record record_;
};

}  // namespace varsok::lite::operators
