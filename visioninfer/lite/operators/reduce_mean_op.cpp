// "reduce_mean": X averaged over the axes of "dim", dropped or kept as 1.
#include <algorithm>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class ReduceMeanOp : public OpLite {
 public:
  explicit ReduceMeanOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override {
    if (!record_.x || !record_.output) return false;
    const auto rank = static_cast<int32_t>(record_.x->dims().size());
    for (int32_t d : record_.dim) {
      const int32_t a = d < 0 ? d + rank : d;
      if (a < 0 || a >= rank) return false;
    }
    return true;
  }
  bool InferShapeImpl() const override {
    const std::vector<int64_t>& dims = record_.x->dims().data();
    const auto rank = static_cast<int32_t>(dims.size());
    std::vector<int32_t> axes = record_.dim;
    // An empty list reduces every axis, as "reduce_all" does.
    if (axes.empty()) {
      record_.output->Resize(record_.keep_dim ? std::vector<int64_t>(dims.size(), 1)
                                              : std::vector<int64_t>{1});
      return true;
    }
    for (auto& a : axes) {
      if (a < 0) a += rank;
    }
    std::stable_sort(axes.begin(), axes.end());
    std::vector<int64_t> out;
    for (int32_t i = 0; i < rank; ++i) {
      const bool listed = std::binary_search(axes.begin(), axes.end(), i);
      if (!listed) {
        out.push_back(dims[i]);
      } else if (record_.keep_dim) {
        out.push_back(1);
      }
    }
    record_.output->Resize(out);
    if (axes.front() != 0 && record_.output != record_.x) {
      record_.output->set_lod(record_.x->lod());
    }
    return true;
  }
  std::string DebugString() const override { return "reduce_mean"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = GetVar<TensorLite>(scope, desc.Input("X").at(0));
    record_.output = GetMutableVar<TensorLite>(scope, desc.Output("Out").at(0));
    record_.dim = desc.GetAttr<std::vector<int32_t>>("dim");
    record_.keep_dim = desc.HasAttr("keep_dim") ? desc.GetAttr<bool>("keep_dim") : false;
    return true;
  }

 private:
  ReduceParam record_;
};

}  // namespace
}  // namespace operators

static OpLiteRegistrar reduce_mean__registry("reduce_mean", [] {
  return std::make_shared<operators::ReduceMeanOp>("reduce_mean");
});

int touch_op_reduce_mean() {
  OpKernelInfoCollector::Global().AddOp2path("reduce_mean", __FILE__);
  return 0;
}

}  // namespace varsok::lite
