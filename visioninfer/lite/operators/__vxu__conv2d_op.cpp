// "__vxu__conv2d": one convolution with an optional bias, an optional branch
// input added to its result and an activation code.
#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/conv_op.h"
#include "visioninfer/lite/operators/vxu_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class VXUConv2dOp : public VXUOp<VXUConv2dParam> {
 public:
  using VXUOp::VXUOp;

  // Malformed shapes throw; so do a groups of 0, which the check divides by,
  // and dilations too few for the strides, which the inference reads.
  bool CheckShape() const override {
    const auto& r = record_;
    Check(r.Input && r.Output && r.Filter);
    const DDimLite& in = r.Input->dims();
    const DDimLite& f = r.Filter->dims();
    Check(in.size() == 4);
    Check(f.size() == in.size());
    Check(in.size() - r.strides.size() == 2);
    Check(f.size() == 4);
    Check(in[1] == int64_t{r.groups} * f[1]);
    Check(r.groups != 0 && f[0] % int64_t{r.groups} == 0);
    Check(ExtentsReadable());
    return true;
  }

  // Extents of any sign are kept. False when Input, checked at the first run
  // only, has since lost an extent read here; a stride of 0 fails.
  bool InferShapeImpl() const override {
    if (!ExtentsReadable()) return false;
    const auto& r = record_;
    const DDimLite in = r.Input->dims();
    const DDimLite f = r.Filter->dims();
    UpdatePaddingAndDilation(r.paddings.get(), r.dilations.get(), r.strides, padding_algorithm_, in,
                             f);
    const auto& p = *r.paddings;
    const auto& d = *r.dilations;
    std::vector<int64_t> out{in[0], f[0]};
    for (size_t i = 0; i < r.strides.size(); ++i) {
      Check(r.strides[i] != 0);
      const int64_t window = int64_t{d[i]} * (f[static_cast<int>(i) + 2] - 1) + 1;
      const int64_t padded = in[static_cast<int>(i) + 2] + p[2 * i] + p[2 * i + 1];
      const int64_t extent = (padded - window) / r.strides[i] + 1;
      out.push_back(extent);
    }
    r.Output->Resize(out);
    r.OutputMax->Resize({4});
    ShareLoD(*r.Input, r.Output);
    return true;
  }

  std::string DebugString() const override { return "VXUConv2d"; }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    auto& r = record_;
    for (const char* arg : {"Input", "Filter", "FilterMax"}) RequireInputVariable(desc, scope, arg);
    for (const char* arg : {"Output", "OutputMax"}) RequireOutputVariable(desc, scope, arg);
    r.Input = FirstInput(desc, scope, "Input");
    r.Filter = FirstInput(desc, scope, "Filter");
    r.FilterMax = FirstInput(desc, scope, "FilterMax");
    r.Output = FirstOutput(desc, scope, "Output");
    r.OutputMax = FirstOutput(desc, scope, "OutputMax");
    using Ints = std::vector<int32_t>;
    r.strides = desc.GetAttr<Ints>("strides");
    Ints paddings = desc.GetAttr<Ints>("paddings");
    r.dilations = std::make_shared<Ints>(desc.GetAttr<Ints>("dilations"));
    r.groups = desc.GetAttr<int32_t>("groups");
    r.act_type = desc.GetAttr<int32_t>("act_type");
    r.act_param = desc.GetAttr<float>("act_param");
    r.filter_dims = desc.GetAttr<Ints>("filter_dims");
    r.has_branch = desc.GetAttr<bool>("has_branch");
    const auto inputs = desc.InputArgumentNames();
    const auto listed = [&](const char* arg) {
      return std::find(inputs.begin(), inputs.end(), arg) != inputs.end();
    };
    if (listed("Branch")) {
      if (const TensorLite* t = OptionalReadOnlyInput(desc, scope, "Branch")) r.Branch = t;
    }
    if (listed("Bias")) {
      if (const TensorLite* t = OptionalReadOnlyInput(desc, scope, "Bias")) r.Bias = t;
    }
    r.InputMax = InputMaxWhenFlagged(desc, scope, r.InputMax);
    if (desc.HasAttr("padding_algorithm")) {
      padding_algorithm_ = desc.GetAttr<std::string>("padding_algorithm");
    }
    Check(paddings.size() == 4 || paddings.size() == 2);
    if (paddings.size() == 2) {
      // One pair per spatial axis; more strides than pairs would read past them.
      Check(r.strides.size() <= 2);
      for (size_t k = 0; k < r.strides.size(); ++k) {
        paddings.insert(paddings.begin() + 2 * k + 1, paddings[2 * k]);
      }
    }
    r.paddings = std::make_shared<Ints>(paddings);
    return true;
  }

 private:
  // What the inference reads: Input's and the filter's extents from position
  // 2 for every stride, two paddings and a dilation per stride.
  bool ExtentsReadable() const {
    const auto& r = record_;
    const size_t axes = r.strides.size();
    return r.Input->dims().size() >= axes + 2 && r.Filter->dims().size() >= axes + 2 &&
           r.paddings && r.paddings->size() >= 2 * axes && r.dilations &&
           r.dilations->size() >= axes;
  }

  std::string padding_algorithm_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(__vxu__conv2d, VXUConv2dOp)

}  // namespace varsok::lite
