#include "visioninfer/lite/operators/elementwise_ops.h"

#include <algorithm>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite {
namespace operators {

std::optional<std::vector<int64_t>> BroadcastDims(const DDimLite& x, const DDimLite& y,
                                                  int32_t axis) {
  if (x == y) return x.Vectorize();
  const size_t rx = x.size();
  const size_t ry = y.size();
  const size_t r = std::max(rx, ry);
  const size_t s = std::min(rx, ry);
  if (axis < -1 || (axis >= 0 && static_cast<size_t>(axis) > r - s)) return std::nullopt;
  const size_t a = axis == -1 ? r - s : static_cast<size_t>(axis);
  const bool broadcast_y = rx > ry;
  const DDimLite& whole = broadcast_y ? x : y;
  const DDimLite& part = broadcast_y ? y : x;
  std::vector<int64_t> placed(r, 1);
  for (size_t i = 0; i < s; ++i) placed[a + i] = part[static_cast<int>(i)];
  std::vector<int64_t> out(r);
  for (size_t i = 0; i < r; ++i) {
    const int64_t p = placed[i];
    const int64_t w = whole[static_cast<int>(i)];
    out[i] = p == -1 || w == -1 ? -1 : std::max(p, w);
  }
  return out;
}

void AttachElementwise(const general::OpDesc& desc, Scope* scope, ElementwiseParam* record) {
  const std::string x = FirstName(desc.Input("X"));
  const std::string y = FirstName(desc.Input("Y"));
  const std::string out = FirstName(desc.Output("Out"));
  Variable* x_var = FirstVariable(scope, {x});
  Variable* y_var = FirstVariable(scope, {y});
  record->x = &x_var->Get<TensorLite>();
  record->y = &y_var->Get<TensorLite>();
  record->output = FirstVariable(scope, {out})->GetMutable<TensorLite>();
  record->axis = desc.GetAttr<int32_t>("axis");
}

bool ElementwiseOp::CheckShape() const {
  if (!record_.x || !record_.y || !record_.output) return false;
  return BroadcastDims(record_.x->dims(), record_.y->dims(), record_.axis).has_value();
}

bool ElementwiseOp::InferShapeImpl() const {
  if (!record_.x || !record_.y || !record_.output) return false;
  auto dims = BroadcastDims(record_.x->dims(), record_.y->dims(), record_.axis);
  if (!dims) return false;
  record_.output->Resize(*dims);
  if (record_.output != record_.x) record_.output->set_lod(record_.x->lod());
  return true;
}

bool ElementwiseOp::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  param_ = &record_;
  AttachElementwise(desc, scope, &record_);
  return true;
}

}  // namespace operators

VISIONINFER_REGISTER_OP(elementwise_sub, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_add, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_mul, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_max, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_min, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_div, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_mod, ElementwiseOp)
VISIONINFER_REGISTER_OP(elementwise_pow, ElementwiseOp)

}  // namespace varsok::lite
