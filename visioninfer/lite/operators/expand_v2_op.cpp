// "expand_v2": X broadcast to a target shape taken from the "Shape" tensor,
// else from the one-element "expand_shapes_tensor" list, else from "shape".
// The target may add leading dimensions and holds -1 to keep an input one.
// Target and repeat counts are worked out by the check, before the first
// run; every inference shapes Out from them, so later runs keep that shape
// and the kernel refuses inputs that no longer expand to it.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/integer_values.h"

namespace varsok::lite {
namespace operators {
namespace {

constexpr size_t kMaxExpandRank = 6;

class ExpandV2OpLite : public OpLite {
 public:
  explicit ExpandV2OpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    if (!record_.X || !record_.Out) return false;
    Plan();
    return true;
  }

  bool InferShapeImpl() const override {
    if (!record_.X || !record_.Out) return false;
    std::vector<int64_t> out(repeat_times_.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = aligned_in_dims_[i] * repeat_times_[i];
    record_.Out->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "expand_v2"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ExpandV2Param>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstReadOnlyInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    if (InputPresent(desc, "Shape")) record_.Shape = FirstInput(desc, scope, "Shape");
    record_.expand_shapes_tensor.clear();
    if (InputPresent(desc, "expand_shapes_tensor")) {
      record_.expand_shapes_tensor = EveryInput(desc, scope, "expand_shapes_tensor");
    }
    record_.shape = desc.GetAttr<std::vector<int32_t>>("shape");
    return true;
  }

 private:
  std::vector<int64_t> Target() const {
    if (record_.Shape != nullptr) return IntegerValues(*record_.Shape);
    if (!record_.expand_shapes_tensor.empty()) {
      std::vector<int64_t> target;
      for (const TensorLite* t : record_.expand_shapes_tensor) {
        const auto values = IntegerValues(*t);
        Check(!values.empty());
        target.push_back(values.front());
      }
      return target;
    }
    return {record_.shape.begin(), record_.shape.end()};
  }

  // Fills the aligned input dimensions and a repeat count per target entry;
  // throws for a target the input cannot be broadcast to.
  void Plan() const {
    const std::vector<int64_t> in = record_.X->dims().data();
    Check(!in.empty() && in.size() <= kMaxExpandRank);
    const std::vector<int64_t> target = Target();
    Check(target.size() >= in.size());
    const size_t lead = target.size() - in.size();
    aligned_in_dims_.assign(lead, 1);
    aligned_in_dims_.insert(aligned_in_dims_.end(), in.begin(), in.end());
    repeat_times_.assign(target.size(), 1);
    for (size_t i = 0; i < target.size(); ++i) {
      const int64_t t = target[i];
      Check(t != 0);
      if (i < lead) {
        Check(t > 0);
        repeat_times_[i] = t;
      } else if (t < 0) {
        Check(t == -1);
      } else if (aligned_in_dims_[i] == 1) {
        repeat_times_[i] = t;
      } else {
        Check(aligned_in_dims_[i] == t);
      }
    }
  }

  ExpandV2Param record_;
  mutable std::vector<int64_t> repeat_times_;
  mutable std::vector<int64_t> aligned_in_dims_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(expand_v2, ExpandV2OpLite)

}  // namespace varsok::lite
