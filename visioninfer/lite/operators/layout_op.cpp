#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/io_copy_op.h"

namespace varsok::lite {

bool operators::LayoutOp::InferShapeImpl() const {
  if (param_.y != param_.x) {
    param_.y->Resize(param_.x->dims());
    param_.y->set_lod(param_.x->lod());
  }
  return true;
}

static OpLiteRegistrar layout__registry("layout", [] {
  return std::make_shared<operators::LayoutOp>("layout");
});

int touch_op_layout() {
  OpKernelInfoCollector::Global().AddOp2path("layout", __FILE__);
  return 0;
}

}  // namespace varsok::lite
