/*
 * Converts YUV 4:2:0 frames to packed color pixels along three routes. A request goes through a
 * variant chosen by rotation and mirroring to decode, which checks it, locates the planes, turns
 * the mapping into signed byte steps and runs one thread per band of rows, joining them all before
 * it returns. The stand-alone converters run on the calling thread but share the same tables and
 * clamping. The ARGB functions use separate arithmetic with 10 fraction bits, so their results can
 * differ slightly. The tables are constants, so the threads read them without locking.
 */
#include "vision/yuv_decoder.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "vision/qzface.h"

namespace qzface {

namespace {

using Table = std::array<int, 256>;

// Evaluates f for every byte value at compile time, so a sample can index the table directly
// without a range check.
template <typename F>
constexpr Table make_table(F f) {
  Table t{};
  for (int v = 0; v < 256; ++v) t[v] = f(v);
  return t;
}

// Values carry 8 fraction bits. Without the test, luma below 16 would give negative entries and
// darken the chroma part of the sum.
constexpr Table Y_TABLE = make_table([](int v) { return v > 16 ? 298 * (v - 16) : 0; });
constexpr Table BU_TABLE = make_table([](int v) { return 516 * (v - 128) + 128; });
constexpr Table GU_TABLE = make_table([](int v) { return -100 * (v - 128) + 128; });
// No rounding term here: green adds this entry to one from GU_TABLE, which already holds the 128.
// Each channel must receive that half step exactly once.
constexpr Table GV_TABLE = make_table([](int v) { return -208 * (v - 128); });
constexpr Table RV_TABLE = make_table([](int v) { return 409 * (v - 128) + 128; });

inline unsigned char clamp_sum(int s) {
  if (s <= 0) return 0;
  // Bright, saturated input goes far past a byte: luma 255 with U 255 sums to 136882 for blue,
  // which would shift down to 534 and wrap in the cast.
  if (s >= 65535) return 255;
  return static_cast<unsigned char>(s >> 8);
}

// Writes byte 0 from b, byte 1 from g, byte 2 from r.
inline void store_pixel(unsigned char* p, int r, int g, int b) {
  p[0] = clamp_sum(b);
  p[1] = clamp_sum(g);
  p[2] = clamp_sum(r);
}

// Decodes `rows` source rows (an even count) from the given plane positions;
// pixel (row, col) goes to out + row * row_step + col * pixel_step bytes.
void decode_yuv_thread(const unsigned char* y_plane, const unsigned char* u_plane,
                       const unsigned char* v_plane, int chroma_step, unsigned char* out,
                       int width, int rows, int64_t row_step, int64_t pixel_step) {
  // Bytes from one chroma row to the next: the full width for interleaved U and V, half of it for
  // separate planes.
  const int64_t chroma_row = static_cast<int64_t>(width / 2) * chroma_step;
  // Column strips keep the writes of a turned frame within a few output rows
  // at a time instead of striding across all of them.
  constexpr int kStrip = 64;
  for (int strip = 0; strip < width; strip += kStrip) {
    const int strip_end = std::min(width, strip + kStrip);
    // Rows are taken in pairs that share one chroma row; an unpaired last row would be left
    // unwritten, hence the need for an even count.
    for (int r = 0; r + 1 < rows; r += 2) {
      const unsigned char* y0 = y_plane + static_cast<int64_t>(r) * width;
      const unsigned char* y1 = y0 + width;
      const unsigned char* u = u_plane + (r / 2) * chroma_row + (strip / 2) * chroma_step;
      const unsigned char* v = v_plane + (r / 2) * chroma_row + (strip / 2) * chroma_step;
      // Both steps may be negative, so o1 can lie before o0 in memory, and the offsets within a
      // row can run backwards as well.
      unsigned char* o0 = out + r * row_step;
      unsigned char* o1 = o0 + row_step;
      for (int c = strip; c + 1 < strip_end; c += 2) {
        // The chroma terms are looked up once and reused for the four pixels of a 2 x 2 block;
        // only the luma differs between them.
        const int bu = BU_TABLE[*u];
        const int guv = GU_TABLE[*u] + GV_TABLE[*v];
        const int rv = RV_TABLE[*v];
        u += chroma_step;
        v += chroma_step;
        for (int dc = 0; dc < 2; ++dc) {
          const int64_t at = (c + dc) * pixel_step;
          const int ya = Y_TABLE[y0[c + dc]];
          store_pixel(o0 + at, ya + rv, ya + guv, ya + bu);
          const int yb = Y_TABLE[y1[c + dc]];
          store_pixel(o1 + at, yb + rv, yb + guv, yb + bu);
        }
      }
    }
  }
}

// Start of each plane inside the caller's frame; nothing is owned. chroma_step is the distance
// between neighboring samples of the same chroma kind: 2 when U and V alternate, 1 when each has
// its own plane.
struct Planes {
  const unsigned char* y;
  const unsigned char* u;
  const unsigned char* v;
  int chroma_step;
};

// Leaves *planes unset when it returns false. For a 4 x 4 YV12 frame, luma takes 16 bytes, so V
// starts at 16 and U at 20.
bool planes_of(int src_type, const unsigned char* src, int width, int height, Planes* planes) {
  const int64_t luma = static_cast<int64_t>(width) * height;
  switch (src_type) {
    case QZFACE_IMAGE_TYPE_NV21:
      *planes = {src, src + luma + 1, src + luma, 2};
      return true;
    case QZFACE_IMAGE_TYPE_NV12:
      *planes = {src, src + luma, src + luma + 1, 2};
      return true;
    case QZFACE_IMAGE_TYPE_YV12:
      *planes = {src, src + luma + luma / 4, src + luma, 1};
      return true;
    default:
      return false;
  }
}

// Takes the rotation and mirroring from its arguments and ignores those fields of the request.
bool decode(int src_type, const ConvertParameter* request, int rotation, bool mirror) {
  if (request == nullptr || request->src == nullptr || request->dst == nullptr) return false;
  const int h = request->height;
  const int w = request->width;
  if (h < 4 || w < 4 || h % 4 != 0 || w % 4 != 0) return false;
  Planes planes;
  if (!planes_of(src_type, request->src, w, h, &planes)) return false;
  // The mapping counts in pixels, so every offset and step is scaled by this. Three bytes are
  // written per pixel, so a value of 4 leaves each fourth byte as it was.
  const int64_t bpp = request->dst_bytes_per_pixel;
  const PixelMapping map = pixel_mapping(rotation, mirror, h, w);
  unsigned char* start = request->dst + map.start * bpp;
  // With more workers than row pairs the band size would round down to 0 and the last thread would
  // do all the work. A frame of 4 rows therefore gets at most 2 threads.
  const int workers = std::min(yuv_worker_count(), h / 2);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  const int64_t chroma_row = static_cast<int64_t>(w / 2) * planes.chroma_step;
  // Bands cover separate source rows, and the mapping sends each source pixel to its own output
  // pixel, so the threads never write to the same place.
  for (int band = 0; band < workers; ++band) {
    const int first = yuv_band_first_row(band, workers, h);
    const int rows = yuv_band_first_row(band + 1, workers, h) - first;
    // Bands start on even rows, so halving gives the exact chroma row and no chroma row is split
    // between threads.
    const int64_t chroma = (first / 2) * chroma_row;
    threads.emplace_back(decode_yuv_thread, planes.y + static_cast<int64_t>(first) * w,
                         planes.u + chroma, planes.v + chroma, planes.chroma_step,
                         start + first * map.row_step * bpp, w, rows, map.row_step * bpp,
                         map.col_step * bpp);
  }
  // The threads use the caller's buffers, so none may outlive this call. Destroying a thread that
  // was not joined would also end the program.
  for (auto& t : threads) t.join();
  return true;
}

// The stand-alone converters: NV21 with V first, byte order chosen by the
// caller, an optional fourth byte.
bool nv21_convert(unsigned char* dst, const unsigned char* src, int width, int height, bool rgb,
                  int alpha) {
  if (dst == nullptr || src == nullptr || width < 2 || height < 2 || width % 2 != 0 ||
      height % 2 != 0)
    return false;
  // A negative alpha asks for 3-byte pixels. Callers that pass an alpha hand over an unsigned
  // char, which cannot be negative.
  const int bpp = alpha < 0 ? 3 : 4;
  const int64_t luma = static_cast<int64_t>(width) * height;
  const unsigned char* vu = src + luma;
  for (int r = 0; r < height; ++r) {
    const unsigned char* yrow = src + static_cast<int64_t>(r) * width;
    const unsigned char* chroma = vu + static_cast<int64_t>(r / 2) * width;
    unsigned char* out = dst + static_cast<int64_t>(r) * width * bpp;
    for (int c = 0; c < width; ++c, out += bpp) {
      // Clearing the low bit makes two neighboring columns share a pair: columns 4 and 5 both read
      // V at 4 and U at 5.
      const int v = chroma[(c & ~1)];
      const int u = chroma[(c & ~1) + 1];
      const int y = Y_TABLE[yrow[c]];
      unsigned char bgr[3];
      store_pixel(bgr, y + RV_TABLE[v], y + GU_TABLE[u] + GV_TABLE[v], y + BU_TABLE[u]);
      // store_pixel yields B, G, R, so RGB output only swaps the outer two bytes.
      out[0] = rgb ? bgr[2] : bgr[0];
      out[1] = bgr[1];
      out[2] = rgb ? bgr[0] : bgr[2];
      if (bpp == 4) out[3] = static_cast<unsigned char>(alpha);
    }
  }
  return true;
}

// Expects luma already scaled by 1192 and chroma already centered on 0. The limit 262143 is 2^18 -
// 1, so after the shift by 10 each channel fits its 8 bits and cannot spill into the next one.
// Nothing is added for rounding; fractions are cut off.
inline uint32_t argb_word(int y, int u, int v) {
  const int r = std::clamp(y + 1634 * v, 0, 262143);
  const int g = std::clamp(y - 833 * v - 400 * u, 0, 262143);
  const int b = std::clamp(y + 2066 * u, 0, 262143);
  return 0xFF000000u | static_cast<uint32_t>(r >> 10) << 16 | static_cast<uint32_t>(g >> 10) << 8 |
         static_cast<uint32_t>(b >> 10);
}

}  // namespace

// Output rows are height pixels long after a quarter turn and width pixels long otherwise. For a 2
// x 3 frame at 90 degrees the result is {1, -1, 2}: pixel (1, 2) lands at 1 - 1 + 4 = 4, which is
// row 2, column 0 of the 3 x 2 output. Any unlisted angle is treated as 0, so callers must refuse
// it beforehand.
PixelMapping pixel_mapping(int rotation, bool mirror, int height, int width) {
  const int64_t h = height;
  const int64_t w = width;
  switch (rotation) {
    case 90:
      return mirror ? PixelMapping{0, 1, h} : PixelMapping{h - 1, -1, h};
    case 180:
      return mirror ? PixelMapping{(h - 1) * w, -w, 1} : PixelMapping{(h - 1) * w + w - 1, -w, -1};
    case 270:
      return mirror ? PixelMapping{(w - 1) * h + h - 1, -1, -h} : PixelMapping{(w - 1) * h, 1, -h};
    default:
      return mirror ? PixelMapping{w - 1, w, -1} : PixelMapping{0, w, 1};
  }
}

int yuv_worker_count() {
  // hardware_concurrency may report 0 when the count is unknown, and a single hardware thread
  // halves to 0, so the result is raised to 1.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

// Needs at least one worker, since it divides by the count. For 20 rows and 4 workers the bands
// start at 0, 4, 8 and 12; asking for band 4 returns 20, which gives the last band 8 rows.
int yuv_band_first_row(int band, int workers, int height) {
  if (band >= workers) return height;
  const int band_rows = (height / 2 / workers) * 2;
  return band * band_rows;
}

template <typename Variant>
bool decode_yuv(int src_type, const ConvertParameter* request) {
  return decode(src_type, request, Variant::rotation, Variant::mirror);
}

// The template body is visible only in this source file, so callers elsewhere can link only to the
// variants instantiated here. A new variant needs a line of its own.
template bool decode_yuv<Rotate0>(int, const ConvertParameter*);
template bool decode_yuv<Rotate0Mirror>(int, const ConvertParameter*);
template bool decode_yuv<Rotate90>(int, const ConvertParameter*);
template bool decode_yuv<Rotate90Mirror>(int, const ConvertParameter*);
template bool decode_yuv<Rotate180>(int, const ConvertParameter*);
template bool decode_yuv<Rotate180Mirror>(int, const ConvertParameter*);
template bool decode_yuv<Rotate270>(int, const ConvertParameter*);
template bool decode_yuv<Rotate270Mirror>(int, const ConvertParameter*);

bool nv21_to_bgr(int src_type, const ConvertParameter* request) {
  // decode checks for null too, but the mirror and rotation fields are read before it is reached.
  if (request == nullptr) return false;
  const bool m = request->mirror != 0;
  switch (request->rotation) {
    case 0:
      return m ? decode_yuv<Rotate0Mirror>(src_type, request) : decode_yuv<Rotate0>(src_type, request);
    case 90:
      return m ? decode_yuv<Rotate90Mirror>(src_type, request)
               : decode_yuv<Rotate90>(src_type, request);
    case 180:
      return m ? decode_yuv<Rotate180Mirror>(src_type, request)
               : decode_yuv<Rotate180>(src_type, request);
    case 270:
      return m ? decode_yuv<Rotate270Mirror>(src_type, request)
               : decode_yuv<Rotate270>(src_type, request);
    default:
      return false;
  }
}

}  // namespace qzface

bool nv21_to_rgb(unsigned char* dst, const unsigned char* src, int width, int height) {
  return qzface::nv21_convert(dst, src, width, height, true, -1);
}
bool nv21_to_bgr(unsigned char* dst, const unsigned char* src, int width, int height) {
  return qzface::nv21_convert(dst, src, width, height, false, -1);
}
bool nv21_to_rgba(unsigned char* dst, unsigned char alpha, const unsigned char* src, int width,
                  int height) {
  return qzface::nv21_convert(dst, src, width, height, true, alpha);
}
bool nv21_to_bgra(unsigned char* dst, unsigned char alpha, const unsigned char* src, int width,
                  int height) {
  return qzface::nv21_convert(dst, src, width, height, false, alpha);
}

// Writes width * height words row by row, U before V in the chroma. C linkage keeps the exported
// name free of C++ mangling.
extern "C" void ConvertYUV420SPToARGB8888(const unsigned char* y, const unsigned char* uv,
                                          uint32_t* output, int width, int height) {
  if (y == nullptr || uv == nullptr || output == nullptr || width <= 0 || height <= 0) return;
  for (int i = 0; i < height; ++i) {
    const unsigned char* chroma = uv + static_cast<int64_t>(i / 2) * width;
    for (int j = 0; j < width; ++j) {
      const int luma = y[static_cast<int64_t>(i) * width + j];
      const int yy = luma < 16 ? 0 : 1192 * (luma - 16);
      const int u = chroma[j & ~1] - 128;
      const int v = chroma[(j & ~1) + 1] - 128;
      *output++ = qzface::argb_word(yy, u, v);
    }
  }
}

// Shrinks each 2 x 2 block to one word, so the output holds (width / 2) * (height / 2) words. Each
// block has exactly one chroma pair, which is used as it is.
extern "C" void ConvertYUV420SPToARGB8888HalfSize(const unsigned char* y, const unsigned char* uv,
                                                  uint32_t* output, int width, int height) {
  // An odd last row or column has no block of four and is dropped.
  if (y == nullptr || uv == nullptr || output == nullptr || width < 2 || height < 2) return;
  for (int i = 0; i < height / 2; ++i) {
    const unsigned char* row0 = y + static_cast<int64_t>(2 * i) * width;
    const unsigned char* row1 = row0 + width;
    const unsigned char* chroma = uv + static_cast<int64_t>(i) * width;
    for (int j = 0; j < width / 2; ++j) {
      const int s = row0[2 * j] + row0[2 * j + 1] + row1[2 * j] + row1[2 * j + 1];
      // 19072 is 1192 * 16, the black level, and a sum under 64 means an average under 16. A sum
      // of 514 averages to 128 and gives 152576 - 19072 = 133504, or gray 130.
      const int yy = s < 64 ? 0 : 1192 * (s / 4) - 19072;
      *output++ = qzface::argb_word(yy, chroma[2 * j] - 128, chroma[2 * j + 1] - 128);
    }
  }
}
