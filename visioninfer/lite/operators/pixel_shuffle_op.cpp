// "pixel_shuffle": X [N, C, H, W] rearranged into [N, C / f², H f, W f] for
// the factor f = `upscale_factor`.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class PixelShuffleOpLite : public OpLite {
 public:
  explicit PixelShuffleOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    const auto& r = record_;
    if (!r.X || !r.Out || Square() == 0 || r.X->dims().size() != 4) return false;
    return r.X->dims()[1] % Square() == 0;
  }

  // False when X, checked at the first run only, has since lost one of its
  // four dimensions; its channels are the kernels' to divide.
  bool InferShapeImpl() const override {
    const DDimLite& x = record_.X->dims();
    if (x.size() < 4 || Square() == 0) return false;
    const int64_t f = record_.upscale_factor;
    record_.Out->Resize(std::vector<int64_t>{x[0], x[1] / Square(), x[2] * f, x[3] * f});
    return true;
  }

  std::string DebugString() const override { return "pixel_shuffle"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<PixelShuffleParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.X = FirstInput(desc, scope, "X");
    record_.Out = FirstOutput(desc, scope, "Out");
    if (desc.HasAttr("upscale_factor")) {
      record_.upscale_factor = desc.GetAttr<int32_t>("upscale_factor");
    }
    return true;
  }

 private:
  // f² as the kernels' 32-bit product: 0 for a factor of 0, or one whose
  // square wraps to 0, which divides nothing.
  int64_t Square() const {
    const auto f = static_cast<uint32_t>(record_.upscale_factor);
    return static_cast<int32_t>(f * f);
  }

  PixelShuffleParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(pixel_shuffle, PixelShuffleOpLite)

}  // namespace varsok::lite
