// "nearest_interp" and "bilinear_interp", the first generation.
#include "visioninfer/lite/operators/interpolate_op.h"

#include <cmath>
#include <optional>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {
namespace {

// The tensor of the first name of an optional source: null without the
// argument, `kept` when the argument lists no name.
TensorLite* SourceTensor(const general::OpDesc& desc, Scope* scope, const std::string& arg,
                         TensorLite* kept) {
  if (!desc.HasInput(arg)) return nullptr;
  if (desc.Input(arg).empty()) return kept;
  return FirstInput(desc, scope, arg);
}

// trunc(factor × size) in float, when a 32-bit integer holds it: outside that
// range the conversion has no value. An unknown (negative) size scales too.
std::optional<int32_t> Scaled(float factor, int64_t size) {
  const float product = factor * static_cast<float>(static_cast<int32_t>(size));
  if (!(product >= -2147483648.0f && product < 2147483648.0f)) return std::nullopt;
  return static_cast<int32_t>(product);
}

class InterpolateOp : public OpLite {
 public:
  explicit InterpolateOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return InterpolateBound(record_); }
  bool InferShapeImpl() const override { return InferInterpolateShape(record_, false); }
  std::string DebugString() const override { return "interpolate"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<InterpolateParam>(record_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    AttachInterpolate(desc, scope, false, &record_);
    return true;
  }

 private:
  InterpolateParam record_;
};

}  // namespace

void AttachInterpolate(const general::OpDesc& desc, Scope* scope, bool second_generation,
                       InterpolateParam* record) {
  const auto x = desc.Input("X");
  record->out_size = SourceTensor(desc, scope, "OutSize", record->out_size);
  // Added to what an earlier attach bound: a second attach of the same sources
  // leaves more than two size tensors, which the inference refuses.
  if (desc.HasInput("SizeTensor")) {
    for (const auto& name : desc.Input("SizeTensor")) {
      record->size_tensor.push_back(FirstVariable(scope, {name})->GetMutable<TensorLite>());
    }
  }
  record->scale_tensor = SourceTensor(desc, scope, "Scale", record->scale_tensor);
  const auto out = desc.Output("Out");
  record->x = FirstVariable(scope, x)->GetMutable<TensorLite>();
  record->output = FirstVariable(scope, out)->GetMutable<TensorLite>();
  if (desc.HasAttr("scale")) {
    if (second_generation) {
      const auto scales = desc.GetAttr<std::vector<float>>("scale");
      if (!scales.empty()) {
        record->scales = scales;
        record->scale = scales.front();
      }
    } else {
      record->scale = desc.GetAttr<float>("scale");
    }
  }
  if (desc.HasAttr("out_w")) record->out_w = desc.GetAttr<int32_t>("out_w");
  if (desc.HasAttr("out_h")) record->out_h = desc.GetAttr<int32_t>("out_h");
  if (desc.HasAttr("align_mode")) record->align_mode = desc.GetAttr<int32_t>("align_mode");
  record->align_corners = desc.GetAttr<bool>("align_corners");
  record->interp_method = desc.GetAttr<std::string>("interp_method");
}

bool InterpolateBound(const InterpolateParam& record) {
  return record.x != nullptr && record.output != nullptr && record.x->dims().size() >= 4;
}

bool InferInterpolateShape(const InterpolateParam& record, bool second_generation) {
  if (!InterpolateBound(record)) return false;
  const DDimLite& x = record.x->dims();
  int32_t out_h = 0;
  int32_t out_w = 0;
  if (!record.size_tensor.empty()) {
    // A malformed size or scale source is an error of the model: it fails.
    Check(record.size_tensor.size() == 2);
    const auto h = Int32Values(*record.size_tensor[0]);
    const auto w = Int32Values(*record.size_tensor[1]);
    if (h.empty() || w.empty()) return false;
    out_h = h.front();
    out_w = w.front();
  } else if (record.out_size != nullptr) {
    const DDimLite& d = record.out_size->dims();
    Check(d.size() == 1 && d[0] == 2);
    const auto size = Int32Values(*record.out_size);
    out_h = size[0];
    out_w = size[1];
  } else if (record.out_h > 0 && record.out_w > 0) {
    out_h = record.out_h;
    out_w = record.out_w;
  } else if (record.scale_tensor != nullptr && record.scale_tensor->dims().size() != 1) {
    CheckFailed();
  } else if (second_generation && record.scale_tensor != nullptr) {
    out_h = out_w = -1;  // known only once the kernel reads the tensor
  } else if (second_generation && record.scales.empty()) {
    out_h = record.out_h;
    out_w = record.out_w;
  } else {
    float factor_h = record.scale;
    float factor_w = record.scale;
    if (second_generation) {
      // A single factor serves both axes.
      factor_h = record.scales[0];
      factor_w = record.scales.size() > 1 ? record.scales[1] : record.scales[0];
    } else if (record.scale_tensor != nullptr) {
      const auto values = Float32Values(*record.scale_tensor);
      if (values.empty()) return false;
      factor_h = factor_w = values.front();
    }
    Check(factor_h > 0.0f && factor_w > 0.0f);
    const auto h = Scaled(factor_h, x[2]);
    const auto w = Scaled(factor_w, x[3]);
    if (!h || !w) return false;
    out_h = *h;
    out_w = *w;
  }
  if (record.output != record.x) record.output->set_lod(record.x->lod());
  // N and C are X's own, all 64 bits: cut to 32 they would give Out another batch
  // or channel count than X.
  record.output->Resize(std::vector<int64_t>{x[0], x[1], out_h, out_w});
  return true;
}

}  // namespace operators

VISIONINFER_REGISTER_OP(nearest_interp, InterpolateOp)
VISIONINFER_REGISTER_OP(bilinear_interp, InterpolateOp)

}  // namespace varsok::lite
