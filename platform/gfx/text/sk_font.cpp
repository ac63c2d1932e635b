/*
 * Turns a typeface's font-unit data into sizes, bounds and outlines for one font setting, and text
 * into glyph IDs. Outlines and glyph bounds go through the matrix of unitsToFont, while getMetrics
 * scales its values directly. measureText is built on the others: textToGlyphs finds the glyphs,
 * getWidthsBounds measures them, and the results are laid along one line. Glyphs map one to one
 * from code points, without kerning or ligatures.
 */
#include "platform/gfx/text/sk_font.h"

#include <vector>

#include "platform/gfx/core/sk_utf.h"
#include "platform/gfx/geom/sk_paint.h"

namespace {

sk_sp<SkTypeface> defaultTypeface() { return SkFontMgr::RefDefault()->legacyMakeTypeface(nullptr, SkFontStyle()); }

}  // namespace

SkFont::SkFont() : typeface_(defaultTypeface()) {}

// The pointer is tested before it is moved from; a null typeface is replaced by the default one.
SkFont::SkFont(sk_sp<SkTypeface> typeface, SkScalar size) : typeface_(typeface ? std::move(typeface) : defaultTypeface()) {
  setSize(size);
}

SkFont::SkFont(sk_sp<SkTypeface> typeface, SkScalar size, SkScalar scaleX, SkScalar skewX) : SkFont(std::move(typeface), size) {
  scaleX_ = scaleX;
  skewX_ = skewX;
}

void SkFont::setTypeface(sk_sp<SkTypeface> tf) { typeface_ = tf ? std::move(tf) : defaultTypeface(); }

// Maps font units to the font's size. At size 20 with 1000 units per em, s is 0.02, and a scaleX_
// of 0.5 makes the horizontal factor 0.01. Skew shifts x in proportion to y, so points on the
// baseline stay put.
SkMatrix SkFont::unitsToFont() const {
  float upem = typeface_ ? typeface_->faceMetrics().unitsPerEm : 1000.f;
  float s = size_ / upem;
  return SkMatrix::MakeAll(s * scaleX_, s * skewX_, 0, 0, s, 0, 0, 0, 1);
}

SkScalar SkFont::getMetrics(SkFontMetrics* out) const {
  SkFontMetrics m;
  if (typeface_) {
    const auto& f = typeface_->faceMetrics();
    float s = size_ / f.unitsPerEm;
    m.fAscent = f.ascent * s;
    m.fDescent = f.descent * s;
    m.fLeading = f.leading * s;
    m.fTop = f.bounds.fTop * s;
    m.fBottom = f.bounds.fBottom * s;
    // Horizontal values also take scaleX_, vertical ones do not; skew is not reflected in either.
    m.fXMin = f.bounds.fLeft * s * scaleX_;
    m.fXMax = f.bounds.fRight * s * scaleX_;
    m.fAvgCharWidth = f.avgCharWidth * s * scaleX_;
    m.fMaxCharWidth = f.maxAdvance * s * scaleX_;
    m.fXHeight = f.xHeight * s;
    m.fCapHeight = f.capHeight * s;
    m.fUnderlinePosition = f.underlinePosition * s;
    m.fUnderlineThickness = f.underlineThickness * s;
    m.fFlags = SkFontMetrics::kUnderlinePositionIsValid_Flag | SkFontMetrics::kUnderlineThicknessIsValid_Flag;
  }
  if (out) *out = m;
  // The recommended line spacing. Ascent is negative above the baseline, so subtracting it adds
  // its height: -8 and 2 with no leading give 10.
  return m.fDescent - m.fAscent + m.fLeading;
}

// Without a typeface the arrays are left untouched, so callers should fill them beforehand. Either
// array may be null.
void SkFont::getWidthsBounds(const SkGlyphID glyphs[], int count, SkScalar widths[], SkRect bounds[],
                             const SkPaint* paint) const {
  if (!typeface_ || count <= 0) return;
  SkMatrix m = unitsToFont();
  // A stroke straddles the outline, so half its width lies outside.
  float stroke = paint && paint->getStyle() != SkPaint::kFill_Style ? paint->getStrokeWidth() / 2 : 0;
  for (int i = 0; i < count; ++i) {
    SkTypeface::Glyph g = typeface_->glyph(glyphs[i]);
    if (widths) widths[i] = g.advance * m.getScaleX();
    // Empty bounds stay empty even when stroking; otherwise a space would gain a box from the
    // outset alone.
    if (bounds) bounds[i] = g.bounds.isEmpty() ? SkRect::MakeEmpty() : m.mapRect(g.bounds).makeOutset(stroke, stroke);
  }
}

