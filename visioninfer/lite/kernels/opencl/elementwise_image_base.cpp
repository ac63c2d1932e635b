#include "visioninfer/lite/kernels/opencl/elementwise_image_base.h"

#include "visioninfer/lite/backends/opencl/cl_image_converter.h"
#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/kernels/opencl/weight_image.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::opencl {

YPattern ChooseYPattern(const DDimLite& x, const DDimLite& y, int axis, bool allow_broadcast) {
  const int rank = static_cast<int>(x.size());
  // The device reads every image through the sampler: a Y of other extents
  // than the pattern assumes reads 0 past its edge, never past its memory.
  if (y.size() == 4) {
    return allow_broadcast && axis == -1 && y[3] > PaddedNCHW(x)[3] ? YPattern::kBroadcastX
                                                                    : YPattern::kSame;
  }
  Check(y.size() == 1);
  // The axis is taken as given: -1 is no alias of the last dimension here.
  if (axis == rank - 1) return YPattern::kWidth;
  Check(axis == rank - 3);
  return YPattern::kChannel;
}

void ElementwiseImageBase::TakeParam(operators::ElementwiseParam* param) {
  record_ = param;
  Check(record_->x != nullptr && record_->y != nullptr && record_->output != nullptr);
  const TensorLite& y = *record_->y;
  if (y.persistable() && y.target() != TargetType::kOpenCL) {
    // The default layout, as a Y computed on the device arrives.
    CLImageConverterDefault converter;
    y_image_ = MakeWeightImage(y, &converter);
  }
}

void ElementwiseImageBase::ReInitWhenNeeded() {
  const DDimLite& x = record_->x->dims();
  const DDimLite& y = record_->y->dims();
  const DDimLite& out = record_->output->dims();
  if (!first_init_ && x == last_x_ && y == last_y_ && out == last_out_) return;
  first_init_ = false;
  last_x_ = x;
  last_y_ = y;
  last_out_ = out;
  const auto wh = InitImageDimInfoWith(out);
  out_w_ = wh.at("width");
  out_h_ = wh.at("height");
  global_ = {out_w_, out_h_};
}

const void* ElementwiseImageBase::YImage() const {
  return y_image_ != nullptr ? y_image_->buffer()->data() : ImageOf(record_->y);
}

void* ElementwiseImageBase::OutImage() { return MutableImageOf(record_->output, out_w_, out_h_); }

int64_t ElementwiseImageBase::XWidth() const {
  const int64_t width = PaddedNCHW(record_->x->dims())[3];
  // The per-width and per-channel functions divide by it, as an int.
  Check(static_cast<int32_t>(width) != 0 || record_->output->numel() == 0);
  return width;
}

}  // namespace varsok::lite::kernels::opencl
