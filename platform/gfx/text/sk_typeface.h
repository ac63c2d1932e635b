#pragma once
// Typefaces: one face of a font file, read through FreeType. Glyph advances, bounds and
// outlines are kept in font units (y down) and scaled by SkFont, so one cache serves every
// size. Shaping reads the same file through HarfBuzz (sk_shaper.h).
#include <memory>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_path.h"

using SkGlyphID = uint16_t;
using SkUnichar = int32_t;

class SkFontStyle {
 public:
  enum Weight { kThin_Weight = 100, kExtraLight_Weight = 200, kLight_Weight = 300, kNormal_Weight = 400,
                kMedium_Weight = 500, kSemiBold_Weight = 600, kBold_Weight = 700, kExtraBold_Weight = 800,
                kBlack_Weight = 900 };
  enum Width { kCondensed_Width = 3, kNormal_Width = 5, kExpanded_Width = 7 };
  enum Slant { kUpright_Slant, kItalic_Slant, kOblique_Slant };

  constexpr SkFontStyle(int weight, int width, Slant slant) : weight_(weight), width_(width), slant_(slant) {}
  constexpr SkFontStyle() : SkFontStyle(kNormal_Weight, kNormal_Width, kUpright_Slant) {}
  int weight() const { return weight_; }
  int width() const { return width_; }
  Slant slant() const { return slant_; }
  bool operator==(const SkFontStyle& o) const { return weight_ == o.weight_ && width_ == o.width_ && slant_ == o.slant_; }
  static constexpr SkFontStyle Normal() { return {}; }
  static constexpr SkFontStyle Bold() { return {kBold_Weight, kNormal_Width, kUpright_Slant}; }
  static constexpr SkFontStyle Italic() { return {kNormal_Weight, kNormal_Width, kItalic_Slant}; }

 private:
  int weight_, width_;
  Slant slant_;
};

class SkTypeface : public SkRefCnt {
 public:
  // The face at index of a font file; null when FreeType cannot open it as a scalable font.
  static sk_sp<SkTypeface> MakeFromFile(const char path[], int index = 0);
  ~SkTypeface() override;

  struct FaceMetrics {  // font units, y down (ascent negative)
    float unitsPerEm = 1000;
    float ascent = 0, descent = 0, leading = 0;
    float avgCharWidth = 0, maxAdvance = 0;
    float xHeight = 0, capHeight = 0;
    float underlinePosition = 0, underlineThickness = 0;
    SkRect bounds = SkRect::MakeEmpty();
  };
  struct Glyph {  // font units, y down
    float advance = 0;
    SkRect bounds = SkRect::MakeEmpty();
    SkPath path;
  };

  uint32_t uniqueID() const { return id_; }
  const SkString& filePath() const { return path_; }
  int faceIndex() const { return index_; }
  SkFontStyle fontStyle() const { return style_; }
  void getFamilyName(SkString* name) const { *name = family_; }
  int countGlyphs() const { return glyphCount_; }
  const FaceMetrics& faceMetrics() const { return metrics_; }
  // 0 when the face has no glyph for the character.
  SkGlyphID unicharToGlyph(SkUnichar c) const;
  // The glyph's outline, advance and bounds; empty for an id past the face's glyphs.
  Glyph glyph(SkGlyphID id) const;
  // The HarfBuzz font (hb_font_t*, scaled to font units) shared by every shaping call.
  void* harfBuzzFont() const;

 private:
  struct Impl;
  SkTypeface(std::unique_ptr<Impl> impl, SkString path, int index);
  std::unique_ptr<Impl> impl_;
  uint32_t id_;
  SkString path_;
  int index_;
  SkString family_;
  SkFontStyle style_;
  int glyphCount_ = 0;
  FaceMetrics metrics_;
};
