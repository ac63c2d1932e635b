#pragma once
// Small images of every format the codecs read, made with the formats' own writers (libpng and
// libjpeg through SkImage::encodeToData, libwebp, giflib) or written byte by byte from the
// format (BMP, ICO, WBMP). All show the same 4 x 3 picture: a red, green, blue and white top
// row, then black, then a row half transparent where the format has alpha.
#include <gif_lib.h>
#include <webp/encode.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/codec/tests/dng_writer.h"
#include "platform/gfx/raster/sk_image.h"

namespace codectest {

using Bytes = std::vector<uint8_t>;

constexpr int kW = 4, kH = 3;

// Unpremultiplied RGBA of the picture.
inline uint32_t pixel(int x, int y, bool alpha) {
  static const uint32_t kTop[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  if (y == 0) return kTop[x];
  if (y == 1) return 0xFF000000;
  return alpha ? 0x80FF8000 : 0xFFFF8000;
}

inline sk_sp<SkImage> picture(bool alpha) {
  std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t c = pixel(x, y, alpha);
      uint8_t a = uint8_t(c >> 24);
      uint8_t* p = &rgba[size_t(y * kW + x) * 4];
      p[0] = uint8_t(((c >> 16) & 0xFF) * a / 255), p[1] = uint8_t(((c >> 8) & 0xFF) * a / 255),
      p[2] = uint8_t((c & 0xFF) * a / 255), p[3] = a;
    }
  SkImageInfo info = SkImageInfo::Make(kW, kH, kRGBA_8888_SkColorType,
                                       alpha ? kPremul_SkAlphaType : kOpaque_SkAlphaType);
  return SkImage::MakeRasterData(info, SkData::MakeWithCopy(rgba.data(), rgba.size()),
                                 info.minRowBytes());
}

inline Bytes toBytes(const sk_sp<SkData>& d) {
  return d ? Bytes(d->bytes(), d->bytes() + d->size()) : Bytes();
}

inline Bytes png() { return toBytes(picture(true)->encodeToData(SkEncodedImageFormat::kPNG, 100)); }
inline Bytes jpeg() {
  return toBytes(picture(false)->encodeToData(SkEncodedImageFormat::kJPEG, 95));
}

inline Bytes webp() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t c = pixel(x, y, true);
      rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
    }
  uint8_t* out = nullptr;
  size_t n = WebPEncodeLosslessRGBA(rgba.data(), kW, kH, kW * 4, &out);
  Bytes b(out, out + n);
  WebPFree(out);
  return b;
}

inline int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Palette: red, green, blue, white, black, orange; index 6 is transparent.
inline Bytes gif() {
  Bytes out;
  int error = 0;
  GifFileType* g = EGifOpen(&out, gifWrite, &error);
  GifColorType colors[8] = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255}, {255, 255, 255},
                            {0, 0, 0},   {255, 128, 0}, {0, 0, 0},   {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(8, colors);
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, kW, kH, 8, 0, map);
  GraphicsControlBlock gcb{0, false, 0, 6};
  GifByteType ext[4];
  size_t len = EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(len), ext);
  EGifPutImageDesc(g, 0, 0, kW, kH, false, nullptr);
  GifPixelType rows[3][4] = {{0, 1, 2, 3}, {4, 4, 4, 4}, {5, 6, 5, 6}};
  for (auto& row : rows) EGifPutLine(g, row, kW);
  EGifCloseFile(g, &error);
  GifFreeMapObject(map);
  return out;
}

inline void le16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void le32(Bytes& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// A 40-byte DIB header.
inline void dibHeader(Bytes& b, int32_t w, int32_t h, int bpp, uint32_t compression,
                      uint32_t colors) {
  le32(b, 40), le32(b, uint32_t(w)), le32(b, uint32_t(h)), le16(b, 1), le16(b, uint32_t(bpp)),
      le32(b, compression);
  le32(b, 0), le32(b, 2835), le32(b, 2835), le32(b, colors), le32(b, 0);
}

inline Bytes fileHeader(size_t fileSize, size_t pixelOffset) {
  Bytes b{'B', 'M'};
  le32(b, uint32_t(fileSize)), le32(b, 0), le32(b, uint32_t(pixelOffset));
  return b;
}

inline void bgr(Bytes& b, uint32_t argb) {
  b.insert(b.end(), {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16)});
}

