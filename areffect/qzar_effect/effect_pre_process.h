#pragma once
// Every change of pixel format, size or orientation of a frame in the effect
// library: camera formats into BGRA for rendering, the rendered picture back
// into the caller's format, the small BGR copies for detection and
// segmentation, and cropping a background picture.
//
// Each operation is stateless and answers a new image that owns its pixels
// (free it with qzar::free_image), carries the source's timestamp and the
// target layout's stride, or null when it cannot be made: a source or target
// code that is not convertible, a size that is not positive, or an odd size
// where a YUV layout or the I420 road is involved (its chroma planes would
// not cover the luma). Source pixels are read as tightly packed rows of the
// source width; the source's `stride` is not consulted. Scaling never filters.

#include <stdint.h>

#include "areffect/qzar_effect/qzar_image.h"

namespace qzar {

// Target of a conversion.
struct PreDstConfig {
  int32_t format = QZAR_IMAGE_FORMAT_BGRA;
  int32_t width = 0;
  int32_t height = 0;
  bool mirror = false;  // flip left-right
};

// A crop rectangle: top-left corner in the source, then its size.
struct PreCropDstConfig {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class EffectPreProcess {
 public:
  // Converts `src` to `dst`, choosing the road by the pair of codes.
  static qzar_image_t* proces(const qzar_image_t* src, PreDstConfig dst);

  // Cuts `crop` out of a 4-byte source (codes 2 and 3, read as B, G, R, A
  // whatever the code), through I420, into the source's code. Null when the
  // rectangle leaves the source or has an odd or empty side.
  static qzar_image_t* crop_image(const qzar_image_t* src, PreCropDstConfig crop);

  // Scales an NV12 or I420 source plane by plane, keeping U,V pairs together.
  static qzar_image_t* colorNV12ScaleProces(const qzar_image_t* src, PreDstConfig dst);

  // The roads `proces` chooses between.
  static qzar_image_t* innerproces(const qzar_image_t* src, PreDstConfig dst);
  static qzar_image_t* colorRGBAProces(const qzar_image_t* src, PreDstConfig dst);
  static qzar_image_t* colorYUVProces(const qzar_image_t* src, PreDstConfig dst);
  static qzar_image_t* colorRGBAToI420Proces(const qzar_image_t* src, PreDstConfig dst);
  static qzar_image_t* colorI420ToRGBAProces(const qzar_image_t* src, PreDstConfig dst);
};

// Byte length of a row of the first plane of a `format` frame `width` wide,
// as the conversions write it; 0 for codes they cannot write.
int32_t layout_stride(int32_t format, int32_t width);

// An owning copy of `pixels` (the format's byte count, rows packed) converted
// to the same code at the new size; null when that cannot be made.
qzar_image_t* resize_image(const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                           double timestamp, int32_t new_width, int32_t new_height);

}  // namespace qzar
