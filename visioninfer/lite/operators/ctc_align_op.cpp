// "ctc_align": the labels of each sequence with blanks removed and, with
// `merge_repeated`, repeats merged. Sequences come from Input's LoD, or from
// InputLength for a padded Input; Output starts with Input's shape.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class CtcAlignOpLite : public OpLite {
 public:
  explicit CtcAlignOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    return r.Input && r.Output && (r.InputLength || !r.Input->lod().empty());
  }

  // With both lengths, Input needs a first dimension to count sequences by.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const bool lengths = r.InputLength != nullptr && r.OutputLength != nullptr;
    if (lengths && r.Input->dims().empty()) return false;
    r.Output->Resize(r.Input->dims());
    if (lengths) r.OutputLength->Resize(std::vector<int64_t>{r.Input->dims()[0], 1});
    return true;
  }

  std::string DebugString() const override { return "ctc_align"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CtcAlignParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    // Each field is set as soon as its argument is bound, as the base's
    // binding does for the outputs.
    TensorLite* input = nullptr;
    AttachInput(desc, scope, "Input", false, &input);
    r.Input = input;
    TensorLite* input_length = nullptr;
    AttachInput(desc, scope, "InputLength", true, &input_length);
    if (input_length != nullptr) r.InputLength = input_length;
    AttachOutput(desc, scope, "Output", false, &r.Output);
    AttachOutput(desc, scope, "OutputLength", true, &r.OutputLength);
    r.blank = desc.GetAttr<int32_t>("blank");
    r.merge_repeated = desc.GetAttr<bool>("merge_repeated");
    r.padding_value = desc.GetAttr<int32_t>("padding_value");
    return true;
  }

 private:
  CtcAlignParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(ctc_align, CtcAlignOpLite)

}  // namespace varsok::lite
