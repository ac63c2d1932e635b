#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/io_copy_op.h"

namespace varsok::lite {

static OpLiteRegistrar io_copy_once__registry("io_copy_once", [] {
  return std::make_shared<operators::IoCopyOnceOp>("io_copy_once");
});

int touch_op_io_copy_once() {
  OpKernelInfoCollector::Global().AddOp2path("io_copy_once", __FILE__);
  return 0;
}

}  // namespace varsok::lite
