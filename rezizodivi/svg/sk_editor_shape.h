#pragma once
// Shaping of one text-box paragraph: soft-wrapped glyph runs, a caret cell for every byte and
// a word-start flag for every byte.
#include <cfloat>
#include <vector>

#include "platform/gfx/text/sk_text_blob.h"

namespace SkPlainTextEditor {

struct ParagraphShape {
  sk_sp<SkTextBlob> blob;                // null for empty text
  std::vector<size_t> lineBreakOffsets;  // where visual lines end, all but the last
  std::vector<SkRect> glyphBounds;       // one a byte plus one after the last; inner bytes of
                                         // a code point keep the unset rectangle
  std::vector<bool> wordBreaks;          // one a byte
  int verticalAdvance = 0;
};

// The rectangle of bytes that have no cell of their own.
inline bool IsUnsetRect(const SkRect& r) { return r.fLeft == -FLT_MAX; }

// Invalid UTF-8 is shaped as empty text.
ParagraphShape Shape(const char* utf8, size_t utf8Bytes, const SkFont& font, const char* locale, float width);

}  // namespace SkPlainTextEditor

// True at every byte where ICU's word break iterator puts a boundary; all false (with a
// warning line) when ICU cannot take the text.
std::vector<bool> GetUtf8WordBoundaries(const char* begin, size_t byteCount, const char* locale);