// 24 bits, bottom-up rows padded to four bytes.
inline Bytes bmp24() {
  Bytes dib;
  dibHeader(dib, kW, kH, 24, 0, 0);
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW; ++x) bgr(dib, pixel(x, y, false));
    // 12 bytes a row: already a multiple of four
  }
  Bytes b = fileHeader(14 + dib.size(), 14 + 40);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// 8 bits with a palette, top-down (negative height).
inline Bytes bmp8() {
  const uint32_t palette[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                               0xFFFFFFFF, 0xFF000000, 0xFFFF8000};
  Bytes dib;
  dibHeader(dib, kW, -kH, 8, 0, 6);
  for (uint32_t c : palette) bgr(dib, c), dib.push_back(0);
  const uint8_t rows[3][4] = {{0, 1, 2, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}};
  for (const auto& row : rows) dib.insert(dib.end(), row, row + 4);
  Bytes b = fileHeader(14 + dib.size(), 14 + 40 + 24);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// 32 bits with bit fields (R, G, B, A masks after the header).
inline Bytes bmp32() {
  Bytes dib;
  dibHeader(dib, kW, kH, 32, 3, 0);
  le32(dib, 0x00FF0000), le32(dib, 0x0000FF00), le32(dib, 0x000000FF);
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x) le32(dib, pixel(x, y, false));
  Bytes b = fileHeader(14 + dib.size(), 14 + 40 + 12);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// Run-length 8 bits: each row one run, then end of line; end of bitmap.
inline Bytes bmpRle8() {
  const uint32_t palette[3] = {0xFFFF0000, 0xFF000000, 0xFFFF8000};
  Bytes dib;
  dibHeader(dib, kW, kH, 8, 1, 3);
  for (uint32_t c : palette) bgr(dib, c), dib.push_back(0);
  const uint8_t runs[] = {4, 2, 0, 0, 4, 1, 0, 0, 4, 0, 0, 1};  // bottom row first
  dib.insert(dib.end(), runs, runs + sizeof runs);
  Bytes b = fileHeader(14 + dib.size(), 14 + 40 + 12);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

// An icon with one 24-bit BMP entry whose AND mask makes the bottom-right pixel transparent.
inline Bytes ico() {
  Bytes dib;
  dibHeader(dib, kW, kH * 2, 24, 0, 0);
  for (int y = kH - 1; y >= 0; --y)
    for (int x = 0; x < kW; ++x) bgr(dib, pixel(x, y, false));
  // AND mask rows, bottom-up, 4 bytes each: bottom row has its last pixel masked.
  le32(dib, 0x10), le32(dib, 0), le32(dib, 0);
  Bytes b;
  le16(b, 0), le16(b, 1), le16(b, 1);
  b.insert(b.end(), {uint8_t(kW), uint8_t(kH), 0, 0});
  le16(b, 1), le16(b, 24), le32(b, uint32_t(dib.size())), le32(b, 22);
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

inline Bytes icoPng() {
  Bytes p = png();
  Bytes b;
  le16(b, 0), le16(b, 1), le16(b, 1);
  b.insert(b.end(), {uint8_t(kW), uint8_t(kH), 0, 0});
  le16(b, 1), le16(b, 32), le32(b, uint32_t(p.size())), le32(b, 22);
  b.insert(b.end(), p.begin(), p.end());
  return b;
}

// One bit a pixel, white for 1: rows 1010, 0101, 1111.
inline Bytes wbmp() { return {0, 0, kW, kH, 0xA0, 0x50, 0xF0}; }

// Left half black, right half white, in linear 16-bit samples; LibRaw develops nothing smaller
// than 22 pixels a side.
inline Bytes dng(int width = 40, int height = 30) {
  const std::string file = gfxtest::dngFile(width, height, [width](int x, int) {
    const uint16_t v = x < width / 2 ? 0 : 65535;
    return std::array<uint16_t, 3>{v, v, v};
  });
  return Bytes(file.begin(), file.end());
}

inline std::map<std::string, Bytes> allSamples() {
  return {{"png", png()},     {"jpeg", jpeg()},      {"webp", webp()},   {"gif", gif()},
          {"bmp24", bmp24()}, {"bmp8", bmp8()},      {"bmp32", bmp32()}, {"bmp_rle8", bmpRle8()},
          {"ico", ico()},     {"ico_png", icoPng()}, {"wbmp", wbmp()},   {"dng", dng()}};
}

}  // namespace codectest
