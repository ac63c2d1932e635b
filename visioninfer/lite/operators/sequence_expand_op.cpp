// "sequence_expand": X's rows (or sequences, when X has one LoD level)
// repeated as often as the sequences of Y's level `ref_level` are long; Out
// keeps X's LoD.
#include <optional>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class SequenceExpandOp : public OpLite {
 public:
  explicit SequenceExpandOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Y || !r.Out) return false;
    const LoD& x = r.X->lod();
    const LoD& y = r.Y->lod();
    if (x.size() >= 2 || y.empty()) return false;
    const auto level = ReferenceLevel();
    if (!level) return false;
    return x.size() != 1 || x[0].size() == y[*level].size();
  }

  // Refuses an X without dimensions, a reference level Y no longer has, and
  // an X whose sequences no longer match the reference level's.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const auto level = ReferenceLevel();
    if (!level || r.X->dims().empty()) return false;
    const std::vector<uint64_t>& y = r.Y->lod()[*level];
    const LoD& x_lod = r.X->lod();
    if (x_lod.size() == 1 && x_lod[0].size() < y.size()) return false;
    std::vector<int64_t> dims = r.X->dims().data();
    if (y.size() >= 2) {
      int64_t rows = 0;
      for (size_t i = 1; i < y.size(); ++i) {
        const auto repeat = static_cast<int64_t>(y[i] - y[i - 1]);
        rows += x_lod.size() == 1 ? repeat * static_cast<int64_t>(x_lod[0][i] - x_lod[0][i - 1])
                                  : repeat;
      }
      dims[0] = rows;
    }
    r.Out->Resize(dims);
    r.Out->set_lod(x_lod);
    return true;
  }

  std::string DebugString() const override { return "sequence_expand"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SequenceExpandParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Y = FirstReadOnlyInput(desc, scope, "Y");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.ref_level = desc.GetAttr<int32_t>("ref_level");
    return true;
  }

 private:
  // `ref_level`, -1 standing for Y's last level; nullopt when Y has no such level.
  std::optional<size_t> ReferenceLevel() const {
    const auto levels = static_cast<int64_t>(record_.Y->lod().size());
    const int64_t level = record_.ref_level == -1 ? levels - 1 : record_.ref_level;
    if (level < 0 || level >= levels) return std::nullopt;
    return static_cast<size_t>(level);
  }

  SequenceExpandParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(sequence_expand, SequenceExpandOp)

}  // namespace varsok::lite
