// Readers of our own for BMP (1 to 32 bits, palettes, bit fields, RLE4 and RLE8), ICO (its
// largest entry, embedded PNG or BMP with the AND mask) and WBMP (type 0, one bit a pixel).
// Every offset and length comes from the file, so each is checked against the data.
#include <cstring>
#include <vector>

#include "platform/gfx/codec/codec_formats.h"

namespace gfx::codec {
namespace {

// Both readers build the number byte by byte, so neither alignment nor the host's byte order
// matters. They check no bounds; callers do that first.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

enum Compression : uint32_t { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

// What parseDib learns from the header and the decoders then rely on. The pixels offset is
// relative to the buffer that was parsed, so a Dib is only meaningful together with that same
// buffer.
struct Dib {
  int width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = kRGB;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  std::vector<uint32_t> palette;     // 0xAARRGGBB, opaque
  size_t pixels = 0;                 // offset of the colour data in the buffer
  bool andMask = false;              // an ICO entry: a 1-bit transparency mask follows
};

// Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, which round up to 12 bytes.
size_t rowStride(int width, int bpp) { return (size_t(width) * size_t(bpp) + 31) / 32 * 4; }

// Reads the DIB header at offset; pixelOffset is the file's offset of the colour data, or 0
// for an ICO entry, where it follows the palette.
bool parseDib(const uint8_t* base, size_t size, size_t offset, size_t pixelOffset, bool ico, Dib* dib) {
  // Comparing offset first keeps the subtraction from wrapping; the same pattern recurs in the
  // checks below.
  if (offset > size || size - offset < 12) return false;
  const uint8_t* h = base + offset;
  uint32_t headerSize = le32(h);
  if (headerSize < 12 || headerSize > size - offset) return false;
  size_t paletteEntry = 4;
  int64_t width, height;
  // The 12-byte header has 16-bit dimensions, three-byte palette entries and no compression field,
  // so compression stays kRGB.
  if (headerSize == 12) {
    width = int16_t(le16(h + 4));
    height = int16_t(le16(h + 6));
    dib->bpp = le16(h + 10);
    paletteEntry = 3;
  } else {
    if (headerSize < 40) return false;
    width = int32_t(le32(h + 4));
    height = int32_t(le32(h + 8));
    dib->bpp = le16(h + 14);
    dib->compression = le32(h + 16);
  }
  uint32_t colorsUsed = headerSize >= 40 ? le32(h + 32) : 0;
  if (height < 0) {
    dib->topDown = true;
    // Negating in 64 bits also works for the lowest 32-bit height, whose positive value does not
    // fit an int.
    height = -height;
  }
  if (ico) {
    // A 32 by 32 icon declares a height of 64.
    height /= 2;  // colour rows, then the mask rows
    dib->andMask = true;
  }
  if (width <= 0 || height <= 0) return false;
  dib->width = int(std::min<int64_t>(width, INT32_MAX));
  dib->height = int(std::min<int64_t>(height, INT32_MAX));
  size_t after = offset + headerSize;
  switch (dib->compression) {
    case kRGB:
      if (dib->bpp != 1 && dib->bpp != 4 && dib->bpp != 8 && dib->bpp != 16 && dib->bpp != 24 && dib->bpp != 32) return false;
      // Uncompressed 16-bit pixels carry no masks in the file; these are the standard five bits
      // per channel.
      if (dib->bpp == 16) {
        dib->masks[0] = 0x7C00, dib->masks[1] = 0x03E0, dib->masks[2] = 0x001F;
      }
      break;
    case kRLE8:
      // Run-length data is refused when top-down, since decodeRle counts its rows from the bottom.
      if (dib->bpp != 8 || dib->topDown) return false;
      break;
    case kRLE4:
      if (dib->bpp != 4 || dib->topDown) return false;
      break;
    case kBitfields:
    case kAlphaBitfields: {
      if (dib->bpp != 16 && dib->bpp != 32) return false;
      int count = dib->compression == kAlphaBitfields ? 4 : 3;
      // The masks are part of a V2+ header, or follow a 40-byte one.
      size_t at = headerSize >= 52 ? offset + 40 : after;
      if (at > size || size - at < size_t(count) * 4) return false;
      for (int i = 0; i < count; ++i) dib->masks[i] = le32(base + at + size_t(i) * 4);
      if (headerSize >= 56) dib->masks[3] = le32(h + 52);
      // Masks outside the header push the colour data back by their own size; masks inside it are
      // already covered by headerSize.
      if (headerSize < 52) after += size_t(count) * 4;
      break;
    }
    default:
      return false;
  }
  if (dib->bpp <= 8) {
    // Zero means a full palette, 16 entries at 4 bits. A larger count than the depth can index is
    // capped.
    size_t entries = colorsUsed ? std::min<uint32_t>(colorsUsed, 1u << dib->bpp) : (1u << dib->bpp);
    if (after > size || (size - after) / paletteEntry < entries) return false;
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* e = base + after + i * paletteEntry;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
      dib->palette.push_back(0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0]);
    }
    after += entries * paletteEntry;
  }
  dib->pixels = pixelOffset ? pixelOffset : after;
  // This guarantees pixels <= size, which decodeDib needs for its unsigned subtraction.
  return dib->pixels <= size;
}

// Extracts a masked channel, widened to 8 bits.
uint8_t channel(uint32_t value, uint32_t mask) {
  // An empty mask must leave here, since the search for its lowest set bit would never end
  // properly.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t bits = mask >> shift;
  int width = 0;
  while (width < 32 && ((bits >> width) & 1)) ++width;
  uint32_t v = (value & mask) >> shift;
  uint32_t max = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1);
  // Scales to the full range: with mask 0x7C00 the value 0x4000 gives 16 of 31, hence 16 * 255 /
  // 31 = 131. The product is 64-bit because a wide mask would overflow 32.
  return uint8_t(uint64_t(v) * 255 / max);
}

