// "attention_padding_mask" and "search_attention_padding_mask": X, an
// attention batch over the sequences of Y, with the columns of Y's padding
// (trailing `pad_id` entries) set to `mask`. Out takes X's shape and LoD;
// pad_begin holds one entry per sequence of Y.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class AttentionPaddingMaskOp : public OpLite {
 public:
  explicit AttentionPaddingMaskOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    return record_.X && record_.Y && record_.Out && record_.pad_begin;
  }

  // Throws unless X's first sequence is as long as X is wide and X holds a
  // whole number of rows per sequence of Y. X and Y need sequences, Y one at
  // least.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    Check(!r.X->lod().empty() && r.X->lod()[0].size() >= 2 && r.X->dims().size() >= 2);
    Check(!r.Y->lod().empty() && r.Y->lod()[0].size() >= 2);
    const auto& x = r.X->lod()[0];
    Check(static_cast<int64_t>(x[1]) == r.X->dims()[1]);
    const uint64_t a = x.size() - 1;
    const uint64_t b = r.Y->lod()[0].size() - 1;
    Check(a % b == 0);
    // A copy: a model may name X as pad_begin, which is resized first.
    const DDimLite dims = r.X->dims();
    r.pad_begin->Resize(std::vector<int64_t>{static_cast<int64_t>(b)});
    if (r.Out != r.X) {
      r.Out->Resize(dims);
      r.Out->set_lod(r.X->lod());
    }
    return true;
  }

  std::string DebugString() const override { return "attention_padding_mask"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<AttentionPaddingMaskParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Y = LenientReadOnlyInput(desc, scope, "Y");
    record_.Out = LenientOutput(desc, scope, "Out");
    record_.pad_begin = LenientOutput(desc, scope, "pad_begin");
    record_.pad_id = desc.GetAttr<int32_t>("pad_id");
    record_.mask = desc.GetAttr<float>("mask");
    return true;
  }

 private:
  AttentionPaddingMaskParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(attention_padding_mask, AttentionPaddingMaskOp)
VISIONINFER_REGISTER_OP(search_attention_padding_mask, AttentionPaddingMaskOp)

}  // namespace varsok::lite
