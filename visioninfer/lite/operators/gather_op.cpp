// "gather": Out holds the slices of X that Index names. Without Axis the
// slices are rows and Index is [k] or [k, 1]; with it they lie along the axis
// that Axis's one value gives, and that dimension becomes Index's count.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// The value of a one-element 32- or 64-bit tensor, by its low 32 bits.
int32_t AxisValue(const TensorLite& axis) {
  if (axis.precision() == PrecisionType::kInt64) {
    const auto values = TensorValues<int64_t>(axis);
    Check(!values.empty());
    return static_cast<int32_t>(values.front());
  }
  Check(axis.precision() == PrecisionType::kInt32);
  const auto values = Int32Values(axis);
  Check(!values.empty());
  return values.front();
}

int64_t Narrowed(int64_t v) { return static_cast<int32_t>(v); }

class GatherOp : public OpLite {
 public:
  explicit GatherOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.X && record_.Index && record_.Out; }

  // A negative axis keeps none of X's leading dimensions, and -1 all of its
  // trailing ones; an axis past X's rank has no place for Index's count. X
  // without dimensions has no rows to pick.
  bool InferShapeImpl() const override {
    const std::vector<int64_t>& d = record_.X->dims().data();
    const int64_t rank = static_cast<int64_t>(d.size());
    std::vector<int64_t> out;
    if (record_.Axis != nullptr) {
      const int64_t axis = AxisValue(*record_.Axis);
      Check(axis <= rank);
      if (axis > 0) out.assign(d.begin(), d.begin() + axis);
      out.push_back(Narrowed(record_.Index->numel()));
      if (axis >= -1 && axis + 1 < rank) out.insert(out.end(), d.begin() + (axis + 1), d.end());
    } else {
      Check(!d.empty());
      const DDimLite& index = record_.Index->dims();
      Check(index.size() == 1 || (index.size() == 2 && index[1] == 1));
      out = d;
      out.front() = Narrowed(index[0]);
    }
    record_.Out->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "gather"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<GatherParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = LenientReadOnlyInput(desc, scope, "X");
    record_.Index = LenientReadOnlyInput(desc, scope, "Index");
    record_.Out = LenientOutput(desc, scope, "Out");
    if (InputPresent(desc, "Axis")) {
      record_.Axis = &FirstVariable(scope, desc.Input("Axis"))->Get<TensorLite>();
      Check(record_.Axis->numel() == 1);
    }
    Check(record_.X && record_.Index && record_.Out);
    return true;
  }

 private:
  GatherParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(gather, GatherOp)

}  // namespace varsok::lite