// Stores blue, green, red, alpha in memory order, without premultiplying; the decoders below do
// that once their rows are final.
void put(uint8_t* row, int x, uint32_t argb) {
  row[x * 4 + 0] = uint8_t(argb), row[x * 4 + 1] = uint8_t(argb >> 8), row[x * 4 + 2] = uint8_t(argb >> 16);
  row[x * 4 + 3] = uint8_t(argb >> 24);
}

uint32_t paletteColor(const Dib& dib, unsigned index) {
  // A palette may be shorter than the depth allows, so an index past its end reads as opaque black
  // instead of out of bounds.
  return index < dib.palette.size() ? dib.palette[index] : 0xFF000000u;
}

// The run-length forms: pixels the runs do not reach stay transparent.
SkCodec::Result decodeRle(const uint8_t* base, size_t size, const Dib& dib, uint8_t* bgra, size_t rowBytes) {
  size_t at = dib.pixels;
  int x = 0, y = 0;  // y counts from the bottom
  // Drops pixels outside the image but still advances x, so runs and jumps that leave the bitmap
  // cannot write beyond it.
  auto pixel = [&](unsigned index) {
    if (x < dib.width && y < dib.height) put(bgra + size_t(dib.height - 1 - y) * rowBytes, x, paletteColor(dib, index));
    ++x;
  };
  // The padding after an absolute run may step past the end of the data.
  auto left = [&] { return at < size ? size - at : 0; };
  while (y < dib.height) {
    if (left() < 2) return SkCodec::kIncompleteInput;
    uint8_t count = base[at], code = base[at + 1];
    at += 2;
    if (count) {
      // In RLE4 the two halves of code alternate: count 5 with code 0x2B paints 2, B, 2, B, 2. A
      // run is clipped at the right edge and does not wrap to the next row.
      for (int i = 0; i < count && x < dib.width; ++i)
        pixel(dib.bpp == 8 ? code : (i % 2 == 0 ? code >> 4 : code & 0x0F));
      continue;
    }
    if (code == 0) {  // end of line
      x = 0, ++y;
    } else if (code == 1) {  // end of bitmap
      return SkCodec::kSuccess;
    } else if (code == 2) {  // delta
      if (left() < 2) return SkCodec::kIncompleteInput;
      // The jump paints nothing. It may carry y past the top row, which ends the loop.
      x += base[at], y += base[at + 1];
      at += 2;
    } else {  // absolute run of code pixels, padded to 16 bits
      // Five RLE4 pixels take 3 bytes, and the step below rounds that to 4. Only the 3 are
      // required to be present, so a final run may lack its padding.
      size_t bytes = dib.bpp == 8 ? code : (size_t(code) + 1) / 2;
      if (left() < bytes) return SkCodec::kIncompleteInput;
      for (int i = 0; i < code; ++i) {
        uint8_t b = base[at + (dib.bpp == 8 ? size_t(i) : size_t(i) / 2)];
        pixel(dib.bpp == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F));
      }
      at += (bytes + 1) & ~size_t(1);
    }
  }
  return SkCodec::kSuccess;
}

