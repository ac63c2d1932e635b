// "transpose" and "transpose2": Out's dimension i is X's dimension axis[i],
// for a permutation "axis" of X's axes. "transpose2" also gives the optional
// "XShape" X's dimensions behind a leading 0, and infers at every run.
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// Each axis of a rank-`rank` tensor named exactly once.
bool IsPermutation(const std::vector<int32_t>& axis, size_t rank) {
  std::vector<int> seen(rank, 0);
  for (int32_t a : axis) {
    if (a < 0 || static_cast<size_t>(a) >= rank || seen[static_cast<size_t>(a)]++ > 0) {
      return false;
    }
  }
  return true;
}

void AttachTranspose(const general::OpDesc& desc, Scope* scope, TransposeParam* record) {
  const std::string x = FirstName(desc.Input("X"));
  const std::string out = FirstName(desc.Output("Out"));
  Check(scope->FindVar(x) != nullptr && scope->FindVar(out) != nullptr);
  record->x = &scope->FindVar(x)->Get<TensorLite>();
  record->output = scope->FindVar(out)->GetMutable<TensorLite>();
  record->axis = desc.GetAttr<std::vector<int32_t>>("axis");
  if (desc.HasAttr("use_mkldnn")) record->use_mkldnn = desc.GetAttr<bool>("use_mkldnn");
  if (desc.HasAttr("data_format")) record->data_format = desc.GetAttr<std::string>("data_format");
}

// Every entry of "axis" names an axis of X, one per axis of Out: what the
// inference reads. Later runs are not checked again, so this is all that a
// later X must still offer.
bool AxesReadable(const TransposeParam& record) {
  const size_t rank = record.x->dims().size();
  return record.axis.size() <= rank &&
         std::all_of(record.axis.begin(), record.axis.end(),
                     [rank](int32_t a) { return a >= 0 && static_cast<size_t>(a) < rank; });
}

// Out's dimensions from a checked permutation.
void PermuteInto(const TransposeParam& record) {
  const DDimLite& x = record.x->dims();
  std::vector<int64_t> out = x.Vectorize();
  for (size_t i = 0; i < record.axis.size(); ++i) out[i] = x[record.axis[i]];
  record.output->Resize(out);
}

class TransposeOp : public OpLite {
 public:
  explicit TransposeOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const size_t rank = record_.x->dims().size();
    return record_.axis.size() == rank && IsPermutation(record_.axis, rank);
  }
  bool InferShapeImpl() const override {
    if (!AxesReadable(record_)) return false;
    PermuteInto(record_);
    return true;
  }
  std::string DebugString() const override { return "transpose"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<TransposeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    AttachTranspose(desc, scope, &record_);
    return true;
  }

 private:
  TransposeParam record_;
};

class Transpose2Op : public OpLite {
 public:
  explicit Transpose2Op(const std::string& type) : OpLite(type) {}
  // An "axis" of another length than X's rank throws.
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const size_t rank = record_.x->dims().size();
    Check(record_.axis.size() == rank);
    return IsPermutation(record_.axis, rank);
  }
  bool InferShapeImpl() const override {
    if (!AxesReadable(record_)) return false;
    // X's shape before Out's: a model may name X as Out.
    const std::vector<int64_t> xshape = XShapeDims(*record_.x);
    PermuteInto(record_);
    if (record_.xshape != nullptr) {
      record_.xshape->Resize(xshape);
      if (record_.xshape != record_.x) record_.xshape->set_lod(record_.x->lod());
    }
    return true;
  }
  std::string DebugString() const override { return "transpose2"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<TransposeParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachTranspose(desc, scope, &record_);
    if (desc.HasOutput("XShape")) record_.xshape = FirstOutput(desc, scope, "XShape");
    return true;
  }

 private:
  TransposeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(transpose, TransposeOp)
VISIONINFER_REGISTER_OP(transpose2, Transpose2Op)

}  // namespace varsok::lite
