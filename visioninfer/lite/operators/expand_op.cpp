#include "visioninfer/lite/operators/expand_op.h"

#include <limits>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite {
namespace operators {

std::vector<int32_t> ExpandTimes(const ExpandParam& param) {
  std::vector<int32_t> times;
  if (param.times_tensor != nullptr) {
    times = Int32Values(*param.times_tensor);
  } else if (!param.times_tensor_list.empty()) {
    times = FirstInt32Values(param.times_tensor_list);
  } else {
    times = param.expand_times;
  }
  for (int32_t t : times) Check(t >= 0);
  return times;
}

std::vector<int64_t> ExpandedDims(const std::vector<int64_t>& dims,
                                  const std::vector<int32_t>& times) {
  Check(dims.size() == times.size());
  std::vector<int64_t> out(dims.size());
  for (size_t i = 0; i < dims.size(); ++i) {
    Check(dims[i] >= 0 &&
          (times[i] == 0 || dims[i] <= std::numeric_limits<int64_t>::max() / times[i]));
    out[i] = dims[i] * times[i];
  }
  return out;
}

std::vector<int32_t> ExpandAsTimes(const std::vector<int64_t>& x_dims,
                                   const std::vector<int64_t>& target_dims) {
  Check(x_dims.size() == target_dims.size());
  std::vector<int32_t> times(x_dims.size());
  for (size_t i = 0; i < x_dims.size(); ++i) {
    // A zero dimension cannot divide, and a remainder would lay the output out
    // for a smaller shape than it has.
    Check(x_dims[i] > 0 && target_dims[i] >= 0 && target_dims[i] % x_dims[i] == 0);
    const int64_t t = target_dims[i] / x_dims[i];
    Check(t <= std::numeric_limits<int32_t>::max());
    times[i] = static_cast<int32_t>(t);
  }
  return times;
}

namespace {

class ExpandOpLite : public OpLite {
 public:
  explicit ExpandOpLite(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const size_t rank = record_.x->dims().size();
    Check(rank <= kMaxExpandRank);
    size_t count = record_.expand_times.size();
    if (record_.times_tensor != nullptr) {
      count = static_cast<size_t>(record_.times_tensor->numel());
    } else if (!record_.times_tensor_list.empty()) {
      count = record_.times_tensor_list.size();
    }
    Check(count == rank);
    return true;
  }
  // Shaped by the counts the kernel will use, so that it never writes past Out.
  bool InferShapeImpl() const override {
    record_.output->Resize(ExpandedDims(record_.x->dims().data(), ExpandTimes(record_)));
    return true;
  }
  std::string DebugString() const override { return "expand"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ExpandParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = GetVar<TensorLite>(scope, FirstName(desc.Input("X")));
    record_.output = GetMutableVar<TensorLite>(scope, FirstName(desc.Output("Out")));
    if (InputPresent(desc, "ExpandTimes")) {
      record_.times_tensor = GetMutableVar<TensorLite>(scope, desc.Input("ExpandTimes").front());
    }
    record_.times_tensor_list.clear();
    if (InputPresent(desc, "expand_times_tensor")) {
      for (const auto& name : desc.Input("expand_times_tensor")) {
        record_.times_tensor_list.push_back(GetMutableVar<TensorLite>(scope, name));
      }
    }
    record_.expand_times = desc.GetAttr<std::vector<int32_t>>("expand_times");
    return true;
  }

 private:
  ExpandParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar expand__registry("expand", [] {
  return std::make_shared<operators::ExpandOpLite>("expand");
});

int touch_op_expand() {
  OpKernelInfoCollector::Global().AddOp2path("expand", __FILE__);
  return 0;
}

}  // namespace varsok::lite