SkCodec::Result decodeDib(const uint8_t* base, size_t size, const Dib& dib, uint8_t* bgra, size_t rowBytes) {
  if (dib.compression == kRLE8 || dib.compression == kRLE4) {
    SkCodec::Result r = decodeRle(base, size, dib, bgra, rowBytes);
    // Premultiplies even after an incomplete decode, so the rows that did arrive are in the form
    // callers get from a full one.
    for (int y = 0; y < dib.height; ++y) PremultiplyRow(bgra + size_t(y) * rowBytes, dib.width);
    return r;
  }
  size_t stride = rowStride(dib.width, dib.bpp);
  size_t available = size - dib.pixels;
  // Only whole rows are decoded: with data for three and a half of ten rows, three are drawn and
  // the result is kIncompleteInput.
  int rows = int(std::min<size_t>(size_t(dib.height), stride ? available / stride : 0));
  bool anyAlpha = false;
  // Only 32-bit images can carry alpha here; an alpha mask on a 16-bit one is not used.
  bool alphaChannel = dib.bpp == 32 && (dib.compression == kRGB || dib.masks[3] != 0);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = base + dib.pixels + size_t(r) * stride;
    int y = dib.topDown ? r : dib.height - 1 - r;
    uint8_t* row = bgra + size_t(y) * rowBytes;
    for (int x = 0; x < dib.width; ++x) {
      uint32_t argb;
      switch (dib.bpp) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        case 1: argb = paletteColor(dib, (src[x / 8] >> (7 - x % 8)) & 1); break;
        // Even pixels sit in the high half of the byte.
        case 4: argb = paletteColor(dib, (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
        case 8: argb = paletteColor(dib, src[x]); break;
        case 16: {
          uint32_t v = le16(src + size_t(x) * 2);
          argb = 0xFF000000u | (uint32_t(channel(v, dib.masks[0])) << 16) | (uint32_t(channel(v, dib.masks[1])) << 8) |
                 channel(v, dib.masks[2]);
          break;
        }
        case 24: {
          const uint8_t* p = src + size_t(x) * 3;
          argb = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
          break;
        }
        default: {
          uint32_t v = le32(src + size_t(x) * 4);
          if (dib.compression == kRGB) {
            argb = v;  // BGRA bytes; the alpha byte is checked below
          } else {
            uint32_t a = dib.masks[3] ? channel(v, dib.masks[3]) : 255;
            argb = (a << 24) | (uint32_t(channel(v, dib.masks[0])) << 16) | (uint32_t(channel(v, dib.masks[1])) << 8) |
                   channel(v, dib.masks[2]);
          }
          break;
        }
      }
      if (alphaChannel && (argb >> 24)) anyAlpha = true;
      put(row, x, argb);
    }
  }
  // A 32-bit image whose alpha bytes are all 0 means no alpha at all.
  bool opaqueAlpha = alphaChannel && !anyAlpha;
  // Without this, premultiplying by an alpha of 0 would turn the whole picture to transparent
  // black.
  if (opaqueAlpha) {
    for (int y = 0; y < dib.height; ++y)
      for (int x = 0; x < dib.width; ++x) bgra[size_t(y) * rowBytes + size_t(x) * 4 + 3] = 255;
  }
  SkCodec::Result result = rows < dib.height ? SkCodec::kIncompleteInput : SkCodec::kSuccess;
  // Real alpha takes precedence over the mask. All colour rows must be present too, because the
  // mask's position is counted from their end.
  if (dib.andMask && (!alphaChannel || opaqueAlpha) && rows == dib.height) {
    // The mask has its own row length: 48 pixels at one bit take 8 bytes, whatever the colour
    // depth.
    size_t maskStride = rowStride(dib.width, 1);
    size_t maskAt = dib.pixels + stride * size_t(dib.height);
    for (int r = 0; r < dib.height; ++r) {
      // A mask that is cut short leaves the remaining rows as they were decoded.
      if (maskAt > size || (size - maskAt) / maskStride < size_t(r) + 1) break;  // no mask rows left
      const uint8_t* m = base + maskAt + size_t(r) * maskStride;
      int y = dib.topDown ? r : dib.height - 1 - r;
      uint8_t* row = bgra + size_t(y) * rowBytes;
      // A set bit makes the pixel fully transparent, clearing its colour as well as its alpha.
      for (int x = 0; x < dib.width; ++x)
        if ((m[x / 8] >> (7 - x % 8)) & 1) std::memset(row + size_t(x) * 4, 0, 4);
    }
  }
  // Premultiplying comes last, since the alpha fill and the mask above both change what it works
  // from.
  for (int y = 0; y < dib.height; ++y) PremultiplyRow(bgra + size_t(y) * rowBytes, dib.width);
  return result;
}

