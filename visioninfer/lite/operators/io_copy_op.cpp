#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/io_copy_op.h"

namespace varsok::lite {

bool operators::IoCopyOp::InferShapeImpl() const {
  if (param_.y != param_.x) {
    param_.y->Resize(param_.x->dims());
    param_.y->set_lod(param_.x->lod());
  }
  param_.y->set_precision(param_.x->precision());
  param_.y->set_persistable(param_.x->persistable());
  return true;
}

static OpLiteRegistrar io_copy__registry("io_copy", [] {
  return std::make_shared<operators::IoCopyOp>("io_copy");
});

int touch_op_io_copy() {
  OpKernelInfoCollector::Global().AddOp2path("io_copy", __FILE__);
  return 0;
}

}  // namespace varsok::lite
