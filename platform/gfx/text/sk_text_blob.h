#pragma once
// Immutable runs of glyphs, each run in one font and placed by default advances, by a point a
// glyph or by a rotation-scale transform (SkRSXform) a glyph; positioned runs may carry their
// UTF-8 text and one cluster a glyph.
#include <string>
#include <vector>

#include "platform/gfx/text/sk_font.h"

// The matrix of a rotation-scale transform.
inline SkMatrix SkRSXformMatrix(const SkRSXform& x) {
  return SkMatrix::MakeAll(x.fSCos, -x.fSSin, x.fTx, x.fSSin, x.fSCos, x.fTy, 0, 0, 1);
}

class SkTextBlob : public SkNVRefCnt<SkTextBlob> {
 public:
  enum class Positioning { kDefault, kHorizontal, kFull, kRSXform };
  struct Run {
    SkFont font;
    Positioning positioning = Positioning::kDefault;
    SkPoint offset{0, 0};             // default and horizontal runs: the run's origin
    std::vector<SkGlyphID> glyphs;
    std::vector<SkScalar> positions;  // x (horizontal), x and y (full), or four a glyph (RSXform)
    std::string text;
    std::vector<uint32_t> clusters;
    // Where the glyph's origin is and how it is turned, relative to the blob's origin.
    SkMatrix glyphMatrix(size_t i) const;
  };

  // The glyphs of the UTF-8 text, placed by their advances; null for empty text.
  static sk_sp<SkTextBlob> MakeFromString(const char* string, const SkFont& font);
  static sk_sp<SkTextBlob> MakeFromText(const void* text, size_t byteLength, const SkFont& font,
                                        SkTextEncoding encoding = SkTextEncoding::kUTF8);

  const SkRect& bounds() const { return bounds_; }
  uint32_t uniqueID() const { return id_; }
  const std::vector<Run>& runs() const { return runs_; }

 private:
  friend class SkTextBlobBuilder;
  SkTextBlob(std::vector<Run> runs, const SkRect& bounds);
  std::vector<Run> runs_;
  SkRect bounds_;
  uint32_t id_;
};

class SkTextBlobBuilder {
 public:
  struct RunBuffer {
    SkGlyphID* glyphs = nullptr;
    SkScalar* pos = nullptr;
    char* utf8text = nullptr;
    uint32_t* clusters = nullptr;
    SkPoint* points() const { return reinterpret_cast<SkPoint*>(pos); }
    SkRSXform* xforms() const { return reinterpret_cast<SkRSXform*>(pos); }
  };

  // Each buffer stays valid until the next allocation or make(); arrays start zeroed.
  const RunBuffer& allocRun(const SkFont& font, int count, SkScalar x, SkScalar y, const SkRect* bounds = nullptr);
  const RunBuffer& allocRunPosH(const SkFont& font, int count, SkScalar y, const SkRect* bounds = nullptr);
  const RunBuffer& allocRunPos(const SkFont& font, int count, const SkRect* bounds = nullptr);
  const RunBuffer& allocRunTextPos(const SkFont& font, int count, int textByteCount, const SkRect* bounds = nullptr);
  const RunBuffer& allocRunRSXform(const SkFont& font, int count);
  // The blob of the runs so far (null when there are none or all are empty); the builder
  // starts afresh.
  sk_sp<SkTextBlob> make();

 private:
  const RunBuffer& alloc(const SkFont& font, int count, SkTextBlob::Positioning positioning, int textBytes, SkPoint offset);
  std::vector<SkTextBlob::Run> runs_;
  RunBuffer buffer_;
};