// Serves both BMP files and ICO entries. It holds the parsed header by value, so decoding does not
// read it again, and its data must be the buffer parseDib saw: the whole file for a BMP, the entry
// alone for an ICO.
class DibCodec final : public SkCodec {
 public:
  DibCodec(const Dib& dib, SkEncodedImageFormat format, sk_sp<SkData> data)
      : SkCodec({dib.width, dib.height}, false, format, std::move(data)), dib_(dib) {}

 protected:
  Result onDecode(SkISize, uint8_t* bgra, size_t rowBytes) override {
    return decodeDib(data()->bytes(), data()->size(), dib_, bgra, rowBytes);
  }

 private:
  Dib dib_;
};

// An ICO entry stored as PNG: its own codec over the entry's bytes.
class EmbeddedCodec final : public SkCodec {
 public:
  // The base is initialised before inner_, so the dimensions are read while inner still owns the
  // codec.
  EmbeddedCodec(std::unique_ptr<SkCodec> inner, sk_sp<SkData> data)
      : SkCodec(inner->dimensions(), false, SkEncodedImageFormat::kICO, std::move(data)), inner_(std::move(inner)) {}

 protected:
  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    // The inner codec writes premultiplied pixels straight into the caller's buffer, so nothing is
    // left to convert here.
    return inner_->getPixels(SkImageInfo::MakeN32Premul(size.fWidth, size.fHeight), bgra, rowBytes);
  }

 private:
  std::unique_ptr<SkCodec> inner_;
};

// Draws set bits white and clear bits black, both opaque, which makes premultiplying needless.
class WbmpCodec final : public SkCodec {
 public:
  WbmpCodec(SkISize size, size_t pixels, sk_sp<SkData> data)
      : SkCodec(size, true, SkEncodedImageFormat::kWBMP, std::move(data)), pixels_(pixels) {}

