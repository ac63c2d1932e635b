/*
 * Describes pixel memory so that raster code can address, size and convert it. SkImageInfo is a
 * plain value with size, colour type and alpha type; the stride is passed beside it, because rows
 * may be padded. SkPixmap joins an info to an address and a stride without owning the memory, so
 * whoever hands one out must keep the pixels alive while it is used. SkConvertPixels takes the
 * same three parts for each side.
 */
#pragma once
// Pixel formats and the images and surfaces that hold them. Pixels are 8-bit, premultiplied;
// BGRA (the native order, what Cairo draws) and RGBA are supported.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/geom/sk_rect.h"

enum SkColorType { kUnknown_SkColorType, kRGBA_8888_SkColorType, kBGRA_8888_SkColorType, kAlpha_8_SkColorType };
// In memory the bytes run B, G, R, A, which on a little-endian machine is Cairo's ARGB32 word
// 0xAARRGGBB.
constexpr SkColorType kN32_SkColorType = kBGRA_8888_SkColorType;
enum SkAlphaType { kUnknown_SkAlphaType, kOpaque_SkAlphaType, kPremul_SkAlphaType, kUnpremul_SkAlphaType };
enum class SkTileMode { kClamp, kRepeat, kMirror, kDecal };

class SkImageInfo {
 public:
  SkImageInfo() = default;
  static SkImageInfo Make(int w, int h, SkColorType ct, SkAlphaType at) { return SkImageInfo(w, h, ct, at); }
  static SkImageInfo MakeN32Premul(int w, int h) { return Make(w, h, kN32_SkColorType, kPremul_SkAlphaType); }
  static SkImageInfo MakeN32(int w, int h, SkAlphaType at) { return Make(w, h, kN32_SkColorType, at); }
  static SkImageInfo MakeA8(int w, int h) { return Make(w, h, kAlpha_8_SkColorType, kPremul_SkAlphaType); }

  int width() const { return width_; }
  int height() const { return height_; }
  SkISize dimensions() const { return {width_, height_}; }
  SkIRect bounds() const { return SkIRect::MakeWH(width_, height_); }
  SkColorType colorType() const { return colorType_; }
  SkAlphaType alphaType() const { return alphaType_; }
  bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
  // An unknown colour type has no pixel size, so it gives 0 and every size derived from it through
  // minRowBytes() is 0 too.
  int bytesPerPixel() const {
    return colorType_ == kAlpha_8_SkColorType ? 1 : colorType_ == kUnknown_SkColorType ? 0 : 4;
  }
  // A negative width counts as 0; cast straight to size_t it would become a huge number. A 300
  // pixel wide BGRA row takes 300 * 4 = 1200 bytes.
  size_t minRowBytes() const { return size_t(width_ < 0 ? 0 : width_) * size_t(bytesPerPixel()); }
  // SIZE_MAX when the size overflows.
  size_t computeByteSize(size_t rowBytes) const;
  size_t computeMinByteSize() const { return computeByteSize(minRowBytes()); }
  SkImageInfo makeWH(int w, int h) const { return Make(w, h, colorType_, alphaType_); }
  SkImageInfo makeColorType(SkColorType ct) const { return Make(width_, height_, ct, alphaType_); }
  bool operator==(const SkImageInfo& o) const {
    return width_ == o.width_ && height_ == o.height_ && colorType_ == o.colorType_ && alphaType_ == o.alphaType_;
  }

 private:
  // Sizes are stored as given, negative ones included, so users check isEmpty() or limits of their
  // own.
  SkImageInfo(int w, int h, SkColorType ct, SkAlphaType at) : width_(w), height_(h), colorType_(ct), alphaType_(at) {}
  int width_ = 0, height_ = 0;
  SkColorType colorType_ = kUnknown_SkColorType;
  SkAlphaType alphaType_ = kUnknown_SkAlphaType;
};

// Borrowed pixels with their layout.
class SkPixmap {
 public:
  SkPixmap() = default;
  SkPixmap(const SkImageInfo& info, const void* addr, size_t rowBytes) : info_(info), addr_(addr), rowBytes_(rowBytes) {}
  const SkImageInfo& info() const { return info_; }
  int width() const { return info_.width(); }
  int height() const { return info_.height(); }
  size_t rowBytes() const { return rowBytes_; }
  const void* addr() const { return addr_; }
  // Neither coordinate is checked, so both must lie inside the image. With 4-byte pixels and a
  // stride of 16, (2, 3) is at byte 3 * 16 + 2 * 4 = 56.
  const uint8_t* addr8(int x, int y) const {
    return static_cast<const uint8_t*>(addr_) + size_t(y) * rowBytes_ + size_t(x) * size_t(info_.bytesPerPixel());
  }
  // The unpremultiplied colour at (x, y); transparent outside.
  SkColor getColor(int x, int y) const;

 private:
  SkImageInfo info_;
  const void* addr_ = nullptr;
  size_t rowBytes_ = 0;
};

// Copies pixels between layouts of the same size, converting BGRA, RGBA and alpha-only.
bool SkConvertPixels(const SkImageInfo& dstInfo, void* dst, size_t dstRowBytes, const SkImageInfo& srcInfo,
                     const void* src, size_t srcRowBytes);
