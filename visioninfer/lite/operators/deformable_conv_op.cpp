// "deformable_conv": a convolution whose sampling positions move by Offset
// and are weighted by Mask; the output size is the usual convolution's.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace operators {
namespace {

class DeformableConvOpLite : public OpLite {
 public:
  explicit DeformableConvOpLite(const std::string& type) : OpLite(type) {}

  // A groups or stride of 0 is refused before anything divides by it, and so
  // are paddings and dilations that do not match the strides.
  bool CheckShape() const override {
    const auto& r = record_;
    const ConvParam& c = r.conv_param;
    if (!r.Input || !r.Output || !c.filter || !r.Mask || !r.Offset) return false;
    const DDimLite& in = r.Input->dims();
    const DDimLite& f = c.filter->dims();
    if (in.size() != 4 || f.size() != 4) return false;
    if (in.size() - c.strides.size() != 2) return false;
    // Groups of 0 would divide the filters by zero.
    if (c.groups == 0 || f[0] % c.groups != 0) return false;
    if (c.groups != r.deformable_groups) return false;
    return ExtentsReadable();
  }

  // False for an Input that has lost the extents read here since the first
  // run's check; a stride of 0 fails. An output extent below 1, as an input
  // smaller than the dilated filter gives, is sized as it comes.
  bool InferShapeImpl() const override {
    if (!ExtentsReadable()) return false;
    const ConvParam& c = record_.conv_param;
    const DDimLite& x = record_.Input->dims();
    const DDimLite& f = c.filter->dims();
    const auto& p = *c.paddings;
    const auto& d = *c.dilations;
    std::vector<int64_t> out{x[0], f[0]};
    for (size_t i = 0; i < c.strides.size(); ++i) {
      Check(c.strides[i] != 0);
      const int64_t window = int64_t{d[i]} * (f[i + 2] - 1) + 1;
      out.push_back((x[i + 2] + p[2 * i] + p[2 * i + 1] - window) / c.strides[i] + 1);
    }
    record_.Output->Resize(out);
    if (record_.Output != record_.Input) record_.Output->set_lod(record_.Input->lod());
    return true;
  }

  std::string DebugString() const override { return "DeformableConv2d"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<DeformableConvParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    auto& r = record_;
    ConvParam& c = r.conv_param;
    r.Input = FirstInput(desc, scope, "Input");
    r.Mask = FirstInput(desc, scope, "Mask");
    r.Offset = FirstInput(desc, scope, "Offset");
    r.Output = FirstOutput(desc, scope, "Output");
    r.deformable_groups = desc.GetAttr<int32_t>("deformable_groups");
    r.im2col_step = desc.GetAttr<int32_t>("im2col_step");
    c.filter = FirstInput(desc, scope, "Filter");
    c.strides = desc.GetAttr<std::vector<int32_t>>("strides");
    std::vector<int32_t> paddings = desc.GetAttr<std::vector<int32_t>>("paddings");
    const auto dilations = desc.GetAttr<std::vector<int32_t>>("dilations");
    c.groups = desc.GetAttr<int32_t>("groups");
    c.dilations = std::make_shared<std::vector<int32_t>>(dilations);
    Check(paddings.size() == 4 || paddings.size() == 2);
    if (paddings.size() == 2) {
      // One pair per spatial axis; more strides than pairs fail the check.
      Check(c.strides.size() <= 2);
      for (size_t k = 0; k < c.strides.size(); ++k) {
        paddings.insert(paddings.begin() + 2 * k + 1, paddings[2 * k]);
      }
    }
    c.paddings = std::make_shared<std::vector<int32_t>>(paddings);
    if (InputPresent(desc, "Bias")) {
      Variable* bias = scope->FindVar(desc.Input("Bias").front());
      if (bias != nullptr) c.bias = &bias->Get<TensorLite>();
    }
    if (desc.HasAttr("with_act") && desc.GetAttr<bool>("with_act")) {
      ActivationParam& act = c.activation_param;
      act.act_enabled = true;
      const std::string type = desc.GetAttr<std::string>("act_type");
      if (type == "relu") {
        act.act_type = ActivationType::kRelu;
        c.fuse_relu = true;
      } else if (type == "relu6") {
        act.act_type = ActivationType::kRelu6;
        act.relu6_threshold = desc.GetAttr<float>("fuse_brelu_threshold");
      } else if (type == "leaky_relu") {
        act.act_type = ActivationType::kLeakyRelu;
        act.leaky_relu_alpha = desc.GetAttr<float>("leaky_relu_alpha");
      } else {
        CheckFailed();
      }
    }
    return true;
  }

 private:
  // What the inference reads: Input's and the filter's extents from position
  // 2 for every stride, two paddings and a dilation per stride.
  bool ExtentsReadable() const {
    const ConvParam& c = record_.conv_param;
    const size_t axes = c.strides.size();
    return record_.Input->dims().size() >= axes + 2 && c.filter->dims().size() >= axes + 2 &&
           c.paddings && c.paddings->size() >= 2 * axes && c.dilations &&
           c.dilations->size() >= axes;
  }

  DeformableConvParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(deformable_conv, DeformableConvOpLite)

}  // namespace varsok::lite
