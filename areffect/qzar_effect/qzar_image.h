#pragma once
// The frame record of the effect library's C interface, its pixel format
// codes and its algorithm bits. Planes of a frame follow each other without
// gaps; `stride` is the byte length of a row of the first plane.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum qzar_image_format_t {
  QZAR_IMAGE_FORMAT_NV12 = 0,  // w*h luma, then interleaved U,V at half width and height
  QZAR_IMAGE_FORMAT_UNSUPPORTED = 1,
  QZAR_IMAGE_FORMAT_RGBA = 2,  // memory order R, G, B, A
  QZAR_IMAGE_FORMAT_BGRA = 3,  // memory order B, G, R, A
  QZAR_IMAGE_FORMAT_UYVY = 4,  // packed 4:2:2, 2 bytes a pixel
  QZAR_IMAGE_FORMAT_I422 = 5,  // luma w*h, U and V of (w/2)*h
  QZAR_IMAGE_FORMAT_I420 = 6,  // luma w*h, U and V of (w/2)*(h/2)
  QZAR_IMAGE_FORMAT_RGB = 7,   // memory order R, G, B
  QZAR_IMAGE_FORMAT_BGR = 8,   // memory order B, G, R
} qzar_image_format_t;

// Bits of the algorithms run per frame; other bits are ignored.
typedef int32_t qzar_algo_type_t;
#define QZAR_ALGO_FACE ((qzar_algo_type_t)1)           // detection with landmark tracking
#define QZAR_ALGO_SEGMENTATION ((qzar_algo_type_t)16)  // portrait segmentation

typedef struct qzar_image_t {
  int32_t format;    // a qzar_image_format_t code
  uint8_t* data;     // first byte of the pixels
  uint8_t own_data;  // non-zero: the record owns `data`
  int32_t width;
  int32_t height;
  int32_t stride;    // bytes per row of the first plane
  double timestamp;  // the caller's; carried by every image derived from the frame
} qzar_image_t;

#ifdef __cplusplus
}

namespace qzar {

// Bytes a frame of `format` holds: the YUV layouts by their planes (halves
// rounded toward zero), the packed colour codes and unknown codes by
// height * stride. Computed in 64 bits (at most INT64_MAX); 0 for negative
// sizes.
int64_t image_byte_count(int32_t format, int32_t width, int32_t height, int32_t stride);

// A record allocated with the C allocator that points at `data` without
// owning it; null when memory runs out.
qzar_image_t* new_view_image(int32_t format, uint8_t* data, int32_t width, int32_t height,
                             int32_t stride, double timestamp);

// A record allocated with the C allocator that owns a new buffer of `bytes`
// bytes (left uninitialised); null when either allocation fails.
qzar_image_t* new_owned_image(int32_t format, int32_t width, int32_t height, int32_t stride,
                              double timestamp, int64_t bytes);

// Frees the pixels when the record owns them, then the record; null is ignored.
void free_image(qzar_image_t* image);

// Whether a record may be read as it declares: pixels present, sizes not
// below 0 (even for the YUV codes, whose chroma is half the luma), and for
// RGBA and BGRA, whose bytes the stride counts, a stride of at least a packed
// row. Frames are read as packed rows; the other codes' strides are not read.
// A frame of no pixels is readable: it reads nothing.
bool readable_image(const qzar_image_t* image);

// An owning copy of the image (the format's byte count) carrying `timestamp`;
// null without pixels, for a size that would count below zero, or when
// memory runs out or the count cannot be allocated.
qzar_image_t* copy_image(const qzar_image_t* image, double timestamp);

}  // namespace qzar
#endif
