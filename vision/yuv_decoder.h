#pragma once
// Fixed-point YUV 4:2:0 decoding that rotates and mirrors while it decodes:
// every pixel goes straight to its final place, and the rows are spread over
// worker threads that are joined before the call returns.

#include <cstdint>

namespace qzface {

// The request handed to the decoder.
struct ConvertParameter {
  int reserved0 = 0;
  int height = 0;  // source rows
  int width = 0;   // source columns
  const unsigned char* src = nullptr;
  void* reserved1 = nullptr;
  int dst_bytes_per_pixel = 3;
  unsigned char* dst = nullptr;  // sized for the rotated output
  int rotation = 0;              // clockwise degrees: 0, 90, 180 or 270
  int mirror = 0;                // non-zero mirrors left to right after the rotation
};

// Where source pixel (y, x) of an h x w frame lands once the frame is turned
// clockwise by the rotation and then mirrored: the offset of pixel (0, 0) and
// the signed steps per source row and per source column, in output pixels.
struct PixelMapping {
  int64_t start;
  int64_t row_step;
  int64_t col_step;
};
// rotation must be 0, 90, 180 or 270.
PixelMapping pixel_mapping(int rotation, bool mirror, int height, int width);

// The eight decoder variants, one per rotation and mirror.
struct Rotate0 { static constexpr int rotation = 0; static constexpr bool mirror = false; };
struct Rotate0Mirror { static constexpr int rotation = 0; static constexpr bool mirror = true; };
struct Rotate90 { static constexpr int rotation = 90; static constexpr bool mirror = false; };
struct Rotate90Mirror { static constexpr int rotation = 90; static constexpr bool mirror = true; };
struct Rotate180 { static constexpr int rotation = 180; static constexpr bool mirror = false; };
struct Rotate180Mirror { static constexpr int rotation = 180; static constexpr bool mirror = true; };
struct Rotate270 { static constexpr int rotation = 270; static constexpr bool mirror = false; };
struct Rotate270Mirror { static constexpr int rotation = 270; static constexpr bool mirror = true; };

// Decodes an NV21 (6), NV12 (7) or YV12 (8) frame into B, G, R bytes.
// False for a null request or pointers, a rotation other than 0, 90, 180 and
// 270, another source type, or a width or height below 4 or not a multiple of 4.
bool nv21_to_bgr(int src_type, const ConvertParameter* request);

template <typename Variant>
bool decode_yuv(int src_type, const ConvertParameter* request);

// Number of YUV decoding workers: half the hardware threads, at least 1.
int yuv_worker_count();

// Row bands of whole row pairs for `workers` threads: band i covers rows
// [first(i), first(i + 1)); the last band takes the remaining rows.
int yuv_band_first_row(int band, int workers, int height);

}  // namespace qzface

// Stand-alone NV21 converters on the calling thread, exported by the
// library. False when a pointer is null or the width or height is below 2 or
// odd.
#define QZFACE_CXX_API __attribute__((visibility("default")))
QZFACE_CXX_API bool nv21_to_rgb(unsigned char* dst, const unsigned char* src, int width, int height);
QZFACE_CXX_API bool nv21_to_bgr(unsigned char* dst, const unsigned char* src, int width, int height);
QZFACE_CXX_API bool nv21_to_rgba(unsigned char* dst, unsigned char alpha, const unsigned char* src, int width,
                  int height);
QZFACE_CXX_API bool nv21_to_bgra(unsigned char* dst, unsigned char alpha, const unsigned char* src, int width,
                  int height);
