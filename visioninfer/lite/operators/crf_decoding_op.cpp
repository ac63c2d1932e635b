// "crf_decoding": the best label path of a linear-chain CRF. Emission is
// [steps, tags], or [sequences, steps, tags] with Length; Transition is
// [tags + 2, tags]. ViterbiPath has one entry per step and keeps
// Emission's sequences.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class CrfDecodingOpLite : public OpLite {
 public:
  explicit CrfDecodingOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.Emission || !r.Transition || !r.ViterbiPath) return false;
    const DDimLite& e = r.Emission->dims();
    // Whether Length is bound selects the layout, here and in shape inference.
    const bool padded = r.Length != nullptr;
    // A first extent of exactly 0 is refused, while a negative one passes as not yet known.
    if (e.size() != (padded ? 3u : 2u) || e[0] == 0) return false;
    const DDimLite& t = r.Transition->dims();
    // Transition has two rows more than it has tags: [7, 5] serves 5 tags.
    if (t.size() != 2 || t[0] - 2 != t[1]) return false;
    const int64_t tags = e[static_cast<int>(e.size()) - 1];
    // Compared when both are positive, so an extent that is still open does not reject the model.
    if (tags > 0 && t[1] > 0 && tags != t[1]) return false;
    if (r.Label != nullptr) {
      const DDimLite& l = r.Label->dims();
      const size_t rank = padded ? 2 : 1;
      // Label has one entry per step, with or without a trailing 1: [n] or [n, 1], and with Length
      // [s, n] or [s, n, 1].
      if (!(l.size() == rank || (l.size() == rank + 1 && l[static_cast<int>(rank)] == 1))) {
        return false;
      }
      if (e[0] > 0 && l[0] > 0 && e[0] != l[0]) return false;
    }
    return true;
  }

  bool InferShapeImpl() const override {
    const auto& r = record_;
    const DDimLite& e = r.Emission->dims();
    // Tests just the extents read below, which is less than CheckShape asks for.
    if (e.size() < (r.Length != nullptr ? 2u : 1u)) return false;
    // Emission [12, 5] gives [12, 1]; with Length, [4, 12, 5] gives [4, 12]. The tags dimension
    // drops out because each step yields one label.
    r.ViterbiPath->Resize(std::vector<int64_t>{e[0], r.Length != nullptr ? e[1] : 1});
    if (r.ViterbiPath != r.Emission) r.ViterbiPath->set_lod(r.Emission->lod());
    return true;
  }

  std::string DebugString() const override { return "crf_decoding"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<CrfDecodingParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.Emission = FirstInput(desc, scope, "Emission");
    r.Transition = FirstInput(desc, scope, "Transition");
    // Label and Length are stored when found; otherwise the record's pointer is left as it was,
    // and null is what the other methods read as absent.
    if (const TensorLite* label = OptionalStrictInput(desc, scope, "Label")) r.Label = label;
    if (const TensorLite* length = OptionalStrictInput(desc, scope, "Length")) r.Length = length;
    r.ViterbiPath = FirstOutput(desc, scope, "ViterbiPath");
    return true;
  }

 private:
  CrfDecodingParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(crf_decoding, CrfDecodingOpLite)

}  // namespace varsok::lite
