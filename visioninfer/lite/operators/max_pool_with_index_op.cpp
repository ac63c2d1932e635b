// "max_pool2d_with_index": max pooling of X [N, C, spatial...] with the
// positions of the maxima in Mask; Out [N, C, pooled...], or [N, C, ksize...]
// when adaptive. Two paddings [a, b] stand for [a, a, b, b].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class MaxPoolWithIndexOpLite : public OpLite {
 public:
  explicit MaxPoolWithIndexOpLite(const std::string& type) : OpLite(type) {}

  // Each stride must be positive: the pooled size divides by it.
  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.x || !r.output) return false;
    const size_t rank = r.x->dims().size();
    if (rank != 4 && rank != 5) return false;
    if (rank - r.ksize.size() != 2 || r.ksize.size() != r.strides.size()) return false;
    return r.paddings && r.paddings->size() == 4;
  }

  // False, changing nothing, where the four paddings hold no pair for a
  // pooled dimension (the third one of a rank-5 X) that is not adaptive, or
  // where X, checked at the first run only, has since lost an extent read
  // here; a stride of 0 fails.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    const DDimLite& x = r.x->dims();
    if (x.size() < 2) return false;
    if (!r.adaptive && (r.paddings->size() < 2 * r.ksize.size() || x.size() < 2 + r.ksize.size() ||
                        r.strides.size() < r.ksize.size())) {
      return false;
    }
    std::vector<int64_t> out = {x[0], x[1]};
    for (size_t i = 0; i < r.ksize.size(); ++i) {
      if (r.adaptive) {
        out.push_back(r.ksize[i]);
        continue;
      }
      Check(r.strides[i] != 0);
      const int64_t extent = static_cast<int32_t>(x[static_cast<int>(i) + 2]);
      const int64_t lead = (*r.paddings)[2 * i];
      out.push_back(static_cast<int32_t>((extent - r.ksize[i] + 2 * lead) / r.strides[i] + 1));
    }
    r.output->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "max_pool2d_with_index"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<PoolParam>(record_); }

  // Mask's variable must exist, though Mask is the kernel's alone.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    Variable* x = FirstVariable(scope, desc.Input("X"));
    Variable* out = FirstVariable(scope, desc.Output("Out"));
    FirstVariable(scope, desc.Output("Mask"));
    r.x = x->GetMutable<TensorLite>();
    r.output = out->GetMutable<TensorLite>();
    r.ksize = desc.GetAttr<std::vector<int32_t>>("ksize");
    r.global_pooling = desc.GetAttr<bool>("global_pooling");
    r.strides = desc.GetAttr<std::vector<int32_t>>("strides");
    auto paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
    if (desc.HasAttr("adaptive")) r.adaptive = desc.GetAttr<bool>("adaptive");
    if (paddings.size() == 2) {
      paddings = {paddings[0], paddings[0], paddings[1], paddings[1]};
    }
    Check(paddings.size() == 4);
    r.paddings = std::make_shared<std::vector<int32_t>>(std::move(paddings));
    return true;
  }

 private:
  PoolParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(max_pool2d_with_index, MaxPoolWithIndexOpLite)

}  // namespace varsok::lite
