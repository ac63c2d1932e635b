#include "areffect/qzar_effect/qzar_image.h"

#include <cstdlib>

namespace qzar {

int64_t image_byte_count(int32_t format, int32_t width, int32_t height, int32_t stride) {
  if (width < 0 || height < 0) return 0;
  const int64_t w = width;
  const int64_t h = height;
  switch (format) {
    case QZAR_IMAGE_FORMAT_NV12:
    case QZAR_IMAGE_FORMAT_I420:
      return w * h * 3 / 2;
    case QZAR_IMAGE_FORMAT_UYVY:
    case QZAR_IMAGE_FORMAT_I422:
      return w * h * 2;
    case QZAR_IMAGE_FORMAT_RGB:
    case QZAR_IMAGE_FORMAT_BGR:
      return w * h * 3;
    default:
      return stride < 0 ? 0 : h * stride;
  }
}

qzar_image_t* new_owned_image(int32_t format, int32_t width, int32_t height, int32_t stride,
                              double timestamp, int64_t bytes) {
  auto* image = static_cast<qzar_image_t*>(std::calloc(1, sizeof(qzar_image_t)));
  if (image == nullptr) return nullptr;
  // malloc(0) may answer null; one byte keeps "no buffer" meaning failure.
  image->data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  if (image->data == nullptr) {
    std::free(image);
    return nullptr;
  }
  image->format = format;
  image->own_data = 1;
  image->width = width;
  image->height = height;
  image->stride = stride;
  image->timestamp = timestamp;
  return image;
}

void free_image(qzar_image_t* image) {
  if (image == nullptr) return;
  if (image->own_data != 0 && image->data != nullptr) std::free(image->data);
  std::free(image);
}

}  // namespace qzar
