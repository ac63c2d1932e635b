/*
 * Converts, mirrors, scales and crops pictures in packed colour and YUV codes through libyuv.
 * proces() picks a road: a direct one between I420 and packed colour at equal size without
 * mirroring, one over BGRA for other RGBA and BGRA sources, and one over I420 for the rest. A
 * result is a new image with the source's timestamp, which the caller must free; null means the
 * request was refused or failed. Sources are only read, and their stride field is not consulted,
 * so their rows must be packed without padding.
 */
#include "areffect/qzar_effect/effect_pre_process.h"

#include <libyuv.h>

#include <cstring>
#include <limits>
#include <vector>

namespace qzar {
namespace {

bool is_packed_colour(int32_t code) {
  return code == QZAR_IMAGE_FORMAT_RGBA || code == QZAR_IMAGE_FORMAT_BGRA ||
         code == QZAR_IMAGE_FORMAT_RGB || code == QZAR_IMAGE_FORMAT_BGR;
}

bool is_convertible(int32_t code) {
  return code >= QZAR_IMAGE_FORMAT_NV12 && code <= QZAR_IMAGE_FORMAT_BGR &&
         code != QZAR_IMAGE_FORMAT_UNSUPPORTED;
}

bool is_yuv(int32_t code) {
  return code == QZAR_IMAGE_FORMAT_NV12 || code == QZAR_IMAGE_FORMAT_UYVY ||
         code == QZAR_IMAGE_FORMAT_I422 || code == QZAR_IMAGE_FORMAT_I420;
}

// Positive and small enough that four bytes a pixel still fit an int stride.
bool usable_size(int32_t width, int32_t height) {
  // The product is taken in 64 bits so that it cannot wrap. The limit is 536870911 pixels: 32768 x
  // 16384 is one more and is refused.
  return width > 0 && height > 0 && width <= std::numeric_limits<int>::max() / 4 &&
         static_cast<int64_t>(width) * height <= std::numeric_limits<int>::max() / 4;
}

// The YUV roads need this: chroma sizes come from integer halving, and offsets such as luma * 5 /
// 4 are exact only when both sides are even.
bool even(int32_t width, int32_t height) { return width % 2 == 0 && height % 2 == 0; }

bool usable_source(const qzar_image_t* src) {
  return src != nullptr && src->data != nullptr && usable_size(src->width, src->height);
}

size_t pixels_of(int32_t width, int32_t height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Three private I420 planes; chroma is (width/2) x (height/2).
struct I420Planes {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;

  // A 4 x 2 picture takes 8 + 2 + 2 bytes. Odd sides would round the chroma down, so callers test
  // even() first.
  I420Planes(int w, int h)
      : width(w), height(h), y(pixels_of(w, h)), u(pixels_of(w / 2, h / 2)),
        v(pixels_of(w / 2, h / 2)) {}
  int chroma_stride() const { return width / 2; }
};

// Step one of the general road: the source, whatever its code, as I420 of its
// own size. False for codes that have no such conversion.
bool to_i420(const qzar_image_t* src, I420Planes& out) {
  const int w = src->width;
  const int h = src->height;
  const uint8_t* s = src->data;
  const size_t luma = pixels_of(w, h);
  uint8_t* y = out.y.data();
  uint8_t* u = out.u.data();
  uint8_t* v = out.v.data();
  const int cs = out.chroma_stride();
  // libyuv names four-byte colours by the little-endian word, so bytes in RGBA order are its ABGR
  // and bytes in BGRA order its ARGB. For three bytes, RAW has red first and RGB24 has blue first.
  // The same pairing holds in the other switches and in fourcc_of().
  switch (src->format) {
    case QZAR_IMAGE_FORMAT_NV12:
      return libyuv::NV12ToI420(s, w, s + luma, w, y, w, u, cs, v, cs, w, h) == 0;
    case QZAR_IMAGE_FORMAT_RGBA:
      return libyuv::ABGRToI420(s, 4 * w, y, w, u, cs, v, cs, w, h) == 0;
    case QZAR_IMAGE_FORMAT_BGRA:
      return libyuv::ARGBToI420(s, 4 * w, y, w, u, cs, v, cs, w, h) == 0;
    case QZAR_IMAGE_FORMAT_UYVY:
      return libyuv::UYVYToI420(s, 2 * w, y, w, u, cs, v, cs, w, h) == 0;
    case QZAR_IMAGE_FORMAT_I422:
      // I422 halves the chroma in width only. With 4 x 2 the luma takes 8 bytes, U starts at 8 and
      // V at 12, for 16 in all.
      return libyuv::I422ToI420(s, w, s + luma, w / 2, s + luma * 3 / 2, w / 2, y, w, u, cs, v,
                                cs, w, h) == 0;
    case QZAR_IMAGE_FORMAT_I420:
      // I420 halves it in both directions: with 4 x 2, U starts at 8 and V at 10, for 12 in all.
      std::memcpy(y, s, luma);
      std::memcpy(u, s + luma, luma / 4);
      std::memcpy(v, s + luma * 5 / 4, luma / 4);
      return true;
    case QZAR_IMAGE_FORMAT_RGB:
      return libyuv::RAWToI420(s, 3 * w, y, w, u, cs, v, cs, w, h) == 0;
    case QZAR_IMAGE_FORMAT_BGR:
      return libyuv::RGB24ToI420(s, 3 * w, y, w, u, cs, v, cs, w, h) == 0;
    default:
      return false;
  }
}

// A new owning image of `format` in the layout the conversions write.
qzar_image_t* new_layout_image(int32_t format, int w, int h, double timestamp) {
  const int32_t stride = layout_stride(format, w);
  return new_owned_image(format, w, h, stride, timestamp,
                         image_byte_count(format, w, h, stride));
}

// `out` when the conversion that filled it succeeded; otherwise it is freed.
qzar_image_t* kept_if(int rc, qzar_image_t* out) {
  if (rc == 0) return out;
  free_image(out);
  return nullptr;
}

// The last step of the I420 roads: planes into a new image of `format`.
qzar_image_t* from_i420(const I420Planes& p, int32_t format, double timestamp) {
  if (!is_convertible(format)) return nullptr;
  const int w = p.width;
  const int h = p.height;
  qzar_image_t* out = new_layout_image(format, w, h, timestamp);
  if (out == nullptr) return nullptr;
  uint8_t* d = out->data;
  const size_t luma = pixels_of(w, h);
  const uint8_t* y = p.y.data();
  const uint8_t* u = p.u.data();
  const uint8_t* v = p.v.data();
  const int cs = p.chroma_stride();
  int rc = 0;
  switch (format) {
    case QZAR_IMAGE_FORMAT_NV12:
      rc = libyuv::I420ToNV12(y, w, u, cs, v, cs, d, w, d + luma, w, w, h);
      break;
    case QZAR_IMAGE_FORMAT_RGBA:
      rc = libyuv::I420ToABGR(y, w, u, cs, v, cs, d, 4 * w, w, h);
      break;
    case QZAR_IMAGE_FORMAT_BGRA:
      rc = libyuv::I420ToARGB(y, w, u, cs, v, cs, d, 4 * w, w, h);
      break;
    case QZAR_IMAGE_FORMAT_UYVY:
      rc = libyuv::I420ToUYVY(y, w, u, cs, v, cs, d, 2 * w, w, h);
      break;
    case QZAR_IMAGE_FORMAT_I422:
      rc = libyuv::I420ToI422(y, w, u, cs, v, cs, d, w, d + luma, w / 2, d + luma * 3 / 2, w / 2,
                              w, h);
      break;
    case QZAR_IMAGE_FORMAT_I420:
      std::memcpy(d, y, luma);
      std::memcpy(d + luma, u, luma / 4);
      std::memcpy(d + luma * 5 / 4, v, luma / 4);
      break;
    case QZAR_IMAGE_FORMAT_RGB:
      rc = libyuv::I420ToRAW(y, w, u, cs, v, cs, d, 3 * w, w, h);
      break;
    case QZAR_IMAGE_FORMAT_BGR:
      rc = libyuv::I420ToRGB24(y, w, u, cs, v, cs, d, 3 * w, w, h);
      break;
    default:
      rc = -1;
  }
  return kept_if(rc, out);
}

uint32_t fourcc_of(int32_t packed_code) {
  switch (packed_code) {
    case QZAR_IMAGE_FORMAT_RGBA: return libyuv::FOURCC_ABGR;
    case QZAR_IMAGE_FORMAT_BGRA: return libyuv::FOURCC_ARGB;
    case QZAR_IMAGE_FORMAT_RGB: return libyuv::FOURCC_RAW;
    default: return libyuv::FOURCC_24BG;
  }
}

int bytes_per_pixel(int32_t packed_code) {
  return packed_code == QZAR_IMAGE_FORMAT_RGB || packed_code == QZAR_IMAGE_FORMAT_BGR ? 3 : 4;
}

}  // namespace

// The figure is the luma row for NV12 and I420 and the pixel row for packed codes. For I422 it is
// w + w/2 + w/2, a picture row over all three planes, while the conversions step its planes by w
// and w/2. An unknown code gives 0.
int32_t layout_stride(int32_t format, int32_t width) {
  switch (format) {
    case QZAR_IMAGE_FORMAT_NV12:
    case QZAR_IMAGE_FORMAT_I420:
      return width;
    case QZAR_IMAGE_FORMAT_RGBA:
    case QZAR_IMAGE_FORMAT_BGRA:
      return 4 * width;
    case QZAR_IMAGE_FORMAT_UYVY:
    case QZAR_IMAGE_FORMAT_I422:
      return 2 * width;
    case QZAR_IMAGE_FORMAT_RGB:
    case QZAR_IMAGE_FORMAT_BGR:
      return 3 * width;
    default:
      return 0;
  }
}

qzar_image_t* EffectPreProcess::proces(const qzar_image_t* src, PreDstConfig dst) {
  return innerproces(src, dst);
}

qzar_image_t* EffectPreProcess::innerproces(const qzar_image_t* src, PreDstConfig dst) {
  if (src == nullptr || !is_convertible(src->format) || !is_convertible(dst.format)) {
    return nullptr;
  }
  const int32_t s = src->format;
  const int32_t t = dst.format;
  // A picture of no pixels needs nothing from its source. The roads below
  // would have libyuv refuse it and answer nothing.
  if (src->width >= 0 && src->height >= 0 && dst.width >= 0 && dst.height >= 0 &&
      pixels_of(dst.width, dst.height) == 0) {
    return new_layout_image(t, dst.width, dst.height, src->timestamp);
  }
  // The direct roads convert at the source's size only; a caller asking for
  // another size is served by the scaling roads below instead.
  const bool same_size = dst.width == src->width && dst.height == src->height;
  if (same_size && !dst.mirror) {
    if (t == QZAR_IMAGE_FORMAT_I420 && is_packed_colour(s)) return colorRGBAToI420Proces(src, dst);
    if (s == QZAR_IMAGE_FORMAT_I420 && is_packed_colour(t)) return colorI420ToRGBAProces(src, dst);
  }
  // RGBA and BGRA sources keep a colour value for each pixel on their way; RGB and BGR ones go
  // over I420, which shares chroma among four pixels and needs even sides. So a 5 x 5 RGBA picture
  // converts to BGRA, but a 5 x 5 RGB one to BGR is refused. Equal codes get no shortcut: the
  // picture still takes the whole road.
  if (s == QZAR_IMAGE_FORMAT_RGBA || s == QZAR_IMAGE_FORMAT_BGRA) return colorRGBAProces(src, dst);
  return colorYUVProces(src, dst);
}

// The steps run in a fixed order: to I420, mirror, scale, then out to the wanted code. The size
// tests come first because I420Planes and the plane offsets depend on even sides, for the source
// and the target alike.
qzar_image_t* EffectPreProcess::colorYUVProces(const qzar_image_t* src, PreDstConfig dst) {
  if (!usable_source(src) || !usable_size(dst.width, dst.height) ||
      !even(src->width, src->height) || !even(dst.width, dst.height)) {
    return nullptr;
  }
  I420Planes planes(src->width, src->height);
  if (!to_i420(src, planes)) return nullptr;
  if (dst.mirror) {
    I420Planes mirrored(src->width, src->height);
    const int cs = planes.chroma_stride();
    libyuv::I420Mirror(planes.y.data(), planes.width, planes.u.data(), cs, planes.v.data(), cs,
                       mirrored.y.data(), mirrored.width, mirrored.u.data(), cs,
                       mirrored.v.data(), cs, planes.width, planes.height);
    planes = std::move(mirrored);
  }
  if (dst.width == src->width && dst.height == src->height) {
    return from_i420(planes, dst.format, src->timestamp);
  }
  I420Planes scaled(dst.width, dst.height);
  // kFilterNone picks single source samples without blending, so halving each side keeps one
  // sample of four.
  libyuv::I420Scale(planes.y.data(), planes.width, planes.u.data(), planes.chroma_stride(),
                    planes.v.data(), planes.chroma_stride(), planes.width, planes.height,
                    scaled.y.data(), scaled.width, scaled.u.data(), scaled.chroma_stride(),
                    scaled.v.data(), scaled.chroma_stride(), scaled.width, scaled.height,
                    libyuv::kFilterNone);
  return from_i420(scaled, dst.format, src->timestamp);
}

// bgra points at the newest picture while own holds its storage, if it needs any: an unmirrored
// BGRA source of the right size is read straight from the caller's buffer. The mirror and scale
// steps fill a fresh buffer from bgra, and only then replace own and move bgra.
qzar_image_t* EffectPreProcess::colorRGBAProces(const qzar_image_t* src, PreDstConfig dst) {
  if (!usable_source(src) || !usable_size(dst.width, dst.height)) return nullptr;
  if ((src->format != QZAR_IMAGE_FORMAT_RGBA && src->format != QZAR_IMAGE_FORMAT_BGRA) ||
      !is_convertible(dst.format)) {
    return nullptr;
  }
  // Only the target has to be even, and only for YUV: a 5 x 5 RGBA source may be scaled to a 4 x 4
  // NV12 picture.
  if (is_yuv(dst.format) && !even(dst.width, dst.height)) return nullptr;
  const int w = src->width;
  const int h = src->height;

  // BGRA byte order in a private buffer; the caller's pixels are never written.
  std::vector<uint8_t> own;
  const uint8_t* bgra = src->data;
  if (src->format == QZAR_IMAGE_FORMAT_RGBA) {
    own.resize(pixels_of(w, h) * 4);
    libyuv::ABGRToARGB(src->data, 4 * w, own.data(), 4 * w, w, h);
    bgra = own.data();
  }
  if (dst.mirror) {
    std::vector<uint8_t> mirrored(pixels_of(w, h) * 4);
    libyuv::ARGBMirror(bgra, 4 * w, mirrored.data(), 4 * w, w, h);
    // The move frees the buffer bgra may still point into, so bgra has to be set again before it
    // is read.
    own = std::move(mirrored);
    bgra = own.data();
  }
  const int W = dst.width;
  const int H = dst.height;
  if (W != w || H != h) {
    std::vector<uint8_t> scaled(pixels_of(W, H) * 4);
    libyuv::ARGBScale(bgra, 4 * w, w, h, scaled.data(), 4 * W, W, H, libyuv::kFilterNone);
    own = std::move(scaled);
    bgra = own.data();
  }

  qzar_image_t* out = new_layout_image(dst.format, W, H, src->timestamp);
  if (out == nullptr) return nullptr;
  uint8_t* d = out->data;
  const size_t luma = pixels_of(W, H);
  int rc = 0;
  switch (dst.format) {
    case QZAR_IMAGE_FORMAT_NV12:
      rc = libyuv::ARGBToNV12(bgra, 4 * W, d, W, d + luma, W, W, H);
      break;
    case QZAR_IMAGE_FORMAT_RGBA:
      rc = libyuv::ARGBToABGR(bgra, 4 * W, d, 4 * W, W, H);
      break;
    case QZAR_IMAGE_FORMAT_BGRA:
      std::memcpy(d, bgra, luma * 4);
      break;
    case QZAR_IMAGE_FORMAT_UYVY:
      rc = libyuv::ARGBToUYVY(bgra, 4 * W, d, 2 * W, W, H);
      break;
    case QZAR_IMAGE_FORMAT_I422:
      rc = libyuv::ARGBToI422(bgra, 4 * W, d, W, d + luma, W / 2, d + luma * 3 / 2, W / 2, W, H);
      break;
    case QZAR_IMAGE_FORMAT_I420:
      rc = libyuv::ARGBToI420(bgra, 4 * W, d, W, d + luma, W / 2, d + luma * 5 / 4, W / 2, W, H);
      break;
    case QZAR_IMAGE_FORMAT_RGB:
      rc = libyuv::ARGBToRAW(bgra, 4 * W, d, 3 * W, W, H);
      break;
    case QZAR_IMAGE_FORMAT_BGR:
      rc = libyuv::ARGBToRGB24(bgra, 4 * W, d, 3 * W, W, H);
      break;
    default:
      rc = -1;
  }
  return kept_if(rc, out);
}

// ConvertToI420 gets a crop rectangle at 0, 0 of the full size, so it takes the whole picture. The
// planes are private and joined into one I420 image at the end. Nothing is scaled here, so a
// differing target size is refused.
qzar_image_t* EffectPreProcess::colorRGBAToI420Proces(const qzar_image_t* src, PreDstConfig dst) {
  if (!usable_source(src) || !is_packed_colour(src->format) || !even(src->width, src->height) ||
      dst.width != src->width || dst.height != src->height) {
    return nullptr;
  }
  const int w = src->width;
  const int h = src->height;
  I420Planes planes(w, h);
  const size_t sample = pixels_of(w, h) * bytes_per_pixel(src->format);
  if (libyuv::ConvertToI420(src->data, sample, planes.y.data(), w, planes.u.data(),
                            planes.chroma_stride(), planes.v.data(), planes.chroma_stride(), 0, 0,
                            w, h, w, h, libyuv::kRotate0, fourcc_of(src->format)) != 0) {
    return nullptr;
  }
  return from_i420(planes, QZAR_IMAGE_FORMAT_I420, src->timestamp);
}

// Reads the three planes straight from the source and writes into the new image, with no buffer
// between. The planes are expected back to back: w x h bytes of luma, then two planes of a quarter
// of that.
qzar_image_t* EffectPreProcess::colorI420ToRGBAProces(const qzar_image_t* src, PreDstConfig dst) {
  if (!usable_source(src) || src->format != QZAR_IMAGE_FORMAT_I420 ||
      !is_packed_colour(dst.format) || !even(src->width, src->height) ||
      dst.width != src->width || dst.height != src->height) {
    return nullptr;
  }
  const int w = src->width;
  const int h = src->height;
  const size_t luma = pixels_of(w, h);
  qzar_image_t* out = new_layout_image(dst.format, w, h, src->timestamp);
  if (out == nullptr) return nullptr;
  const uint8_t* s = src->data;
  return kept_if(libyuv::ConvertFromI420(s, w, s + luma, w / 2, s + luma * 5 / 4, w / 2, out->data,
                                         out->stride, w, h, fourcc_of(dst.format)),
                 out);
}

// Scales first and converts afterwards, for NV12 and I420 sources only; others answer null. An
// NV12 source becomes a scaled NV12 picture, which is the answer itself when NV12 is wanted and
// otherwise is split into planes and freed.
qzar_image_t* EffectPreProcess::colorNV12ScaleProces(const qzar_image_t* src, PreDstConfig dst) {
  if (!usable_source(src) || !usable_size(dst.width, dst.height) ||
      !even(src->width, src->height) || !even(dst.width, dst.height) ||
      !is_convertible(dst.format)) {
    return nullptr;
  }
  const int w = src->width;
  const int h = src->height;
  const int W = dst.width;
  const int H = dst.height;
  const uint8_t* s = src->data;
  const size_t luma = pixels_of(w, h);
  I420Planes planes(W, H);
  if (src->format == QZAR_IMAGE_FORMAT_NV12) {
    qzar_image_t* nv12 = new_layout_image(QZAR_IMAGE_FORMAT_NV12, W, H, src->timestamp);
    if (nv12 == nullptr) return nullptr;
    uint8_t* d = nv12->data;
    libyuv::ScalePlane(s, w, w, h, d, W, W, H, libyuv::kFilterNone);
    // Each U,V pair is one 16-bit sample, so pairs stay together; copied out
    // and back because the caller's chroma need not be 2-byte aligned.
    std::vector<uint16_t> uv_in(pixels_of(w / 2, h / 2));
    std::vector<uint16_t> uv_out(pixels_of(W / 2, H / 2));
    std::memcpy(uv_in.data(), s + luma, uv_in.size() * 2);
    // Unfiltered scaling matters here: it moves whole 16-bit samples, while blending them as
    // numbers would mix one byte of a pair into the other.
    libyuv::ScalePlane_16(uv_in.data(), w / 2, w / 2, h / 2, uv_out.data(), W / 2, W / 2, H / 2,
                          libyuv::kFilterNone);
    std::memcpy(d + pixels_of(W, H), uv_out.data(), uv_out.size() * 2);
    if (dst.format == QZAR_IMAGE_FORMAT_NV12) return nv12;
    libyuv::NV12ToI420(d, W, d + pixels_of(W, H), W, planes.y.data(), W, planes.u.data(),
                       planes.chroma_stride(), planes.v.data(), planes.chroma_stride(), W, H);
    free_image(nv12);
  } else if (src->format == QZAR_IMAGE_FORMAT_I420) {
    libyuv::I420Scale(s, w, s + luma, w / 2, s + luma * 5 / 4, w / 2, w, h, planes.y.data(), W,
                      planes.u.data(), planes.chroma_stride(), planes.v.data(),
                      planes.chroma_stride(), W, H, libyuv::kFilterNone);
  } else {
    return nullptr;
  }
  return from_i420(planes, dst.format, src->timestamp);
}

qzar_image_t* EffectPreProcess::crop_image(const qzar_image_t* src, PreCropDstConfig crop) {
  // Read as four bytes a pixel, so only four-byte codes have enough bytes.
  if (!usable_source(src) ||
      (src->format != QZAR_IMAGE_FORMAT_RGBA && src->format != QZAR_IMAGE_FORMAT_BGRA)) {
    return nullptr;
  }
  // The offsets are tested for sign first, and the width is compared with what x leaves over
  // rather than added to x, so no sum can overflow. In a picture 8 wide, x = 6 leaves 2, and a
  // width of 4 is refused. The offsets may be odd; only the size must be even.
  if (crop.x < 0 || crop.y < 0 || crop.width <= 0 || crop.height <= 0 ||
      !even(crop.width, crop.height) || crop.width > src->width - crop.x ||
      crop.height > src->height - crop.y) {
    return nullptr;
  }
  I420Planes planes(crop.width, crop.height);
  const size_t sample = pixels_of(src->width, src->height) * 4;
  if (libyuv::ConvertToI420(src->data, sample, planes.y.data(), crop.width, planes.u.data(),
                            planes.chroma_stride(), planes.v.data(), planes.chroma_stride(),
                            crop.x, crop.y, src->width, src->height, crop.width, crop.height,
                            libyuv::kRotate0, libyuv::FOURCC_ARGB) != 0) {
    return nullptr;
  }
  // The planes hold no alpha and share colour among 2 x 2 pixels, so the crop comes back opaque
  // and with coarser colour.
  return from_i420(planes, src->format, src->timestamp);
}

// Resizes raw pixels within one format. The buffer must hold the whole picture in the packed
// layout, since that many bytes are copied before any conversion. The new size is tested not here
// but in proces(), which answers an empty image for a size of no pixels and null for a negative
// side; the working copy is freed either way.
qzar_image_t* resize_image(const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                           double timestamp, int32_t new_width, int32_t new_height) {
  if (pixels == nullptr || !is_convertible(format) || !usable_size(width, height)) return nullptr;
  const int32_t stride = layout_stride(format, width);
  const int64_t bytes = image_byte_count(format, width, height, stride);
  qzar_image_t* copy = new_owned_image(format, width, height, stride, timestamp, bytes);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy->data, pixels, static_cast<size_t>(bytes));
  PreDstConfig dst;
  dst.format = format;
  dst.width = new_width;
  dst.height = new_height;
  qzar_image_t* out = EffectPreProcess::proces(copy, dst);
  free_image(copy);
  return out;
}

}  // namespace qzar
