// "split": X cut along an axis into the tensors of "Out", by "num" equal parts
// or by sections ("SectionsTensorList" with "sections", else "sections").
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite {
namespace operators {
namespace {

class SplitOp : public OpLite {
 public:
  explicit SplitOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (record_.x == nullptr || record_.output.size() < 2) return false;
    const auto rank = static_cast<int32_t>(record_.x->dims().size());
    return record_.axis >= -rank && record_.axis < rank;
  }
  bool InferShapeImpl() const override {
    const std::vector<int64_t>& dims = record_.x->dims().data();
    const auto rank = static_cast<int64_t>(dims.size());
    const int64_t axis = ResolveAxis(record_.axis_tensor, record_.axis, rank);
    std::vector<std::vector<int64_t>> outs;
    const auto with_axis = [&](int64_t extent) {
      std::vector<int64_t> d = dims;
      d[axis] = extent;
      outs.push_back(d);
    };
    if (!record_.sections.empty() && !record_.sections_tensor_list.empty()) {
      // One output per section: more sections than outputs has nowhere to go.
      Check(record_.sections_tensor_list.size() <= record_.output.size());
      for (const auto& t : record_.sections_tensor_list) {
        const auto values = Int32Values(t);
        Check(!values.empty());
        with_axis(values.front());
      }
    } else if (record_.num > 0) {
      for (size_t k = 0; k < record_.output.size(); ++k) {
        with_axis(static_cast<int32_t>(dims[axis] / record_.num));
      }
    } else if (!record_.output.empty() && !record_.sections.empty()) {
      Check(record_.sections.size() >= record_.output.size());
      for (size_t k = 0; k < record_.output.size(); ++k) with_axis(record_.sections[k]);
    }
    for (size_t k = 0; k < outs.size(); ++k) record_.output[k]->Resize(outs[k]);
    return true;
  }
  std::string DebugString() const override { return "split"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SplitParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.axis = desc.GetAttr<int32_t>("axis");
    record_.num = desc.GetAttr<int32_t>("num");
    record_.sections = desc.GetAttr<std::vector<int32_t>>("sections");
    record_.x = GetMutableTensor(scope, FirstName(desc.Input("X")));
    record_.output.clear();
    for (const auto& name : desc.Output("Out")) {
      record_.output.push_back(GetMutableTensor(scope, name));
    }
    if (InputPresent(desc, "AxisTensor")) {
      record_.axis_tensor = GetMutableTensor(scope, desc.Input("AxisTensor").front());
    }
    if (InputPresent(desc, "SectionsTensorList")) {
      record_.sections_tensor_list = *GetMutableVar<std::vector<TensorLite>>(
          scope, desc.Input("SectionsTensorList").front());
    }
    return true;
  }

 private:
  SplitParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar split__registry("split", [] {
  return std::make_shared<operators::SplitOp>("split");
});

int touch_op_split() {
  OpKernelInfoCollector::Global().AddOp2path("split", __FILE__);
  return 0;
}

}  // namespace varsok::lite
