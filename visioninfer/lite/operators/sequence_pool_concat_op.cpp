// "sequence_pool_concat": each input pooled to one row per sequence and the
// rows joined side by side. Out [sequences, summed widths] holds one-row
// sequences; the sequences are the first input's.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequencePoolConcatOp : public OpLite {
 public:
  explicit SequencePoolConcatOp(const std::string& type) : OpLite(type) {}

  // Throws without inputs.
  bool CheckShape() const override {
    Check(!record_.X.empty());
    return record_.Out != nullptr;
  }

  // Refuses a first input without a LoD level; a level without offsets gives
  // an Out of -1 rows.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X.empty() || r.X.front()->lod().empty()) return false;
    int32_t width = 0;
    for (const TensorLite* x : r.X) {
      width += static_cast<int32_t>(x->dims().count(1, static_cast<int>(x->dims().size())));
    }
    const auto offsets = static_cast<int32_t>(r.X.front()->lod()[0].size());
    std::vector<uint64_t> level(static_cast<size_t>(offsets));
    for (int32_t i = 0; i < offsets; ++i) level[static_cast<size_t>(i)] = static_cast<uint64_t>(i);
    r.Out->set_lod({level});
    r.Out->Resize(std::vector<int64_t>{offsets - 1, width});
    return true;
  }

  std::string DebugString() const override { return "sequence_pool_concat"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<SequencePoolConcatParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = EveryInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    Check(record_.Out != nullptr);
    record_.pooltype = desc.GetAttr<std::vector<std::string>>("pooltype");
    return true;
  }

 private:
  SequencePoolConcatParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_pool_concat, SequencePoolConcatOp)

}  // namespace varsok::lite
