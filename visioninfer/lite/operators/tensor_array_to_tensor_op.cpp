// "tensor_array_to_tensor": the array's tensors stacked along a new axis or
// concatenated along an existing one; OutIndex holds one entry per tensor.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class TensorArrayToTensorOpLite : public OpLite {
 public:
  explicit TensorArrayToTensorOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return record_.X && !record_.X->empty() && record_.Out; }

  // An axis outside the elements' rank is refused; elements that disagree
  // off the concatenation axis, or lack one of the first element's
  // dimensions, answer false and leave both outputs alone.
  bool InferShapeImpl() const override {
    Check(CheckShape() && record_.OutIndex != nullptr);
    const TensorArray& array = *record_.X;
    const auto n = static_cast<int64_t>(array.size());
    std::vector<int64_t> dims = array.front().dims().data();
    const auto rank = static_cast<int64_t>(dims.size());
    if (record_.use_stack) {
      const int64_t p = record_.axis >= 0 ? record_.axis : record_.axis + rank + 1;
      Check(p >= 0 && p <= rank);
      dims.insert(dims.begin() + p, n);
      record_.Out->Resize(dims);
    } else {
      const int64_t axis = record_.axis;
      Check(axis >= 0 && axis < rank);
      for (size_t i = 1; i < array.size(); ++i) {
        const auto& other = array[i].dims();
        // Only the first tensor's dimensions are compared; one with fewer
        // has none to compare.
        if (static_cast<int64_t>(other.size()) < rank) return false;
        for (int64_t j = 0; j < rank; ++j) {
          if (j == axis) {
            dims[axis] += other[j];
          } else if (other[j] != dims[j]) {
            return false;
          }
        }
      }
      if (dims[axis] < 0) dims[axis] = -1;
      record_.Out->Resize(dims);
      record_.Out->set_lod(array.front().lod());
    }
    std::vector<int64_t> index = record_.OutIndex->dims().data();
    if (index.empty()) index.push_back(n);
    index[0] = n;
    record_.OutIndex->Resize(index);
    return true;
  }

  std::string DebugString() const override { return "tensorArrayToTensor"; }
  void AttachKernel(KernelBase* kernel) override {
    kernel->SetParam<TensorArrayToTensorParam>(record_);
  }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    const auto out = desc.Output("Out");
    const auto index = desc.Output("OutIndex");
    const auto x = desc.Input("X");
    record_.X = FirstVariable(scope, x)->GetMutable<TensorArray>();
    record_.Out = FirstVariable(scope, out)->GetMutable<TensorLite>();
    record_.OutIndex = FirstVariable(scope, index)->GetMutable<TensorLite>();
    record_.axis = desc.GetAttr<int32_t>("axis");
    record_.use_stack = desc.GetAttr<bool>("use_stack");
    return true;
  }

 private:
  TensorArrayToTensorParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(tensor_array_to_tensor, TensorArrayToTensorOpLite)

}  // namespace varsok::lite
