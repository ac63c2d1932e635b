/*
 * Turns callers' raw pixel buffers into BGR or BGRA matrices and reports the outcome as a status
 * code. Packed colour formats go through one helper that lets OpenCV reorder the channels. NV21 is
 * first decoded upright, then its rows are split into bands that threads move to their rotated and
 * mirrored places; the BGR variant drops alpha afterwards. No state is kept between calls.
 */
#include "vision/image_transform.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "vision/qzface.h"
#include "vision/yuv_decoder.h"

namespace qzface {

namespace {

// The length of the buffer is not known here, so callers must supply enough bytes for the stated
// size and format.
bool usable(int height, int width, const unsigned char* data) {
  return height > 0 && width > 0 && data != nullptr;
}

int convert_colour(int height, int width, const unsigned char* data, int src_cv_type, int code,
                   cv::Mat& out) {
  if (!usable(height, width, data)) return ImageTransform::kInvalidInput;
  // Wraps the caller's memory without copying. No row step is given, so rows must be tightly
  // packed; the const_cast only satisfies the constructor, as src is just read.
  const cv::Mat src(height, width, src_cv_type, const_cast<unsigned char*>(data));
  cv::cvtColor(src, out, code);
  return ImageTransform::kSuccess;
}

}  // namespace

int ImageTransform::transform_image_rgb(int height, int width, const unsigned char* data,
                                        int target_type, cv::Mat& out) {
  if (!usable(height, width, data)) return kInvalidInput;
  if (target_type != QZFACE_IMAGE_TYPE_BGR) return kTargetNotOffered;
  return convert_colour(height, width, data, CV_8UC3, cv::COLOR_RGB2BGR, out);
}

int ImageTransform::_rgba_to_bgr(int height, int width, const unsigned char* data, cv::Mat& out) {
  return convert_colour(height, width, data, CV_8UC4, cv::COLOR_RGBA2BGR, out);
}

int ImageTransform::_bgra_to_bgr(int height, int width, const unsigned char* data, cv::Mat& out) {
  return convert_colour(height, width, data, CV_8UC4, cv::COLOR_BGRA2BGR, out);
}

int ImageTransform::rotation_with_flip(const cv::Mat& src, unsigned int* dst, int first_row,
                                       int end_row, int width, int height, int rotation,
                                       int mirror) {
  // Source pixel (y, x) lands at start + y * row_step + x * col_step. For a clockwise quarter turn
  // of 2 rows by 3 columns without mirroring, that means start 1, row_step -1 and col_step 2, so
  // pixel (0, 0) goes to index 1, the end of the first output row.
  const PixelMapping map = pixel_mapping(rotation, mirror != 0, height, width);
  for (int y = first_row; y < end_row; ++y) {
    const unsigned int* row = src.ptr<unsigned int>(y);
    unsigned int* out = dst + map.start + y * map.row_step;
    for (int x = 0; x < width; ++x) out[x * map.col_step] = row[x];
  }
  return kSuccess;
}

int ImageTransform::_yuv420_to_bgra(int height, int width, const unsigned char* data, int angle,
                                    int mirror, cv::Mat& out) {
  if (!usable(height, width, data)) return kInvalidInput;
  cv::Mat decoded(height, width, CV_8UC4);
  if (!nv21_to_bgra(decoded.data, 255, data, width, height)) return kDecodeFailed;
  // Adds enough full turns to make the angle non-negative, since % keeps the sign: -450 gains 720
  // and becomes 270, while -360 becomes 0.
  if (angle < 0) angle += ((-angle + 359) / 360) * 360;
  angle %= 360;
  // Only quarter turns have a pixel mapping.
  if (angle % 90 != 0) return kTargetNotOffered;
  const bool turned = (angle / 90) % 2 == 1;
  out.create(turned ? width : height, turned ? height : width, CV_8UC4);
  auto* dst = reinterpret_cast<unsigned int*>(out.data);
  // No more workers than rows, otherwise band would be 0.
  const int workers = std::min(yuv_worker_count(), height);
  const int band = height / workers;
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (int i = 0; i < workers; ++i) {
    const int first = i * band;
    // The last band takes the remainder: 10 rows over 4 workers give bands of 2, 2, 2 and 4.
    const int end = i + 1 == workers ? height : first + band;
    // The band limits are captured by value because they change with each pass. decoded may be a
    // reference since the threads are joined before it goes out of scope, and no lock is needed as
    // each source pixel has its own destination.
    threads.emplace_back([&decoded, dst, first, end, width, height, angle, mirror] {
      rotation_with_flip(decoded, dst, first, end, width, height, angle, mirror);
    });
  }
  for (auto& t : threads) t.join();
  return kSuccess;
}

int ImageTransform::_yuv420_to_bgr(int height, int width, const unsigned char* data, int angle,
                                   int mirror, cv::Mat& out) {
  cv::Mat bgra;
  const int status = _yuv420_to_bgra(height, width, data, angle, mirror, bgra);
  // An unsupported angle keeps its own code; other failures, invalid input included, come back as
  // kDecodeFailed.
  if (status != kSuccess) return status == kTargetNotOffered ? status : kDecodeFailed;
  cv::cvtColor(bgra, out, cv::COLOR_BGRA2BGR);
  return kSuccess;
}

}  // namespace qzface
