/*
 * Lays one UTF-8 paragraph out at a given width and returns its glyph blob, a cell for each byte
 * index, the soft line ends, the height and the word flags. Shape() runs SkShaper with a
 * RunHandler, which places the runs line by line, collects the glyphs in a blob builder and hands
 * each run to set_character_bounds to fill the cells. The end cell is added after shaping, from
 * the pen position and metrics the handler was left with. Word boundaries come from ICU in a
 * separate pass over the same bytes.
 */
#include "rezizodivi/svg/sk_editor_shape.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>

#include "platform/gfx/core/sk_utf.h"
#include "platform/gfx/text/sk_shaper.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/pixel_extent.h"

namespace SkPlainTextEditor {
namespace {

using RunCallback = void (*)(void* context, const char* utf8Text, size_t utf8TextBytes, size_t glyphCount,
                             const SkGlyphID* glyphs, const SkPoint* positions, const uint32_t* clusters,
                             const SkFont& font);

bool isContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// Writes each cluster's cell into the paragraph's byte cells.
void set_character_bounds(void* context, const char* utf8Text, size_t utf8TextBytes, size_t glyphCount,
                          const SkGlyphID* glyphs, const SkPoint* positions, const uint32_t* clusters,
                          const SkFont& font) {
  auto* bounds = static_cast<std::vector<SkRect>*>(context);
  SkFontMetrics metrics;
  font.getMetrics(&metrics);
  std::vector<SkScalar> advances(glyphCount);
  font.getWidths(glyphs, int(glyphCount), advances.data());
  // A cluster ends where the next one starts (or, for the last, at the end of the text or past
  // the last cluster); looked up in the sorted starts, so a long run costs n log n, not n².
  std::vector<uint32_t> starts(clusters, clusters + glyphCount);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  size_t lastEnd = starts.empty() ? utf8TextBytes : std::max(utf8TextBytes, size_t(starts.back()) + 1);
  for (size_t i = 0; i < glyphCount;) {
    SkRect box = SkRect::MakeEmpty();
    bool first = true;
    size_t j = i;
    for (; j < glyphCount && clusters[j] == clusters[i]; ++j) {
      SkScalar a = advances[j];
      // A glyph with almost no advance is widened to 1 unit in its own direction, so its cell can
      // still be hit and seen.
      if (std::fabs(a) < 1) a = std::copysign(1.f, a);
      SkRect cell = SkRect::MakeLTRB(positions[j].fX, positions[j].fY + metrics.fAscent, positions[j].fX + a,
                                     positions[j].fY + metrics.fDescent).makeSorted();
      box = first ? cell : SkRect::MakeLTRB(std::min(box.fLeft, cell.fLeft), std::min(box.fTop, cell.fTop),
                                            std::max(box.fRight, cell.fRight), std::max(box.fBottom, cell.fBottom));
      first = false;
    }
    size_t begin = clusters[i];
    // The next start is found by value, not by glyph order, so runs whose clusters descend, as in
    // right-to-left text, work too.
    auto next = std::upper_bound(starts.begin(), starts.end(), clusters[i]);
    size_t end = next == starts.end() ? lastEnd : std::min(lastEnd, size_t(*next));
    if (begin < bounds->size()) {
      size_t limit = std::min(end, bounds->size());
      int codePoints = 0;
      for (size_t b = begin; b < limit; ++b)
        if (!isContinuation(uint8_t(utf8Text[b]))) ++codePoints;
      if (limit - begin <= 1 || codePoints <= 1) {
        (*bounds)[begin] = box;
      } else {
        // A cluster of several code points, such as a ligature, is cut into equal cells: three
        // letters 30 wide get 10 each. Continuation bytes keep the unset cell.
        SkScalar w = box.width() / SkScalar(codePoints), x = box.fLeft;
        for (size_t b = begin; b < limit; ++b) {
          if (isContinuation(uint8_t(utf8Text[b]))) continue;
          (*bounds)[b] = SkRect::MakeLTRB(x, box.fTop, x + w, box.fBottom);
          x += w;
        }
      }
    }
    i = j;
  }
}

// Builds the paragraph's blob line by line and reports every run's glyphs to the callback.
class RunHandler final : public SkShaper::RunHandler {
 public:
  RunHandler(const char* utf8Text, size_t textBytes) : utf8Text_(utf8Text), textBytes_(textBytes) {}
  void setRunCallback(RunCallback callback, void* context) {
    callback_ = callback;
    callbackContext_ = context;
  }
  sk_sp<SkTextBlob> makeBlob() { return builder_.make(); }
  SkPoint endPoint() const { return offset_; }
  SkPoint finalPosition() const { return current_; }
  SkScalar maxAscent() const { return maxAscent_; }
  SkScalar maxDescent() const { return maxDescent_; }
  const std::vector<size_t>& lineEndOffsets() const { return lineEndOffsets_; }

