// "pad3d": the depth, height and width of a rank-5 X padded, channel-first
// ("NCDHW") or channel-last ("NDHWC"). The paddings come from "paddings";
// with "Paddings" true the "Paddings" tensor is only checked to hold six
// values, which are not read, and nothing is padded.
#include <cstdio>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

class Pad3dOpLite : public OpLite {
 public:
  explicit Pad3dOpLite(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    Check(record_.x != nullptr && record_.x->dims().size() == 5);
    if (!record_.output) return false;
    const std::string& mode = record_.mode;
    Check(mode == "constant" || mode == "reflect" || mode == "replicate" || mode == "circular");
    Check(record_.paddings.size() == 6);
    Check(record_.data_format == "NCDHW" || record_.data_format == "NDHWC");
    return true;
  }

  // Out has X's first five dimensions, three of them padded; negative
  // paddings shrink them, and one shrunk below 0 fails where Out is
  // allocated. Fails when X, checked at the first run only, has since lost
  // one of its five dimensions.
  bool InferShapeImpl() const override {
    const std::vector<int64_t>& x = record_.x->dims().data();
    Check(x.size() >= 5);
    const auto& p = record_.paddings;
    std::vector<int64_t> out(x.begin(), x.begin() + 5);
    const size_t d = record_.data_format == "NDHWC" ? 1 : 2;
    out[d] += int64_t{p[4]} + p[5];
    out[d + 1] += int64_t{p[2]} + p[3];
    out[d + 2] += int64_t{p[0]} + p[1];
    record_.output->Resize(out);
    return true;
  }

  std::string DebugString() const override { return "pad3d"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<Pad2dParam>(record_); }

  // False, after saying so on standard output, for a "Paddings" tensor of
  // another shape than [6].
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.mode = desc.GetAttr<std::string>("mode");
    record_.pad_value = desc.GetAttr<float>("value");
    if (desc.HasAttr("Paddings") && desc.GetAttr<bool>("Paddings")) {
      const TensorLite* t = FirstInput(desc, scope, "Paddings");
      const DDimLite& dims = t->dims();
      if (dims.size() != 1) {
        std::printf("Paddings size must be one: %d \n", static_cast<int>(dims.size()));
        std::fflush(stdout);
        return false;
      }
      if (dims[0] != 6) {
        std::printf("Paddings->dims()[0] must be six: %d \n", static_cast<int>(dims[0]));
        std::fflush(stdout);
        return false;
      }
      record_.paddings.assign(6, 0);
    } else {
      record_.paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
    }
    record_.data_format = desc.GetAttr<std::string>("data_format");
    return true;
  }

 private:
  Pad2dParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(pad3d, Pad3dOpLite)

}  // namespace varsok::lite
