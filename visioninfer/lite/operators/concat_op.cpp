// "concat": the tensors of "X" joined along an axis ("AxisTensor" wins over
// the attribute "axis").
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite {
namespace operators {
namespace {

class ConcatOpLite : public OpLite {
 public:
  explicit ConcatOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return !record_.x.empty() && record_.output != nullptr; }
  bool InferShapeImpl() const override {
    if (record_.x.empty()) return false;
    const std::vector<int64_t>& first = record_.x.front()->dims().data();
    const auto rank = static_cast<int64_t>(first.size());
    // The axis must name a dimension of the first input.
    const int64_t axis = ResolveAxis(record_.axis_tensor, record_.axis, rank);
    // The sum is built in a copy, so the first input keeps its own dimensions while the others are
    // compared with it.
    std::vector<int64_t> result = first;
    for (size_t k = 1; k < record_.x.size(); ++k) {
      const std::vector<int64_t>& dims = record_.x[k]->dims().data();
      // Only the first input's dimensions are compared; an input with fewer
      // has none to compare.
      if (dims.size() < first.size()) return false;
      for (int64_t j = 0; j < rank; ++j) {
        if (j == axis) {
          // The extents along the axis add up: [2, 3, 4] and [2, 5, 4] joined on axis 1 give [2,
          // 8, 4]. A single input skips the loop and keeps its shape.
          result[j] += dims[j];
        } else if (dims[j] != result[j]) {
          // Off the axis the extents must be identical, with no broadcasting: 1 against 4 is
          // refused, and so is -1 against 4.
          return false;
        }
      }
    }
    // Two unknown extents of -1 add up to -2, which is brought back to the one marker -1.
    if (result[axis] < 0) result[axis] = -1;
    record_.output->Resize(result);
    // The LoD comes from the first input alone; when Out is that same tensor it already has it.
    if (record_.output != record_.x.front()) record_.output->set_lod(record_.x.front()->lod());
    return true;
  }
  std::string DebugString() const override { return "concat"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ConcatParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    // Points into this object, so it holds as long as the operator lives and sees later changes to
    // the record.
    param_ = &record_;
    // The loop below appends, so without this a second attach would join each input twice.
    record_.x.clear();
    for (const auto& name : desc.Input("X")) record_.x.push_back(GetMutableTensor(scope, name));
    record_.output = GetMutableTensor(scope, FirstName(desc.Output("Out")));
    record_.axis = desc.GetAttr<int32_t>("axis");
    if (InputPresent(desc, "AxisTensor")) {
      const std::string name = desc.Input("AxisTensor").front();
      // An input that is named but has no variable in the scope leaves axis_tensor unchanged
      // instead of failing, and the attribute can then decide.
      if (scope->FindVar(name) != nullptr) record_.axis_tensor = GetMutableTensor(scope, name);
    }
    return true;
  }

 private:
  ConcatParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar concat__registry("concat", [] {
  return std::make_shared<operators::ConcatOpLite>("concat");
});

int touch_op_concat() {
  OpKernelInfoCollector::Global().AddOp2path("concat", __FILE__);
  return 0;
}

}  // namespace varsok::lite
