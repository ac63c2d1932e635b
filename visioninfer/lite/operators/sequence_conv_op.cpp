// "sequence_conv": a convolution along the rows of each sequence of X [rows,
// width], over `contextLength` rows from `contextStart` on; Filter is
// [contextLength width, out] and Out [rows, out] keeps X's sequences.
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceConvOp : public OpLite {
 public:
  explicit SequenceConvOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Filter || !r.Out) return false;
    // Widened: a model's contextLength of -2^31 has no 32-bit negation.
    if (r.contextStart > 0 || !(int64_t{r.contextStart} > -int64_t{r.contextLength}) ||
        r.contextStride != 1) {
      return false;
    }
    const DDimLite& x = r.X->dims();
    const DDimLite& filter = r.Filter->dims();
    if (x.size() != 2 || filter.size() != 2 || r.X->lod().size() != 1) return false;
    if (filter[0] != int64_t{r.contextLength} * x[1]) return false;
    return x[0] >= static_cast<int64_t>(r.X->lod()[0].size()) - 1;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X->dims().empty() || r.Filter->dims().size() < 2) return false;
    r.Out->Resize(std::vector<int64_t>{r.X->dims()[0], r.Filter->dims()[1]});
    if (r.Out != r.X) r.Out->set_lod(r.X->lod());
    return true;
  }

  std::string DebugString() const override { return "sequence_conv"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequenceConvParam>(record_); }

  // False, which fails the build, for padding data or trainable padding:
  // neither is supported.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.X = FirstReadOnlyInput(desc, scope, "X");
    r.Filter = FirstReadOnlyInput(desc, scope, "Filter");
    r.Out = FirstOutput(desc, scope, "Out");
    r.contextStart = desc.GetAttr<int32_t>("contextStart");
    r.contextStride = desc.GetAttr<int32_t>("contextStride");
    r.contextLength = desc.GetAttr<int32_t>("contextLength");
    const auto args = desc.InputArgumentNames();
    if (std::find(args.begin(), args.end(), "PaddingData") != args.end() &&
        !desc.Input("PaddingData").empty()) {
      return false;
    }
    if (desc.HasAttr("paddingTrainable") && desc.GetAttr<bool>("paddingTrainable")) return false;
    Check(r.X && r.Filter && r.Out);
    return true;
  }

 private:
  SequenceConvParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_conv, SequenceConvOp)

}  // namespace varsok::lite
