// "im2sequence": the patches of X [N, C, H, W], one output row per patch
// position: Out [N out_h out_w, kernel_h C kernel_w].
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

uint64_t Wrapped(int64_t a, int64_t b) {
  return static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
}

class Im2SequenceOp : public OpLite {
 public:
  explicit Im2SequenceOp(const std::string& type) : OpLite(type) {}

  // Every shape is taken as it comes: the inference says what it cannot use.
  bool CheckShape() const override { return true; }

  // False where X lacks four dimensions, the patch two sizes, the strides two
  // entries or the paddings four, or where a stride of 0 would divide.
  bool InferShapeImpl() const override {
    const auto& r = record_;
    if (r.X->dims().size() < 4 || r.kernels.size() < 2 || r.strides.size() < 2 ||
        r.paddings.size() < 4 || r.strides[0] == 0 || r.strides[1] == 0) {
      return false;
    }
    const DDimLite& x = r.X->dims();
    const auto n = static_cast<int32_t>(x[0]);
    const auto c = static_cast<int32_t>(x[1]);
    const auto h = static_cast<int32_t>(x[2]);
    const auto w = static_cast<int32_t>(x[3]);
    const auto& k = r.kernels;
    const auto& p = r.paddings;
    const auto& s = r.strides;
    const auto out_h = static_cast<int32_t>((int64_t{h} + p[0] + p[2] - k[0]) / s[0] + 1);
    const auto out_w = static_cast<int32_t>((int64_t{w} + p[1] + p[3] - k[1]) / s[1] + 1);
    // Both sizes are the kernel's 32-bit and 64-bit products, wrapping as they do.
    const auto rows = static_cast<int32_t>(Wrapped(Wrapped(n, out_h), out_w));
    const auto width = static_cast<int64_t>(Wrapped(Wrapped(k[0], c), k[1]));
    r.Out->Resize(std::vector<int64_t>{rows, width});
    return true;
  }

  std::string DebugString() const override { return "im2suquence"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<Im2SequenceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    auto& r = record_;
    r.X = FirstInput(desc, scope, "X");
    if (!desc.Input("Y").empty()) r.Y = FirstInput(desc, scope, "Y");
    r.Out = FirstOutput(desc, scope, "Out");
    Check(r.Out != nullptr);
    r.strides = desc.GetAttr<std::vector<int32_t>>("strides");
    r.paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
    r.kernels = desc.GetAttr<std::vector<int32_t>>("kernels");
    r.out_stride = desc.GetAttr<std::vector<int32_t>>("out_stride");
    return true;
  }

 private:
  Im2SequenceParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(im2sequence, Im2SequenceOp)

}  // namespace varsok::lite