 protected:
  Result onDecode(SkISize size, uint8_t* bgra, size_t rowBytes) override {
    // Rows are padded to a whole byte only, so 10 pixels take 2 bytes, not the 4 of a BMP row. The
    // width is never 0, as MakeWbmp refuses that, so the division below is defined.
    size_t stride = (size_t(size.fWidth) + 7) / 8;
    size_t available = data()->size() - pixels_;
    for (int y = 0; y < size.fHeight; ++y) {
      // No first row at all is invalid input; a later gap is incomplete, with the rows above it
      // drawn.
      if (available / stride < size_t(y) + 1) return y ? kIncompleteInput : kInvalidInput;
      const uint8_t* src = data()->bytes() + pixels_ + size_t(y) * stride;
      uint8_t* row = bgra + size_t(y) * rowBytes;
      for (int x = 0; x < size.fWidth; ++x) put(row, x, (src[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    return kSuccess;
  }

 private:
  size_t pixels_;
};

// WBMP's multi-byte integer: 7 bits a byte, high bit set on all but the last.
bool readMultiByte(const uint8_t* p, size_t size, size_t* at, uint32_t* value) {
  *value = 0;
  // Five bytes are the most a 32-bit value needs, which also bounds the loop on hostile lengths.
  // The bytes 0x81 0x00 give 1 * 128 + 0 = 128, and at is left just after the last byte read.
  for (int i = 0; i < 5; ++i) {
    if (*at >= size) return false;
    uint8_t b = p[(*at)++];
    *value = (*value << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

}  // namespace

// A null return with result untouched means the data is not a BMP; once the signature matches,
// every failure also sets result. MakeIco follows the same convention.
std::unique_ptr<SkCodec> MakeBmp(sk_sp<SkData> data, SkCodec::Result* result) {
  if (data->size() < 2 || data->bytes()[0] != 'B' || data->bytes()[1] != 'M') return nullptr;
  Dib dib;
  // The length test runs first, because the colour data's offset is read from bytes 10 to 13 of
  // the 14-byte file header.
  if (data->size() < 14 || !parseDib(data->bytes(), data->size(), 14, le32(data->bytes() + 10), false, &dib)) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  if (!AcceptSize(dib.width, dib.height, "BMP")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<DibCodec>(dib, SkEncodedImageFormat::kBMP, std::move(data));
}

std::unique_ptr<SkCodec> MakeIco(sk_sp<SkData> data, SkCodec::Result* result) {
  const uint8_t* p = data->bytes();
  if (data->size() < 6 || le16(p) != 0 || (le16(p + 2) != 1 && le16(p + 2) != 2) || le16(p + 4) == 0) return nullptr;
  size_t count = le16(p + 4);
  // Dividing the space after the 6-byte header by the entry size shows whether the whole directory
  // is present: 22 bytes hold one entry.
  if ((data->size() - 6) / 16 < count) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  // The largest entry, by its declared size (0 stands for 256).
  size_t best = count;
  int64_t bestArea = -1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + i * 16;
    int64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    uint32_t length = le32(e + 8), offset = le32(e + 12);
    // Entries that are empty or reach outside the file are passed over, so one bad entry does not
    // spoil the others.
    if (offset > data->size() || length > data->size() - offset || length == 0) continue;
    // The strict comparison keeps the first of several entries of equal size.
    if (w * h > bestArea) bestArea = w * h, best = i;
  }
  if (best == count) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  const uint8_t* e = p + 6 + best * 16;
  size_t offset = le32(e + 12), length = le32(e + 8);
  sk_sp<SkData> entry = SkData::MakeSubset(data.get(), offset, length);
  // This start value doubles as a marker: if MakePng fails and leaves it alone, the entry is taken
  // for a BMP; any other value is reported as the PNG's own failure.
  SkCodec::Result inner = SkCodec::kUnimplemented;
  if (auto png = MakePng(entry, &inner)) return std::make_unique<EmbeddedCodec>(std::move(png), std::move(entry));
  if (inner != SkCodec::kUnimplemented) {
    *result = inner;
    return nullptr;
  }
  Dib dib;
  // An entry starts directly with the DIB header, without the file header, so its offset is 0 and
  // the colour data follows the palette.
  if (!parseDib(entry->bytes(), entry->size(), 0, 0, true, &dib)) {
    *result = SkCodec::kErrorInInput;
    return nullptr;
  }
  if (!AcceptSize(dib.width, dib.height, "ICO")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  return std::make_unique<DibCodec>(dib, SkEncodedImageFormat::kICO, std::move(entry));
}

// The format has no signature, so a header that does not fit returns null without setting result.
// Only an otherwise well-formed header with a refused size reports an error.
std::unique_ptr<SkCodec> MakeWbmp(sk_sp<SkData> data, SkCodec::Result* result) {
  const uint8_t* p = data->bytes();
  size_t at = 0;
  uint32_t type, width, height;
  if (!readMultiByte(p, data->size(), &at, &type) || type != 0) return nullptr;
  // The mask lets bits 5 and 6 take any value and requires the others to be 0.
  if (at >= data->size() || (p[at] & 0x9F) != 0) return nullptr;  // the fixed header byte
  ++at;
  if (!readMultiByte(p, data->size(), &at, &width) || !readMultiByte(p, data->size(), &at, &height) || !width ||
      !height)
    return nullptr;
  if (!AcceptSize(width, height, "WBMP")) {
    *result = SkCodec::kInvalidInput;
    return nullptr;
  }
  // Too little data for even one row: not a WBMP.
  if (data->size() - at < (size_t(width) + 7) / 8) return nullptr;
  // By now at lies within the data and at least one row follows it, so the codec's subtraction of
  // this offset cannot wrap.
  return std::make_unique<WbmpCodec>(SkISize{int(width), int(height)}, at, std::move(data));
}

}  // namespace gfx::codec