void SkFont::getPaths(const SkGlyphID glyphs[], int count,
                      void (*proc)(const SkPath* pathOrNull, const SkMatrix& mx, void* ctx), void* ctx) const {
  if (!typeface_ || !proc) return;
  SkMatrix m = unitsToFont();
  for (int i = 0; i < count; ++i) {
    SkTypeface::Glyph g = typeface_->glyph(glyphs[i]);
    // The path is in font units and proc has to apply m itself. It belongs to this iteration's
    // glyph, so proc must copy it to keep it. Glyphs without an outline still get a call, with
    // null.
    proc(g.path.isEmpty() ? nullptr : &g.path, m, ctx);
  }
}

bool SkFont::getPath(SkGlyphID glyph, SkPath* path) const {
  if (!typeface_ || !path) return false;
  SkTypeface::Glyph g = typeface_->glyph(glyph);
  *path = g.path;
  path->transform(unitsToFont());
  // For a glyph without an outline the result is false, but the caller's path has already been
  // overwritten.
  return !g.path.isEmpty();
}

SkGlyphID SkFont::unicharToGlyph(SkUnichar uni) const { return typeface_ ? typeface_->unicharToGlyph(uni) : 0; }

// Returns how many glyphs the text needs, whatever fits: maxGlyphCount limits the writes, not the
// result, and a null glyphs array just counts.
int SkFont::textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                         int maxGlyphCount) const {
  if (!text) return 0;
  std::vector<SkUnichar> chars;
  const auto* bytes = static_cast<const uint8_t*>(text);
  switch (encoding) {
    case SkTextEncoding::kUTF8: {
      const char* p = static_cast<const char*>(text);
      const char* end = p + byteLength;
      while (p < end) {
        SkUnichar c = SkUTF::NextUTF8(&p, end);
        // Malformed UTF-8 ends the decoding; characters before it are kept.
        if (c < 0) break;
        chars.push_back(c);
      }
      break;
    }
    case SkTextEncoding::kUTF16: {
      const uint16_t* p = static_cast<const uint16_t*>(text);
      const uint16_t* end = p + byteLength / 2;
      while (p < end) {
        SkUnichar c = *p++;
        // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An
        // unpaired surrogate passes through as its own value.
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        chars.push_back(c);
      }
      break;
    }
    case SkTextEncoding::kUTF32:
      // Assembled bytewise as little-endian, which needs no alignment; a trailing group of under
      // four bytes is dropped.
      for (size_t i = 0; i + 4 <= byteLength; i += 4) chars.push_back(SkUnichar(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24)));
      break;
    case SkTextEncoding::kGlyphID: {
      int n = int(byteLength / 2);
      for (int i = 0; glyphs && i < std::min(n, maxGlyphCount); ++i) glyphs[i] = static_cast<const SkGlyphID*>(text)[i];
      return n;
    }
  }
  for (size_t i = 0; glyphs && i < chars.size() && int(i) < maxGlyphCount; ++i) glyphs[i] = unicharToGlyph(chars[i]);
  return int(chars.size());
}

SkScalar SkFont::measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds,
                             const SkPaint* paint) const {
  // The first pass counts, so that the second can fill an array of exactly that size.
  int n = textToGlyphs(text, byteLength, encoding, nullptr, 0);
  std::vector<SkGlyphID> glyphs(size_t(std::max(n, 0)));
  textToGlyphs(text, byteLength, encoding, glyphs.data(), n);
  std::vector<SkScalar> widths(glyphs.size());
  std::vector<SkRect> rects(glyphs.size());
  getWidthsBounds(glyphs.data(), n, widths.data(), rects.data(), paint);
  SkScalar x = 0;
  SkRect all = SkRect::MakeEmpty();
  for (int i = 0; i < n; ++i) {
    // Bounds are relative to each glyph's own origin, so they are moved to the pen position before
    // it advances. With widths 6 and 5, the second glyph's box shifts by 6 and the result is 11.
    all.join(rects[size_t(i)].makeOffset(x, 0));
    x += widths[size_t(i)];
  }
  if (bounds) *bounds = all;
  return x;
}

// Typefaces are compared by identity, so two separate objects for the same face make the fonts
// unequal.
bool SkFont::operator==(const SkFont& o) const {
  return typeface_.get() == o.typeface_.get() && size_ == o.size_ && scaleX_ == o.scaleX_ && skewX_ == o.skewX_ &&
         edging_ == o.edging_ && hinting_ == o.hinting_ && subpixel_ == o.subpixel_ &&
         linearMetrics_ == o.linearMetrics_ && baselineSnap_ == o.baselineSnap_ && embolden_ == o.embolden_;
}
