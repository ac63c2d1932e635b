/*
 * Sharpens one frame per call with a 3 x 3 convolution, behind C functions that pass the processor
 * around as an opaque handle. A call goes from the export through the format switch to one of
 * three paths, which check sizes and planes before touching the output. BGR and luma frames are
 * filtered straight between the host's buffers, while whole I420 frames pass through BGR in
 * temporary ones. The output record supplies only pointers; its sizes are not read. Close frees
 * the handle, so it must be the last call.
 */
#include "mediautil/enhancer/processor.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <opencv2/imgproc.hpp>

// One 8-byte pointer puts rows at 8, three put height at 24, and the 32-byte union plus 48
// reserved bytes puts luma at 80. A target with other pointer sizes stops here at build time.
static_assert(offsetof(EnhanceFrame, head.bgr.rows) == 8 &&
              offsetof(EnhanceFrame, head.bgr.cols) == 12);
static_assert(offsetof(EnhanceFrame, head.i420.height) == 24 &&
              offsetof(EnhanceFrame, head.i420.width) == 28);
static_assert(offsetof(EnhanceFrame, luma) == 80 && offsetof(EnhanceFrame, luma.height) == 104 &&
              offsetof(EnhanceFrame, luma.width) == 108);

namespace ocu {

namespace {

// Sizes a frame can have: positive. A frame too large for the machine fails
// in its own allocation, which the export reports.
bool sizesValid(int32_t rows, int32_t cols) { return rows > 0 && cols > 0; }

bool planesPresent(const EnhancePlanes& p) { return p.y && p.u && p.v; }

}  // namespace

void sharpen(const cv::Mat& source, float amount, cv::Mat& destination) {
  // The blur's weights sum to 1, and so do the final ones. For amount 2, scaling by -1 and adding
  // 2 gives 21/13 at the centre and -1/13 around it, so flat areas keep their value; results
  // beyond 0 to 255 saturate.
  cv::Mat kernel(3, 3, CV_32F, cv::Scalar(1.0f / 13.0f));
  kernel.at<float>(1, 1) = 5.0f / 13.0f;
  kernel *= (1.0f - amount);
  kernel.at<float>(1, 1) += amount;
  cv::filter2D(source, destination, source.depth(), kernel, cv::Point(-1, -1), 0,
               cv::BORDER_REFLECT_101);
}

int Processor::init(const char* /*config*/) {
  amount_ = 2.0f;
  return 0;
}

int Processor::process_frame_ptr(EnhanceFrame* in, int count, int format, EnhanceFrame* out) const {
  if (count != 1) return -2;
  if (!in || !out) return -1;
  switch (format) {
    case 0:
      return process_frame_ptr_BGR(in, out);
    case 1:
      return process_frame_ptr_YUV(in, out);
    case 2:
    case 3:
    case 4:
      return process_frame_ptr_YUV_255(in, out);
    default:
      return -1;
  }
}

int Processor::process_frame_ptr_BGR(const EnhanceFrame* in, EnhanceFrame* out) const {
  const int rows = in->head.bgr.rows, cols = in->head.bgr.cols;
  if (!sizesValid(rows, cols) || !in->head.bgr.data || !out->head.bgr.data) return -1;
  // Straight from the host's buffer into the host's buffer: the filter copies
  // the source itself when the two are one.
  const cv::Mat source(rows, cols, CV_8UC3, in->head.bgr.data);
  // Size and type must match the source's: otherwise the filter would allocate a new buffer and
  // leave the host's unwritten.
  cv::Mat result(rows, cols, CV_8UC3, out->head.bgr.data);
  sharpen(source, amount_, result);
  return 0;
}

int Processor::process_frame_ptr_YUV(const EnhanceFrame* in, EnhanceFrame* out) const {
  const EnhancePlanes& p = in->head.i420;
  const EnhancePlanes& o = out->head.i420;
  // The colour conversion needs even sizes, and the three planes stacked
  // are one picture of an int count of rows.
  if (!sizesValid(p.height, p.width) || p.height % 2 || p.width % 2 || !planesPresent(p) ||
      !planesPresent(o) || int64_t{p.height} * 3 / 2 > INT32_MAX)
    return -1;
  const size_t luma = static_cast<size_t>(p.width) * p.height, chroma = luma / 4;
  cv::Mat yuv(p.height * 3 / 2, p.width, CV_8UC1);
  std::memcpy(yuv.data, p.y, luma);
  std::memcpy(yuv.data + luma, p.u, chroma);
  std::memcpy(yuv.data + luma + chroma, p.v, chroma);
  cv::Mat bgr, sharpened, back;
  cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_I420);
  sharpen(bgr, amount_, sharpened);
  cv::cvtColor(sharpened, back, cv::COLOR_BGR2YUV_I420);
  // The planes lie end to end in back as in yuv: 4 x 4 pixels give 16 + 4 + 4 bytes. Writing only
  // now leaves the output alone if OpenCV throws.
  std::memcpy(o.y, back.data, luma);
  std::memcpy(o.u, back.data + luma, chroma);
  std::memcpy(o.v, back.data + luma + chroma, chroma);
  return 0;
}

int Processor::process_frame_ptr_YUV_255(const EnhanceFrame* in, EnhanceFrame* out) const {
  const EnhancePlanes& p = in->luma;
  const EnhancePlanes& o = out->luma;
  if (!sizesValid(p.height, p.width) || !planesPresent(p) || !planesPresent(o)) return -1;
  const size_t luma = static_cast<size_t>(p.width) * p.height, chroma = luma / 4;
  const cv::Mat y(p.height, p.width, CV_8UC1, p.y);
  cv::Mat result(p.height, p.width, CV_8UC1, o.y);
  sharpen(y, amount_, result);
  // memcpy must not be given overlapping ranges, so a shared plane is skipped, U and V each on its
  // own.
  if (o.u != p.u) std::memcpy(o.u, p.u, chroma);
  if (o.v != p.v) std::memcpy(o.v, p.v, chroma);
  return 0;
}

}  // namespace ocu

extern "C" {

void* ocu_velacord_enhance_init(const char* config) {
  try {
    auto* p = new ocu::Processor;
    if (p->init(config) != 0) {
      delete p;
      return nullptr;
    }
    return p;
  } catch (...) {
    return nullptr;
  }
}

int ocu_velacord_enhance_process_frame_ptr(void* handle, EnhanceFrame* in, int count, int format,
                                           EnhanceFrame* out) {
  if (!handle) return -1;
  try {
    return static_cast<const ocu::Processor*>(handle)->process_frame_ptr(in, count, format, out);
  } catch (...) {
    // No exception crosses into the host; OpenCV's refusals end here.
    return -1;
  }
}

int ocu_velacord_enhance_close(void* handle) {
  auto* p = static_cast<ocu::Processor*>(handle);
  if (p) {
    p->close();
    delete p;
  }
  return 0;
}

}  // extern "C"
