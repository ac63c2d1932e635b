#pragma once
// Text shaping over HarfBuzz with ICU's line breaks. The text is split into runs by the face
// that has each character (the font's own, else a fallback face of the font manager), shaped
// run by run, and wrapped greedily at line-break opportunities within the width (a word wider
// than the width is broken between clusters). The run handler is called line by line:
// beginLine, runInfo for each run, commitRunInfo once, then runBuffer and commitRunBuffer for
// each run, and commitLine.
#include <memory>

#include "platform/gfx/text/sk_font.h"

class SkShaper {
 public:
  class RunHandler {
   public:
    virtual ~RunHandler() = default;
    struct Range {
      size_t fBegin = 0, fSize = 0;
      size_t begin() const { return fBegin; }
      size_t size() const { return fSize; }
      size_t end() const { return fBegin + fSize; }
    };
    struct RunInfo {
      const SkFont& fFont;
      uint8_t fBidiLevel;
      SkVector fAdvance;
      size_t glyphCount;
      Range utf8Range;
    };
    struct Buffer {
      SkGlyphID* glyphs;     // required
      SkPoint* positions;    // required: absolute, from point
      SkPoint* offsets;      // optional: when set, positions hold advances only
      uint32_t* clusters;    // optional: UTF-8 byte offsets into the shaped text
      SkPoint point;         // where the run starts
    };
    virtual void beginLine() = 0;
    virtual void runInfo(const RunInfo&) = 0;
    virtual void commitRunInfo() = 0;
    virtual Buffer runBuffer(const RunInfo&) = 0;
    virtual void commitRunBuffer(const RunInfo&) = 0;
    virtual void commitLine() = 0;
  };

  // Fallback faces come from fontMgr, or from the default manager when it is null.
  static std::unique_ptr<SkShaper> Make(sk_sp<SkFontMgr> fontMgr = nullptr);
  ~SkShaper();

  // Shapes UTF-8 text (invalid sequences end it) left to right; width is the wrap width (a
  // huge or infinite width keeps one line).
  void shape(const char* utf8, size_t utf8Bytes, const SkFont& font, bool leftToRight, SkScalar width,
             RunHandler* handler) const;

 private:
  explicit SkShaper(sk_sp<SkFontMgr> fontMgr) : fontMgr_(std::move(fontMgr)) {}
  sk_sp<SkFontMgr> fontMgr_;
};
