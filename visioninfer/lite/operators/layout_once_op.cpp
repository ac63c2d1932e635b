#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/io_copy_op.h"

namespace varsok::lite {

static OpLiteRegistrar layout_once__registry("layout_once", [] {
  return std::make_shared<operators::LayoutOnceOp>("layout_once");
});

int touch_op_layout_once() {
  OpKernelInfoCollector::Global().AddOp2path("layout_once", __FILE__);
  return 0;
}

}  // namespace varsok::lite
