/*
 * Counts, checks, allocates, copies and frees frame records whose pixels are either borrowed or
 * owned. The byte count of the format sets how much copy_image allocates and copies.
 * new_owned_image builds its record through new_view_image and then marks the pixels as owned, and
 * free_image reads that mark to decide whether the pixels go with the record. Records and owned
 * pixels come from calloc and malloc, so they must be released with free, not delete.
 */
#include "areffect/qzar_effect/qzar_image.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qzar {
namespace {

// width * height * numerator / denominator; at most INT64_MAX (two 31-bit
// sides times 3 do not fit in 63 bits).
int64_t plane_bytes(int64_t w, int64_t h, int64_t numerator, int64_t denominator) {
  const int64_t pixels = w * h;
  // Dividing the limit keeps the test itself from overflowing: two sides of 2^31 - 1 multiply to
  // just under 2^62, which fits, but three times that does not.
  if (pixels > std::numeric_limits<int64_t>::max() / numerator) {
    return std::numeric_limits<int64_t>::max();
  }
  // Multiplying before dividing loses less: 3 x 3 pixels at 3/2 give 27 / 2 = 13, while 9 / 2 * 3
  // would give 12.
  return pixels * numerator / denominator;
}

bool is_yuv(int32_t format) {
  return format == QZAR_IMAGE_FORMAT_NV12 || format == QZAR_IMAGE_FORMAT_UYVY ||
         format == QZAR_IMAGE_FORMAT_I422 || format == QZAR_IMAGE_FORMAT_I420;
}

// The codes whose byte count is height times stride.
bool stride_counts_bytes(int32_t format) {
  return !is_yuv(format) && format != QZAR_IMAGE_FORMAT_RGB && format != QZAR_IMAGE_FORMAT_BGR;
}

}  // namespace

int64_t image_byte_count(int32_t format, int32_t width, int32_t height, int32_t stride) {
  if (width < 0 || height < 0) return 0;
  const int64_t w = width;
  const int64_t h = height;
  switch (format) {
    case QZAR_IMAGE_FORMAT_NV12:
    case QZAR_IMAGE_FORMAT_I420:
      return plane_bytes(w, h, 3, 2);
    case QZAR_IMAGE_FORMAT_UYVY:
    case QZAR_IMAGE_FORMAT_I422:
      return plane_bytes(w, h, 2, 1);
    case QZAR_IMAGE_FORMAT_RGB:
    case QZAR_IMAGE_FORMAT_BGR:
      return plane_bytes(w, h, 3, 1);
    default:
      // The width plays no part here, so row padding is counted too.
      return stride < 0 ? 0 : h * stride;
  }
}

bool readable_image(const qzar_image_t* image) {
  if (image == nullptr || image->data == nullptr) return false;
  if (image->width < 0 || image->height < 0) return false;
  if (is_yuv(image->format) && (image->width % 2 != 0 || image->height % 2 != 0)) return false;
  const bool four_bytes =
      image->format == QZAR_IMAGE_FORMAT_RGBA || image->format == QZAR_IMAGE_FORMAT_BGRA;
  // Dividing the stride avoids a 32-bit overflow of width * 4. A width of 100 needs a stride of
  // 400; 399 / 4 is 99 and is refused.
  return !four_bytes || image->stride / 4 >= image->width;
}

qzar_image_t* copy_image(const qzar_image_t* image, double timestamp) {
  if (image->data == nullptr) return nullptr;
  // A negative size would count the bytes to copy below zero.
  if (image->width < 0 || image->height < 0 ||
      (image->stride < 0 && stride_counts_bytes(image->format))) {
    return nullptr;
  }
  const int64_t bytes = image_byte_count(image->format, image->width, image->height, image->stride);
  // The count is not negative here, so the cast keeps its value. The test matters where size_t is
  // narrower than 64 bits and the later cast would cut the count.
  if (static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max()) return nullptr;
  qzar_image_t* copy =
      new_owned_image(image->format, image->width, image->height, image->stride, timestamp, bytes);
  if (copy == nullptr) return nullptr;
  if (bytes > 0) std::memcpy(copy->data, image->data, static_cast<size_t>(bytes));
  return copy;
}

qzar_image_t* new_view_image(int32_t format, uint8_t* data, int32_t width, int32_t height,
                             int32_t stride, double timestamp) {
  auto* image = static_cast<qzar_image_t*>(std::calloc(1, sizeof(qzar_image_t)));
  if (image == nullptr) return nullptr;
  image->format = format;
  image->data = data;
  image->own_data = 0;
  image->width = width;
  image->height = height;
  image->stride = stride;
  image->timestamp = timestamp;
  return image;
}

qzar_image_t* new_owned_image(int32_t format, int32_t width, int32_t height, int32_t stride,
                              double timestamp, int64_t bytes) {
  // malloc(0) may answer null; one byte keeps "no buffer" meaning failure.
  auto* data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  if (data == nullptr) return nullptr;
  qzar_image_t* image = new_view_image(format, data, width, height, stride, timestamp);
  if (image == nullptr) {
    // No record holds the buffer yet, so it has to be freed here or it would leak.
    std::free(data);
    return nullptr;
  }
  // new_view_image leaves the mark at 0; without this line free_image would leak the buffer.
  image->own_data = 1;
  return image;
}

void free_image(qzar_image_t* image) {
  if (image == nullptr) return;
  // The pixels go first, because their address is read from the record.
  if (image->own_data != 0 && image->data != nullptr) std::free(image->data);
  std::free(image);
}

}  // namespace qzar
