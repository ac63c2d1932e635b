#pragma once
// What the elementwise image kernels share: which way Y meets X, Y's image
// (a persistable Y becomes an image once), and the output size and work size,
// recomputed when X's, Y's or Out's shape changes.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/opencl/image_kernel.h"

namespace varsok::lite::operators {
struct ElementwiseParam;
}

namespace varsok::lite::kernels::opencl {

enum class YPattern {
  kSame,        // Y has X's shape
  kBroadcastX,  // X (N, C, 1, 1) spread over Y (N, C, H, W)
  kWidth,       // Y (W) along X's last extent
  kChannel,     // Y (C) along X's channels
};

// How a Y of rank 4 or 1 meets X; throws for any other combination. A rank-1 Y
// runs along the width at axis rank(X) − 1 and along the channels at rank(X) − 3.
YPattern ChooseYPattern(const DDimLite& x, const DDimLite& y, int axis, bool allow_broadcast);

class ElementwiseImageBase
    : public ImageKernel<PrecisionType::kFP16, DataLayoutType::kImageDefault> {
 public:
  void ReInitWhenNeeded() override;

 protected:
  // Keeps the record and turns a persistable host Y into an image (default layout).
  void TakeParam(operators::ElementwiseParam* param);
  // Y's image: the one made at preparation, else Y's own.
  const void* YImage() const;
  // Out's image, of Out's image size.
  void* OutImage();
  // X's last extent, as the width argument.
  int64_t XWidth() const;

  operators::ElementwiseParam* record_{nullptr};
  std::vector<size_t> global_{1, 1, 1};

 private:
  bool first_init_{true};
  DDimLite last_x_, last_y_, last_out_;
  size_t out_w_{1}, out_h_{1};
  std::unique_ptr<TensorLite> y_image_;
};

// Registers `K` for op_type with arguments X, Y and Out, alias "def".
template <typename K>
KernelRegistrar ElementwiseRegistrar(const std::string& op_type) {
  RegisterOpenCLArgs(op_type + "/def", PrecisionType::kFP16, DataLayoutType::kImageDefault,
                     {{"X", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
                      {"Y", true, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0},
                      {"Out", false, PrecisionType::kFP16, DataLayoutType::kImageDefault, 0}});
  return KernelRegistrar(op_type, TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault, KernelCreator<K>(op_type, "def"));
}

}  // namespace varsok::lite::kernels::opencl
