// "pad2d": X [d0, d1, d2, d3] padded on dimensions 2 and 3 into Out [d0, d1,
// p0 + d2 + p1, p2 + d3 + p3], whatever "data_format" says. The paddings come
// from "paddings", or in the variable-paddings mode from the tensor of
// "Paddings". The mode ("constant", "reflect", "edge") and the value are
// the kernel's.
#include <cstdio>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// Either spelling of the switch, present and true, turns the mode on.
bool VariablePaddings(const general::OpDesc& desc) {
  for (const char* name : {"variable_paddings", "variable_padding"}) {
    if (desc.HasAttr(name) && desc.GetAttr<bool>(name)) return true;
  }
  return false;
}

class Pad2dOpLite : public OpLite {
 public:
  explicit Pad2dOpLite(const std::string& type) : OpLite(type) {}

  // False for an X of rank below 4 (dimensions 2 and 3 are padded) or an
  // unset Out; throws for an unknown mode or other than four paddings.
  bool CheckShape() const override {
    if (!record_.x || record_.x->dims().size() < 4) return false;
    if (!record_.output) return false;
    const std::string& mode = record_.mode;
    Check(mode == "constant" || mode == "reflect" || mode == "edge");
    Check(record_.paddings.size() == 4);
    return true;
  }

  // Negative paddings shrink the padded dimensions; one shrunk below 0 fails
  // where Out is allocated. False when X, checked at the first run only, has
  // since lost dimension 2 or 3.
  bool InferShapeImpl() const override {
    const DDimLite& x = record_.x->dims();
    if (x.size() < 4) return false;
    const auto& p = record_.paddings;
    const int64_t h = int64_t{p[0]} + x[2] + p[1];
    const int64_t w = int64_t{p[2]} + x[3] + p[3];
    record_.output->Resize(std::vector<int64_t>{x[0], x[1], h, w});
    return true;
  }

  std::string DebugString() const override { return "pad2d"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<Pad2dParam>(record_); }

  // False, after saying so on standard output, for a "Paddings" tensor of
  // fewer than four dimensions.
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.x = FirstInput(desc, scope, "X");
    record_.output = FirstOutput(desc, scope, "Out");
    record_.mode = desc.GetAttr<std::string>("mode");
    record_.pad_value = desc.GetAttr<float>("pad_value");
    if (VariablePaddings(desc)) {
      const TensorLite* t = FirstInput(desc, scope, "Paddings");
      if (t->dims().size() < 4) {
        std::printf("Paddings size must be four: %d \n", static_cast<int>(t->dims().size()));
        std::fflush(stdout);
        return false;
      }
      const auto values = Int32Values(*t);
      Check(values.size() >= 4);
      record_.paddings.assign(values.begin(), values.begin() + 4);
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

VISIONINFER_REGISTER_OP(pad2d, Pad2dOpLite)

}  // namespace varsok::lite
