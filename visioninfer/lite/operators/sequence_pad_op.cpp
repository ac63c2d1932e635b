// "sequence_pad": the sequences of X (LoD level 0) padded with PadValue to
// `padded_length` steps, or to the longest sequence for -1: Out [sequences,
// length, step...] and Length [sequences].
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequencePadOp : public OpLite {
 public:
  explicit SequencePadOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    return record_.X && record_.PadValue && record_.Out && record_.Length;
  }

  // Throws for an X of rank below 2, a PadValue that is neither one value nor
  // one step, sequences that do not cover X's rows, and a `padded_length`
  // below the longest sequence.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const DDimLite& x = r.X->dims();
    Check(x.size() >= 2);
    const std::vector<int64_t> step = x.Slice(1, static_cast<int>(x.size()));
    const std::vector<int64_t>& pad = r.PadValue->dims().data();
    Check(pad == std::vector<int64_t>{1} || pad == step);
    Check(!r.X->lod().empty());
    const std::vector<uint64_t>& level = r.X->lod()[0];
    Check(level.size() >= 2);
    Check(x[0] == static_cast<int64_t>(level.back()));
    const auto sequences = static_cast<int32_t>(level.size() - 1);
    int32_t longest = 0;
    for (int32_t i = 0; i < sequences; ++i) {
      longest = std::max(longest, static_cast<int32_t>(level[i + 1] - level[i]));
    }
    int32_t length = r.padded_length;
    if (length == -1) {
      length = longest;
    } else {
      Check(length >= longest);
    }
    std::vector<int64_t> out = {sequences, length};
    out.insert(out.end(), step.begin(), step.end());
    r.Out->Resize(out);
    r.Length->Resize(std::vector<int64_t>{sequences});
    return true;
  }

  std::string DebugString() const override { return "sequence_pad"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequencePadParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.PadValue = FirstReadOnlyInput(desc, scope, "PadValue");
    record_.Length = FirstOutput(desc, scope, "Length");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.padded_length = desc.GetAttr<int32_t>("padded_length");
    return true;
  }

 private:
  SequencePadParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_pad, SequencePadOp)

}  // namespace varsok::lite
