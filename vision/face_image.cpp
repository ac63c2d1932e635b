#include "vision/face_image.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/image_transform.h"
#include "vision/qzface.h"
#include "vision/yuv_decoder.h"

namespace qzface {

int64_t image_byte_count(int height, int width, int type) {
  const int64_t pixels = static_cast<int64_t>(height) * width;
  // Two int sides can make more pixels than four bytes each can count in 64
  // bits; such an image is too large for anything, and says so by its size.
  const auto times = [pixels](int64_t k) {
    return pixels > INT64_MAX / k ? INT64_MAX : k * pixels;
  };
  switch (type) {
    case QZFACE_IMAGE_TYPE_RGB:
    case QZFACE_IMAGE_TYPE_BGR:
      return times(3);
    case QZFACE_IMAGE_TYPE_RGBA:
    case QZFACE_IMAGE_TYPE_BGRA:
      return times(4);
    case QZFACE_IMAGE_TYPE_GRAY:
      return pixels;
    case QZFACE_IMAGE_TYPE_DEPTH:
      return times(2);
    case QZFACE_IMAGE_TYPE_NV21:
    case QZFACE_IMAGE_TYPE_NV12:
    case QZFACE_IMAGE_TYPE_YV12:
      return static_cast<int64_t>(static_cast<double>(pixels) * 1.5);
    default:
      return -1;
  }
}

namespace {

QZFaceImageInstance* new_record(int height, int width, int type) {
  auto* record = static_cast<QZFaceImageInstance*>(std::calloc(1, sizeof(QZFaceImageInstance)));
  if (record == nullptr) return nullptr;
  record->height = height;
  record->width = width;
  record->img_type = static_cast<QZFaceImageType>(type);
  return record;
}

void release(QZFaceImageInstance* record) {
  if (record == nullptr) return;
  std::free(record->data);
  std::free(record);
}

}  // namespace

}  // namespace qzface

using qzface::ImageTransform;

extern "C" int qzface_create_img_instance(int height, int width, QZFaceImageType type,
                                          const unsigned char* data, QZFaceImageInstance** out) {
  if (height <= 0 || width <= 0 || data == nullptr) return QZFACE_ERR_IMAGE;
  if (out == nullptr) return QZFACE_ERR_ARGUMENT;
  QZFaceImageInstance* record = qzface::new_record(height, width, type);
  if (record == nullptr) return QZFACE_ERR_MEMORY;
  const int64_t bytes = qzface::image_byte_count(height, width, type);
  if (bytes <= 0) {
    qzface::release(record);
    return QZFACE_ERR_IMAGE;
  }
  record->data = static_cast<unsigned char*>(std::malloc(bytes));
  if (record->data == nullptr) {
    qzface::release(record);
    return QZFACE_ERR_MEMORY;
  }
  std::memcpy(record->data, data, bytes);
  *out = record;
  return QZFACE_OK;
}

extern "C" int qzface_create_img_instance_with_convert(int height, int width,
                                                       QZFaceImageType src_type,
                                                       const unsigned char* data, int rotation,
                                                       int mirror, QZFaceImageType dst_type,
                                                       QZFaceImageInstance** out) {
  if (height <= 0 || width <= 0 || data == nullptr) return QZFACE_ERR_IMAGE;
  if (out == nullptr) return QZFACE_ERR_ARGUMENT;
  if (rotation % 90 != 0 || dst_type != QZFACE_IMAGE_TYPE_BGR) return QZFACE_ERR_NOT_OFFERED;
  const int64_t bytes = qzface::image_byte_count(height, width, QZFACE_IMAGE_TYPE_BGR);
  const bool turned = (rotation / 90) % 2 != 0;
  QZFaceImageInstance* record =
      qzface::new_record(turned ? width : height, turned ? height : width, QZFACE_IMAGE_TYPE_BGR);
  if (record == nullptr) return QZFACE_ERR_MEMORY;
  record->data = static_cast<unsigned char*>(std::malloc(bytes));
  if (record->data == nullptr) {
    qzface::release(record);
    return QZFACE_ERR_MEMORY;
  }
  qzface::ConvertParameter request;
  request.height = height;
  request.width = width;
  request.src = data;
  request.dst_bytes_per_pixel = 3;
  request.dst = record->data;
  request.rotation = rotation;
  request.mirror = mirror;
  if (!qzface::nv21_to_bgr(src_type, &request)) {
    qzface::release(record);
    return QZFACE_ERR_CONVERT;
  }
  *out = record;
  return QZFACE_OK;
}

