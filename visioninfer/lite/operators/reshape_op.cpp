#include "visioninfer/lite/operators/reshape_op.h"

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite {
namespace operators {
namespace {

std::vector<int32_t> RequestedShape(const ReshapeParam& param) {
  if (!param.shape_tensor_list.empty()) return FirstInt32Values(param.shape_tensor_list);
  if (param.shape_tensor != nullptr && param.shape_tensor->IsInitialized()) {
    return Int32Values(*param.shape_tensor);
  }
  Check(!param.shape.empty());
  return param.shape;
}

}  // namespace

std::vector<int64_t> ValidateShape(const std::vector<int32_t>& shape, const DDimLite& input_dims) {
  const int64_t count = input_dims.production();
  if (shape.empty()) {
    Check(count == 1);
    return {};
  }
  std::vector<int64_t> out(shape.size());
  int unknown = -1;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 0) {
      Check(i < input_dims.size());
      out[i] = input_dims[static_cast<int>(i)];
    } else if (shape[i] == -1) {
      Check(unknown < 0);
      unknown = static_cast<int>(i);
      out[i] = -1;
    } else {
      Check(shape[i] > 0);
      out[i] = shape[i];
    }
  }
  // A product past int64 can match no tensor's element count: refused, not wrapped.
  int64_t product = 1;
  for (int64_t d : out) Check(!__builtin_mul_overflow(product, d, &product));
  if (unknown < 0) {
    Check(product == count);
    return out;
  }
  for (size_t i = 0; i < input_dims.size(); ++i) {
    if (input_dims[static_cast<int>(i)] < 1) return out;
  }
  const int64_t others = -product;
  Check(others > 0 && count % others == 0);
  out[static_cast<size_t>(unknown)] = count / others;
  return out;
}

bool ReshapeOp::CheckShape() const { return record_.x && record_.output; }

bool ReshapeOp::InferShapeImpl() const {
  record_.output->Resize(ValidateShape(RequestedShape(record_), record_.x->dims()));
  if (record_.output != record_.x) record_.output->set_lod(record_.x->lod());
  return true;
}

bool ReshapeOp::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  Check(scope != nullptr);
  record_.x = GetMutableTensor(scope, FirstName(desc.Input("X")));
  record_.output = GetMutableTensor(scope, FirstName(desc.Output("Out")));
  record_.shape_tensor_list.clear();
  if (InputPresent(desc, "ShapeTensor")) {
    for (const auto& name : desc.Input("ShapeTensor")) {
      if (scope->FindVar(name) == nullptr) continue;
      record_.shape_tensor_list.push_back(GetMutableTensor(scope, name));
    }
    Check(!record_.shape_tensor_list.empty());
  }
  if (InputPresent(desc, "Shape")) {
    const std::string name = desc.Input("Shape").front();
    if (scope->FindVar(name) != nullptr) record_.shape_tensor = GetMutableTensor(scope, name);
  }
  if (desc.HasAttr("shape")) record_.shape = desc.GetAttr<std::vector<int32_t>>("shape");
  if (desc.HasAttr("inplace")) record_.inplace = desc.GetAttr<bool>("inplace");
  return true;
}

bool Reshape2Op::CheckShape() const { return record_.xshape != nullptr; }

bool Reshape2Op::InferShapeImpl() const {
  ReshapeOp::InferShapeImpl();
  record_.xshape->Resize(XShapeDims(*record_.x));
  if (record_.xshape != record_.x) record_.xshape->set_lod(record_.x->lod());
  return true;
}

bool Reshape2Op::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  ReshapeOp::AttachImpl(desc, scope);
  record_.xshape = GetMutableTensor(scope, FirstName(desc.Output("XShape")));
  return true;
}

}  // namespace operators

static OpLiteRegistrar reshape__registry("reshape", [] {
  return std::make_shared<operators::ReshapeOp>("reshape");
});
static OpLiteRegistrar reshape2__registry("reshape2", [] {
  return std::make_shared<operators::Reshape2Op>("reshape2");
});

int touch_op_reshape() {
  OpKernelInfoCollector::Global().AddOp2path("reshape", __FILE__);
  return 0;
}

int touch_op_reshape2() {
  OpKernelInfoCollector::Global().AddOp2path("reshape2", __FILE__);
  return 0;
}

}  // namespace varsok::lite