  void beginLine() override {
    // offset_ is the top of the line, current_ the pen that moves along it; the metrics start
    // again for each line.
    current_ = offset_;
    maxAscent_ = maxDescent_ = maxLeading_ = 0;
  }
  void runInfo(const RunInfo& info) override {
    SkFontMetrics m;
    info.fFont.getMetrics(&m);
    maxAscent_ = std::min(maxAscent_, m.fAscent);
    maxDescent_ = std::max(maxDescent_, m.fDescent);
    maxLeading_ = std::max(maxLeading_, m.fLeading);
  }
  // With the metrics of all the line's runs known, lowers the pen from the line's top to the
  // shared baseline; ascents are negative, hence the minus.
  void commitRunInfo() override { current_.fY -= maxAscent_; }
  Buffer runBuffer(const RunInfo& info) override {
    int glyphCount = int(std::min<size_t>(info.glyphCount, INT_MAX));
    int utf8Bytes = int(std::min<size_t>(info.utf8Range.size(), INT_MAX));
    const auto& run = builder_.allocRunTextPos(info.fFont, glyphCount, utf8Bytes);
    if (run.utf8text && utf8Text_) std::memcpy(run.utf8text, utf8Text_ + info.utf8Range.begin(), size_t(utf8Bytes));
    clusterOffset_ = info.utf8Range.begin();
    glyphCount_ = size_t(glyphCount);
    glyphs_ = run.glyphs;
    positions_ = run.points();
    clusters_ = run.clusters;
    return {run.glyphs, run.points(), nullptr, run.clusters, current_};
  }
  void commitRunBuffer(const RunInfo& info) override {
    // The callback must run before the loop below: it needs clusters counted from the paragraph's
    // start, while the blob needs them counted from the run's start. A run at byte 10 turns
    // cluster 12 into 2.
    if (callback_)
      callback_(callbackContext_, utf8Text_, info.utf8Range.end(), glyphCount_, glyphs_, positions_, clusters_,
                info.fFont);
    for (size_t i = 0; i < glyphCount_; ++i) clusters_[i] -= uint32_t(clusterOffset_);
    current_ += info.fAdvance;
    // Runs may come in visual order, so the furthest end seen counts, not the last one.
    textOffset_ = std::max(textOffset_, info.utf8Range.end());
  }
  void commitLine() override {
    // Keeps the ends strictly ascending, which the binary search in Editor::move relies on.
    if (lineEndOffsets_.empty() || textOffset_ > lineEndOffsets_.back()) lineEndOffsets_.push_back(textOffset_);
    offset_.fY += maxDescent_ + maxLeading_ - maxAscent_;
  }