extern "C" int qzface_convert_img_instance(const QZFaceImageInstance* src, int mirror,
                                           QZFaceImageType dst_type, QZFaceImageInstance** out,
                                           float angle) {
  if (src == nullptr || out == nullptr) return QZFACE_ERR_ARGUMENT;
  if (src->height <= 0 || src->width <= 0 || src->data == nullptr) return QZFACE_ERR_IMAGE;
  const int h = src->height;
  const int w = src->width;
  cv::Mat converted;
  int status = ImageTransform::kSuccess;
  try {
    switch (src->img_type) {
      case QZFACE_IMAGE_TYPE_RGB:
        status = ImageTransform::transform_image_rgb(h, w, src->data, dst_type, converted);
        break;
      case QZFACE_IMAGE_TYPE_RGBA:
      case QZFACE_IMAGE_TYPE_BGRA:
        if (dst_type != QZFACE_IMAGE_TYPE_BGR) return QZFACE_ERR_CONVERT;
        status = src->img_type == QZFACE_IMAGE_TYPE_RGBA
                     ? ImageTransform::_rgba_to_bgr(h, w, src->data, converted)
                     : ImageTransform::_bgra_to_bgr(h, w, src->data, converted);
        break;
      case QZFACE_IMAGE_TYPE_NV21: {
        if (dst_type != QZFACE_IMAGE_TYPE_BGR && dst_type != QZFACE_IMAGE_TYPE_RGBA)
          return QZFACE_ERR_CONVERT;
        // Whole degrees within one turn, taken in floating point: a caller's
        // angle beyond int, or not a number, has no int value to truncate to.
        if (!std::isfinite(angle)) return QZFACE_ERR_NOT_OFFERED;
        double turn = std::fmod(std::trunc(static_cast<double>(angle)), 360.0);
        if (turn < 0) turn += 360.0;
        const int degrees = static_cast<int>(turn);
        // Only quarter turns have a pixel mapping.
        if (degrees % 90 != 0) return QZFACE_ERR_NOT_OFFERED;
        if (dst_type == QZFACE_IMAGE_TYPE_BGR) {
          status = ImageTransform::_yuv420_to_bgr(h, w, src->data, degrees, mirror, converted);
        } else {
          cv::Mat bgra;
          status = ImageTransform::_yuv420_to_bgra(h, w, src->data, degrees, mirror, bgra);
          // The record says RGBA, so its bytes are in that order.
          if (status == ImageTransform::kSuccess)
            cv::cvtColor(bgra, converted, cv::COLOR_BGRA2RGBA);
        }
        break;
      }
      default:
        return QZFACE_ERR_NOT_OFFERED;
    }
  } catch (const cv::Exception&) {
    return QZFACE_ERR_CONVERT;
  } catch (const std::bad_alloc&) {
    return QZFACE_ERR_MEMORY;
  }
  if (status != ImageTransform::kSuccess) return QZFACE_ERR_CONVERT;
  QZFaceImageInstance* record = qzface::new_record(converted.rows, converted.cols, dst_type);
  if (record == nullptr) return QZFACE_ERR_MEMORY;
  const int64_t bytes = qzface::image_byte_count(converted.rows, converted.cols, dst_type);
  record->data = static_cast<unsigned char*>(std::malloc(bytes));
  if (record->data == nullptr) {
    qzface::release(record);
    return QZFACE_ERR_MEMORY;
  }
  std::memcpy(record->data, converted.data, bytes);
  *out = record;
  return QZFACE_OK;
}

extern "C" int qzface_destroy_img_instance(QZFaceImageInstance* image) {
  if (image == nullptr) return QZFACE_ERR_ARGUMENT;
  qzface::release(image);
  return QZFACE_OK;
}
