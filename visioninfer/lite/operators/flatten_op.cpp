// "flatten" and "flatten2" fold X into [product before `axis`, product from
// `axis` on]; "flatten2" also gives XShape X's dimensions behind a leading 0.
// "flatten_contiguous_range" folds the dimensions from `start_axis` to
// `stop_axis` into one.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class FlattenOp : public OpLite {
 public:
  explicit FlattenOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.x && record_.output; }

  bool InferShapeImpl() const override {
    const DDimLite& d = record_.x->dims();
    const int rank = static_cast<int>(d.size());
    if (record_.output != record_.x) record_.output->set_lod(record_.x->lod());
    const int64_t outer = d.count(0, axis);
    const int64_t inner = axis >= rank ? 1 : d.count(axis, rank);
    record_.output->Resize(std::vector<int64_t>{outer, inner});
    return true;
  }

  std::string DebugString() const override { return "flatten"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReshapeParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstReadOnlyInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    axis = desc.GetAttr<int32_t>("axis");
    record_.inplace = false;
    Check(record_.x && record_.output && axis >= 0);
    return true;
  }

 protected:
  ReshapeParam record_;
  // The fold point is the op's own; the kernel's record carries no axis.
  int32_t axis{1};
};

class Flatten2Op : public FlattenOp {
 public:
  using FlattenOp::FlattenOp;

  bool CheckShape() const override { return record_.xshape != nullptr; }

  bool InferShapeImpl() const override {
    // X's shape before Out's: a model may name X as Out.
    const std::vector<int64_t> xshape = XShapeDims(*record_.x);
    FlattenOp::InferShapeImpl();
    record_.xshape->Resize(xshape);
    return true;
  }

  std::string DebugString() const override { return "flatten2"; }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    FlattenOp::AttachImpl(desc, scope);
    record_.xshape = FirstOutput(desc, scope, "XShape");
    return true;
  }
};

class FlattenContiguousRangeOp : public OpLite {
 public:
  explicit FlattenContiguousRangeOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override { return record_.X && record_.Out && record_.XShape; }

  // False, changing nothing, when the range is reversed or either end lies
  // outside X's dimensions.
  bool InferShapeImpl() const override {
    // A copy: a model may name X as Out, which is resized before XShape.
    const DDimLite d = record_.X->dims();
    const int64_t r = static_cast<int64_t>(d.size());
    const int64_t start = record_.start_axis < 0 ? record_.start_axis + r : record_.start_axis;
    const int64_t stop = record_.stop_axis < 0 ? record_.stop_axis + r : record_.stop_axis;
    if (start > stop || start < 0 || stop >= r) return false;
    std::vector<int64_t> out(d.data().begin(), d.data().begin() + start);
    out.push_back(d.count(static_cast<int>(start), static_cast<int>(stop + 1)));
    out.insert(out.end(), d.data().begin() + stop + 1, d.data().end());
    record_.Out->Resize(out);
    if (out.front() == d[0] && record_.Out != record_.X) record_.Out->set_lod(record_.X->lod());
    record_.XShape->Resize(XShapeDims(d));
    if (record_.XShape != record_.X) record_.XShape->set_lod(record_.X->lod());
    return true;
  }

  std::string DebugString() const override { return "flatten contiguous range"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<FlattenContiguousRangeParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.XShape = FirstOutput(desc, scope, "XShape");
    record_.start_axis = desc.GetAttr<int32_t>("start_axis");
    record_.stop_axis = desc.GetAttr<int32_t>("stop_axis");
    return true;
  }

 private:
  FlattenContiguousRangeParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(flatten, FlattenOp)
VISIONINFER_REGISTER_OP(flatten2, Flatten2Op)
VISIONINFER_REGISTER_OP(flatten_contiguous_range, FlattenContiguousRangeOp)

}  // namespace varsok::lite