 private:
  SkTextBlobBuilder builder_;
  std::vector<size_t> lineEndOffsets_;
  SkGlyphID* glyphs_ = nullptr;
  SkPoint* positions_ = nullptr;
  uint32_t* clusters_ = nullptr;
  RunCallback callback_ = nullptr;
  void* callbackContext_ = nullptr;
  const char* utf8Text_;
  size_t textBytes_;
  size_t textOffset_ = 0;
  size_t clusterOffset_ = 0;
  size_t glyphCount_ = 0;
  SkScalar maxAscent_ = 0, maxDescent_ = 0, maxLeading_ = 0;
  SkPoint current_{0, 0};
  SkPoint offset_{0, 0};
};

}  // namespace

ParagraphShape Shape(const char* utf8, size_t utf8Bytes, const SkFont& font, const char* locale, float width) {
  ParagraphShape result;
  // Invalid text is laid out as empty: no blob, just the end cell and the height of one line.
  if (SkUTF::CountUTF8(utf8, utf8Bytes) < 0) {
    utf8 = nullptr;
    utf8Bytes = 0;
  }
  std::unique_ptr<SkShaper> shaper = SkShaper::Make();
  float height = font.getMetrics(nullptr);
  RunHandler handler(utf8, utf8Bytes);
  if (utf8Bytes) {
    // Cells that shaping does not fill stay unset, such as those of continuation bytes. The end
    // cell is not here yet, so the callback's bound is the text length.
    result.glyphBounds.assign(utf8Bytes, SkRect::MakeLTRB(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX));
    handler.setRunCallback(set_character_bounds, &result.glyphBounds);
    shaper->shape(utf8, utf8Bytes, font, true, width, &handler);
    const auto& ends = handler.lineEndOffsets();
    // The last end is the paragraph's end and is left out: {6, 12, 15} becomes {6, 12}.
    if (ends.size() > 1) result.lineBreakOffsets.assign(ends.begin(), ends.end() - 1);
    height = std::max(height, handler.endPoint().fY);
    result.blob = handler.makeBlob();
  }
  SkPoint end = handler.finalPosition();
  SkScalar size = font.getSize();
  // Both are zero when no line was shaped; the pen is then at the top of the line instead of the
  // baseline, so the fallback cell starts there and uses the font's own metrics.
  if (handler.maxAscent() != 0 && handler.maxDescent() != 0) {
    result.glyphBounds.push_back(
        SkRect::MakeLTRB(end.fX, end.fY + handler.maxAscent(), end.fX + size, end.fY + handler.maxDescent()));
  } else {
    SkFontMetrics m;
    font.getMetrics(&m);
    result.glyphBounds.push_back(SkRect::MakeLTRB(end.fX, end.fY, end.fX + size, end.fY + m.fDescent - m.fAscent));
  }
  result.verticalAdvance = ceilToPixelExtent(height);
  result.wordBreaks = GetUtf8WordBoundaries(utf8, utf8Bytes, locale);
  return result;
}

}  // namespace SkPlainTextEditor

// Sets a flag at each byte offset where ICU sees a boundary, not just where words start: "hi you"
// gets 0, 2 and 3. The boundary at the text's end, 6, has no flag. If ICU cannot be set up, the
// flags stay false.
std::vector<bool> GetUtf8WordBoundaries(const char* begin, size_t byteCount, const char* locale) {
  std::vector<bool> result;
  if (byteCount == 0) return result;
  result.assign(byteCount, false);
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, begin, int64_t(byteCount), &status);
  if (U_FAILURE(status)) {
    logger::logW("Could not create utf8UText: %s", u_errorName(status));
    return result;
  }
  UBreakIterator* it = ubrk_open(UBRK_WORD, locale, nullptr, 0, &status);
  if (U_FAILURE(status) || !it) {
    utext_close(text);
    return result;
  }
  ubrk_setUText(it, text, &status);
  if (U_FAILURE(status)) {
    logger::logW("Could not setText on break iterator: %s", u_errorName(status));
  } else {
    for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it))
      if (b >= 0 && size_t(b) < byteCount) result[size_t(b)] = true;
  }
  ubrk_close(it);
  utext_close(text);
  return result;
}
