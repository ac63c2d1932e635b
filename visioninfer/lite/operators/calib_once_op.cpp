// "calib_once": "calib" that runs at the first run of its instruction only;
// later runs keep its output as the first made it.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/calib_op.h"

namespace varsok::lite {
namespace operators {
namespace {

class CalibOnceOp : public CalibOpLite {
 public:
  using CalibOpLite::CalibOpLite;
  bool run_once() const override { return true; }
  std::string DebugString() const override { return "calib_once_op"; }
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(calib_once, CalibOnceOp)

}  // namespace varsok::lite
