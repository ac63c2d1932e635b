#pragma once
// A typeface at a size with its rendering flags. Measurements are the unhinted outlines and
// advances scaled to the size (hinting and baseline snapping are carried as flags; the
// raster layer draws glyphs unhinted).
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/text/sk_font_mgr.h"

class SkPaint;

enum class SkFontHinting { kNone, kSlight, kNormal, kFull };
enum class SkTextEncoding { kUTF8, kUTF16, kUTF32, kGlyphID };

struct SkFontMetrics {
  enum FontMetricsFlags { kUnderlineThicknessIsValid_Flag = 1, kUnderlinePositionIsValid_Flag = 2 };
  uint32_t fFlags = 0;
  SkScalar fTop = 0, fAscent = 0, fDescent = 0, fBottom = 0, fLeading = 0;
  SkScalar fAvgCharWidth = 0, fMaxCharWidth = 0, fXMin = 0, fXMax = 0, fXHeight = 0, fCapHeight = 0;
  SkScalar fUnderlineThickness = 0, fUnderlinePosition = 0;
};

class SkFont {
 public:
  enum class Edging { kAlias, kAntiAlias, kSubpixelAntiAlias };

  // The default manager's default face at size 12.
  SkFont();
  explicit SkFont(sk_sp<SkTypeface> typeface, SkScalar size = 12);
  SkFont(sk_sp<SkTypeface> typeface, SkScalar size, SkScalar scaleX, SkScalar skewX);

  SkTypeface* getTypeface() const { return typeface_.get(); }
  sk_sp<SkTypeface> refTypeface() const { return typeface_; }
  void setTypeface(sk_sp<SkTypeface> tf);
  SkScalar getSize() const { return size_; }
  void setSize(SkScalar size) { size_ = size >= 0 && std::isfinite(size) ? size : size_; }
  SkScalar getScaleX() const { return scaleX_; }
  void setScaleX(SkScalar s) { scaleX_ = s; }
  SkScalar getSkewX() const { return skewX_; }
  void setSkewX(SkScalar s) { skewX_ = s; }
  Edging getEdging() const { return edging_; }
  void setEdging(Edging e) { edging_ = e; }
  SkFontHinting getHinting() const { return hinting_; }
  void setHinting(SkFontHinting h) { hinting_ = h; }
  bool isSubpixel() const { return subpixel_; }
  void setSubpixel(bool b) { subpixel_ = b; }
  bool isLinearMetrics() const { return linearMetrics_; }
  void setLinearMetrics(bool b) { linearMetrics_ = b; }
  bool isBaselineSnap() const { return baselineSnap_; }
  void setBaselineSnap(bool b) { baselineSnap_ = b; }
  bool isEmbolden() const { return embolden_; }
  void setEmbolden(bool b) { embolden_ = b; }
  SkFont makeWithSize(SkScalar size) const {
    SkFont f = *this;
    f.setSize(size);
    return f;
  }

  // Fills the metrics; returns the line spacing (descent - ascent + leading).
  SkScalar getMetrics(SkFontMetrics* metrics) const;
  SkScalar getSpacing() const { return getMetrics(nullptr); }
  // Advances and tight outline bounds, relative to each glyph's origin; either may be null.
  void getWidthsBounds(const SkGlyphID glyphs[], int count, SkScalar widths[], SkRect bounds[],
                       const SkPaint* paint) const;
  void getWidths(const SkGlyphID glyphs[], int count, SkScalar widths[]) const {
    getWidthsBounds(glyphs, count, widths, nullptr, nullptr);
  }
  void getBounds(const SkGlyphID glyphs[], int count, SkRect bounds[], const SkPaint* paint) const {
    getWidthsBounds(glyphs, count, nullptr, bounds, paint);
  }
  // Calls back once a glyph with its outline in font units and the matrix that scales it to
  // this font (the outline is null for a glyph without one).
  void getPaths(const SkGlyphID glyphs[], int count,
                void (*glyphPathProc)(const SkPath* pathOrNull, const SkMatrix& mx, void* ctx), void* ctx) const;
  // The outline at this size; false when the glyph has none.
  bool getPath(SkGlyphID glyph, SkPath* path) const;
  // The matrix from font units to this font's space.
  SkMatrix unitsToFont() const;

  SkGlyphID unicharToGlyph(SkUnichar uni) const;
  // The glyphs of the text (UTF-8, UTF-16, UTF-32 or glyph ids); returns how many there are,
  // writing at most maxGlyphCount.
  int textToGlyphs(const void* text, size_t byteLength, SkTextEncoding encoding, SkGlyphID glyphs[],
                   int maxGlyphCount) const;
  // The advance of the text, with its bounds when asked.
  SkScalar measureText(const void* text, size_t byteLength, SkTextEncoding encoding, SkRect* bounds = nullptr,
                       const SkPaint* paint = nullptr) const;

  bool operator==(const SkFont& o) const;
  bool operator!=(const SkFont& o) const { return !(*this == o); }

 private:
  sk_sp<SkTypeface> typeface_;
  SkScalar size_ = 12, scaleX_ = 1, skewX_ = 0;
  Edging edging_ = Edging::kAntiAlias;
  SkFontHinting hinting_ = SkFontHinting::kNormal;
  bool subpixel_ = false, linearMetrics_ = false, baselineSnap_ = true, embolden_ = false;
};
