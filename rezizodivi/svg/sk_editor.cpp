/*
 * Holds editable text as a list of paragraphs, applies edits to their bytes and draws the result.
 * An edit marks the paragraphs it touched dirty and sets needsReshape_; the next call that needs
 * geometry goes through reshape(), which shapes the dirty paragraphs with Shape() and stacks them
 * all from top to bottom. Caret moves, hit tests and painting then read those cached cells, line
 * ends and word flags. No paragraph keeps a line feed: insert splits at it, remove joins
 * paragraphs, and copy writes it back between them.
 */
#include "rezizodivi/svg/sk_editor.h"

#include <climits>
#include <cstring>

#include "platform/gfx/core/sk_utf.h"
#include "platform/gfx/geom/sk_rrect.h"
#include "rezizodivi/svg/sk_editor_shape.h"

namespace SkPlainTextEditor {
namespace {

bool isContinuation(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// Steps back from the middle of a code point to its first byte: in a text of one two-byte
// character, 1 becomes 0. An index equal to the size stays, as there is no byte there to look at.
size_t alignBack(const StringSlice& text, size_t i) {
  while (i > 0 && i < text.size() && isContinuation(text.begin()[i])) --i;
  return i;
}

// Within [begin, end): the index whose cell's left edge is nearest x; the lower one on a tie.
size_t closestX(const std::vector<SkRect>& rects, size_t begin, size_t end, SkScalar x) {
  if (begin >= end) return begin;
  size_t best = begin;
  float bestDistance = FLT_MAX;
  for (size_t i = begin; i < end && i < rects.size(); ++i) {
    float d = std::fabs(rects[i].fLeft - x);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

}  // namespace

StringSlice::StringSlice(StringSlice&& that) noexcept
    : ptr_(std::move(that.ptr_)), length_(that.length_), capacity_(that.capacity_) {
  that.length_ = that.capacity_ = 0;
}

StringSlice& StringSlice::operator=(StringSlice&& that) noexcept {
  if (this != &that) {
    ptr_ = std::move(that.ptr_);
    length_ = that.length_;
    capacity_ = that.capacity_;
    that.length_ = that.capacity_ = 0;
  }
  return *this;
}

StringSlice& StringSlice::operator=(const StringSlice& that) {
  if (this != &that) {
    length_ = 0;
    insert(0, that.begin(), that.size());
  }
  return *this;
}

void StringSlice::insert(size_t offset, const char* text, size_t length) {
  if (!length) return;
  offset = std::min(offset, length_);
  size_t needed = length_ + length;
  if (needed > capacity_) {
    size_t capacity = (needed + 15) / 16 * 16;
    char* grown = static_cast<char*>(std::realloc(ptr_.get(), capacity));
    if (!grown) std::abort();  // out of memory ends the program
    (void)ptr_.release();
    // realloc has already freed or reused the old block, so the pointer was released first; a
    // plain reset would free it a second time.
    ptr_.reset(grown);
    capacity_ = capacity;
  }
  char* p = ptr_.get();
  // Opens the gap by moving the tail, which may overlap itself: for two bytes put at 2 into
  // "abef", "ef" goes from 2 to 4.
  std::memmove(p + offset + length, p + offset, length_ - offset);
  if (text)
    std::memcpy(p + offset, text, length);
  else
    std::memset(p + offset, 0, length);
  length_ = needed;
}

void StringSlice::remove(size_t offset, size_t length) {
  if (offset >= length_) return;
  // The clamp lets a caller pass SIZE_MAX for everything up to the end, as Editor::remove does.
  length = std::min(length, length_ - offset);
  char* p = ptr_.get();
  std::memmove(p + offset, p + offset + length, length_ - offset - length);
  length_ -= length;
}

Editor::Editor() = default;

// Callers also set needsReshape_, without which reshape() would not look at the line. The old
// cells and line ends stay until then, so they must not be read before a reshape.
void Editor::markDirty(TextLine* line) {
  line->fBlob = nullptr;
  line->fShaped = false;
  std::vector<bool>().swap(line->fWordBoundaries);
}

void Editor::setFont(SkFont font) {
  if (font == font_) return;
  font_ = std::move(font);
  needsReshape_ = true;
  for (auto& l : lines_) markDirty(&l);
}

void Editor::setWidth(int width) {
  if (width == width_) return;
  width_ = width;
  needsReshape_ = true;
  for (auto& l : lines_) markDirty(&l);
}

// Maps a position to one that exists: a paragraph index past the last gives the end of the text,
// so an unset position does too, and a byte index past the end gives the paragraph's end. Without
// paragraphs the result {0, 0} names none, so test lines_ before indexing with it.
Editor::TextPosition Editor::normalize(TextPosition pos) const {
  if (lines_.empty()) return {0, 0};
  if (pos.fParagraphIndex >= lines_.size()) return {lines_.back().fText.size(), lines_.size() - 1};
  const StringSlice& text = lines_[pos.fParagraphIndex].fText;
  pos.fTextByteIndex = alignBack(text, std::min(pos.fTextByteIndex, text.size()));
  return pos;
}

Editor::TextPosition Editor::move(Movement move, TextPosition pos) const {
  if (lines_.empty()) return {0, 0};
  // Vertical and word moves read the shaping, which an edit may have dropped.
  reshape();
  pos = normalize(pos);
  const TextLine& line = lines_[pos.fParagraphIndex];
  size_t L = line.fText.size(), B = pos.fTextByteIndex, P = pos.fParagraphIndex;
  const auto& ends = line.fLineEndOffsets;
  auto lineOf = [&](size_t byte) {  // the index of the first line end past byte
    // A byte equal to a line end belongs to the next visual line: with ends {6, 12}, byte 5 gives
    // 0, byte 6 gives 1 and byte 12 gives 2, the last line, whose end is not in the list.
    return size_t(std::upper_bound(ends.begin(), ends.end(), byte) - ends.begin());
  };
  auto cellX = [&](const TextLine& l, size_t byte) { return byte < l.fCursorPos.size() ? l.fCursorPos[byte].fLeft : 0.f; };
  switch (move) {
    case Movement::kLeft:
      if (B == 0) return P > 0 ? TextPosition{lines_[P - 1].fText.size(), P - 1} : pos;
      --B;
      while (B > 0 && isContinuation(line.fText.begin()[B])) --B;
      return {B, P};
    case Movement::kRight:
      if (B == L) return P + 1 < lines_.size() ? TextPosition{0, P + 1} : pos;
      ++B;
      while (B < L && isContinuation(line.fText.begin()[B])) ++B;
      return {B, P};
    case Movement::kHome: {
      size_t f = lineOf(B);
      return {f == 0 ? 0 : ends[f - 1], P};
    }
    case Movement::kEnd: {
      size_t f = lineOf(B);
      if (f < ends.size()) return {ends[f] == 0 ? 0 : ends[f] - 1, P};
      return {L, P};
    }
    case Movement::kUp: {
      SkScalar x = cellX(line, B);
      size_t f = lineOf(B);
      if (f > 0) {
        pos.fTextByteIndex = closestX(line.fCursorPos, f >= 2 ? ends[f - 2] : 0, ends[f - 1], x);
      } else if (P > 0) {
        const TextLine& above = lines_[P - 1];
        // The first visual line leads to the last one of the paragraph above, its end cell
        // included. In the first paragraph neither branch applies and the position stays.
        size_t begin = above.fLineEndOffsets.empty() ? 0 : above.fLineEndOffsets.back();
        pos = {closestX(above.fCursorPos, begin, above.fCursorPos.size(), x), P - 1};
      }
      return normalize(pos);
    }
    case Movement::kDown: {
      SkScalar x = cellX(line, B);
      size_t f = lineOf(B);
      if (f < ends.size()) {
        size_t end = f + 1 < ends.size() ? ends[f + 1] : line.fCursorPos.size();
        pos.fTextByteIndex = closestX(line.fCursorPos, ends[f], end, x);
      } else if (P + 1 < lines_.size()) {
        const TextLine& below = lines_[P + 1];
        size_t end = below.fLineEndOffsets.empty() ? below.fCursorPos.size() : below.fLineEndOffsets.front();
        pos = {closestX(below.fCursorPos, 0, end, x), P + 1};
      } else {
        pos.fTextByteIndex = L;
      }
      return normalize(pos);
    }
    case Movement::kWordLeft: {
      if (B == 0) return this->move(Movement::kLeft, pos);
      const auto& words = line.fWordBoundaries;
      // Steps before it tests, so a caret already on a boundary leaves it. For "ab cd" the flags
      // are at 0, 2 and 3: from 5 this stops at 3, then 2, then 0. Without flags it runs to the
      // paragraph's start.
      do {
        --B;
      } while (B > 0 && !(B < words.size() && words[B]));
      return normalize({B, P});
    }
    case Movement::kWordRight: {
      if (B == L) return this->move(Movement::kRight, pos);
      const auto& words = line.fWordBoundaries;
      do {
        ++B;
      } while (B < L && !(B < words.size() && words[B]));
      return normalize({B, P});
    }
    default:
      return pos;
  }
}

Editor::TextPosition Editor::insert(TextPosition pos, const char* utf8Text, size_t byteLen) {
  if (byteLen == 0 || !utf8Text || SkUTF::CountUTF8(utf8Text, byteLen) < 0) return pos;
  needsReshape_ = true;
  if (lines_.empty()) {
    pos = {0, 0};
    lines_.emplace_back(StringSlice(utf8Text, byteLen));
  } else {
    pos = normalize(pos);
    TextLine& line = lines_[pos.fParagraphIndex];
    line.fText.insert(pos.fTextByteIndex, utf8Text, byteLen);
    markDirty(&line);
  }
  TextLine& line = lines_[pos.fParagraphIndex];
  size_t feeds = size_t(std::count(line.fText.begin(), line.fText.end(), '\n'));
  if (feeds) {
    // The bytes are taken out first because inserting into lines_ may move the paragraphs and
    // leave the reference dangling; from here on they are reached by index.
    StringSlice whole = std::move(line.fText);
    lines_.insert(lines_.begin() + long(pos.fParagraphIndex) + 1, feeds, TextLine());
    const char* start = whole.begin();
    const char* end = whole.end();
    for (size_t i = 0; i <= feeds; ++i) {
      // There are feeds + 1 pieces, the last one ending at the text's end, so memchr finds a feed
      // for each of the others. Putting "a\nb" into "xy" at 1 makes "xa\nby" and then the
      // paragraphs "xa" and "by".
      const char* stop = i < feeds ? static_cast<const char*>(std::memchr(start, '\n', size_t(end - start))) : end;
      TextLine& piece = lines_[pos.fParagraphIndex + i];
      piece.fText = StringSlice(start, size_t(stop - start));
      markDirty(&piece);
      start = stop + 1;
    }
  }
  return {pos.fTextByteIndex + byteLen, pos.fParagraphIndex};
}

Editor::TextPosition Editor::remove(TextPosition pos1, TextPosition pos2) {
  TextPosition start = normalize(pos1), end = normalize(pos2);
  if (end < start) std::swap(start, end);
  if (start == end || lines_.empty()) return start;
  needsReshape_ = true;
  if (start.fParagraphIndex == end.fParagraphIndex) {
    TextLine& line = lines_[start.fParagraphIndex];
    line.fText.remove(start.fTextByteIndex, end.fTextByteIndex - start.fTextByteIndex);
    markDirty(&line);
    return start;
  }
  TextLine& first = lines_[start.fParagraphIndex];
  const TextLine& last = lines_[end.fParagraphIndex];
  // Cuts the first paragraph at the start and appends what follows the end in the last one: "abc"
  // and "def" from byte 1 to byte 2 become "af". The append must come before the erase, which
  // destroys the bytes it reads.
  first.fText.remove(start.fTextByteIndex, SIZE_MAX);
  first.fText.insert(start.fTextByteIndex, last.fText.begin() + end.fTextByteIndex,
                     last.fText.size() - end.fTextByteIndex);
  markDirty(&first);
  lines_.erase(lines_.begin() + long(start.fParagraphIndex) + 1, lines_.begin() + long(end.fParagraphIndex) + 1);
  return start;
}

size_t Editor::copy(TextPosition pos1, TextPosition pos2, char* dst) const {
  TextPosition start = normalize(pos1), end = normalize(pos2);
  if (end < start) std::swap(start, end);
  if (start == end || lines_.empty()) return 0;
  size_t n = 0;
  // n grows even without a destination, so one call with null gives the size for a second one.
  // From byte 1 of "abc" over an empty paragraph to byte 1 of "de" it counts 5: "bc", two line
  // feeds and "d".
  auto put = [&](const char* bytes, size_t length) {
    if (dst && length) std::memcpy(dst + n, bytes, length);
    n += length;
  };
  if (start.fParagraphIndex == end.fParagraphIndex) {
    const StringSlice& t = lines_[start.fParagraphIndex].fText;
    put(t.begin() + start.fTextByteIndex, end.fTextByteIndex - start.fTextByteIndex);
    return n;
  }
  const StringSlice& first = lines_[start.fParagraphIndex].fText;
  put(first.begin() + start.fTextByteIndex, first.size() - start.fTextByteIndex);
  for (size_t p = start.fParagraphIndex + 1; p < end.fParagraphIndex; ++p) {
    put("\n", 1);
    put(lines_[p].fText.begin(), lines_[p].fText.size());
  }
  put("\n", 1);
  put(lines_[end.fParagraphIndex].fText.begin(), end.fTextByteIndex);
  return n;
}

void Editor::reshapeAll() { reshape(); }

void Editor::reshape() const {
  if (!needsReshape_) return;
  // After a change to an editor without text, one empty paragraph is added so that there is a
  // caret cell and a height.
  if (lines_.empty()) lines_.emplace_back();
  for (TextLine& line : lines_) {
    if (line.fShaped) continue;
    ParagraphShape shape = Shape(line.fText.begin(), line.fText.size(), font_, locale_, float(width_));
    line.fBlob = std::move(shape.blob);
    line.fLineEndOffsets = std::move(shape.lineBreakOffsets);
    line.fCursorPos = std::move(shape.glyphBounds);
    line.fWordBoundaries = std::move(shape.wordBreaks);
    line.fHeight = shape.verticalAdvance;
    line.fShaped = true;
  }
  // Origins are set anew for all paragraphs, as one changed height moves everything below: heights
  // 20, 40 and 20 give 0, 20 and 60, and a total of 80.
  int y = 0;
  for (TextLine& line : lines_) {
    line.fOrigin = {0, y};
    y += line.fHeight;
  }
  height_ = y;
  needsReshape_ = false;
}

Editor::TextPosition Editor::getPosition(SkIPoint xy) {
  reshape();
  TextPosition approximate;
  for (size_t j = 0; j < lines_.size(); ++j) {
    const TextLine& line = lines_[j];
    // A band reaches to the next paragraph's top, the last one down to INT_MAX, so a point under
    // the text belongs to the last paragraph. The blob's bounds are joined for glyphs that reach
    // outside the band.
    SkIRect band = SkIRect::MakeLTRB(0, line.fOrigin.fY, width_, j + 1 < lines_.size() ? lines_[j + 1].fOrigin.fY : INT_MAX);
    if (line.fBlob) band.join(line.fBlob->bounds().roundOut().makeOffset(line.fOrigin.fX, line.fOrigin.fY));
    if (!band.contains(xy.fX, xy.fY)) continue;
    SkPoint local{float(xy.fX - line.fOrigin.fX), float(xy.fY - line.fOrigin.fY)};
    for (size_t i = 0; i < line.fCursorPos.size(); ++i) {
      const SkRect& r = line.fCursorPos[i];
      if (!IsUnsetRect(r) && r.contains(local.fX, local.fY)) return {i, j};
    }
    // No cell was hit, so the paragraph's start or end stands in. The search goes on, because
    // bands may overlap and a later paragraph may hold the exact cell.
    approximate = {xy.fX <= line.fOrigin.fX ? 0 : line.fText.size(), j};
  }
  return approximate;
}

SkRect Editor::getLocation(TextPosition cursor) {
  reshape();
  if (lines_.empty()) return SkRect::MakeEmpty();
  cursor = normalize(cursor);
  const TextLine& line = lines_[cursor.fParagraphIndex];
  SkRect r = cursor.fTextByteIndex < line.fCursorPos.size() ? line.fCursorPos[cursor.fTextByteIndex] : SkRect::MakeEmpty();
  return SkRect::MakeLTRB(r.fLeft - 1, r.fTop, r.fLeft + 1, r.fBottom).makeOffset(float(line.fOrigin.fX), float(line.fOrigin.fY));
}

void Editor::paint(SkCanvas* canvas, PaintOpts options) {
  reshape();
  if (!canvas) return;
  if (options.backgroundColor.fA == 1 && !lines_.empty()) {
    const TextLine& last = lines_.back();
    float textEnd = last.fText.size() < last.fCursorPos.size() ? last.fCursorPos[last.fText.size()].fLeft : 0;
    float w = 2 * options.backgroundMarginX + textEnd;
    float h = 2 * options.backgroundMarginY + float(height_);
    canvas->save();
    canvas->translate(-options.backgroundMarginX, -options.backgroundMarginY);
    SkRect box = SkRect::MakeWH(w, h);
    canvas->clipRect(box, SkClipOp::kIntersect, true);
    SkPaint bg(options.backgroundColor);
    bg.setAntiAlias(true);
    canvas->drawRRect(SkRRect::MakeRectXY(box, 3, 3), bg);
    canvas->restore();
  }
  auto cellAt = [&](TextPosition p) {
    const TextLine& line = lines_[p.fParagraphIndex];
    SkRect r = p.fTextByteIndex < line.fCursorPos.size() ? line.fCursorPos[p.fTextByteIndex] : SkRect::MakeEmpty();
    return r.makeOffset(float(line.fOrigin.fX), float(line.fOrigin.fY));
  };
  // Steps from a to b by code points, calling each position on the way.
  auto eachBetween = [&](TextPosition a, TextPosition b, const auto& visit) {
    a = normalize(a), b = normalize(b);
    if (b < a) std::swap(a, b);
    // The end of a paragraph is visited too when the range goes on into the next, so its end cell
    // shows the selected line feed.
    for (TextPosition p = a; p < b;) {
      visit(p);
      TextPosition next = move(Movement::kRight, p);
      if (next == p) break;
      p = next;
    }
  };
  if (options.selectionBegin != options.selectionEnd) {
    SkPaint selection(options.selectionColor);
    eachBetween(options.selectionBegin, options.selectionEnd, [&](TextPosition p) { canvas->drawRect(cellAt(p), selection); });
  }
  if (options.compositionBegin != options.compositionEnd) {
    SkPaint underline(options.foregroundColor);
    underline.setStyle(SkPaint::kStroke_Style);
    underline.setAntiAlias(true);
    underline.setStrokeWidth(1);
    float s = font_.getSize() / 14;
    const SkScalar intervals[] = {s, 1.5f * s, s, 1.5f * s};
    underline.setPathEffect(SkPathEffects::MakeCompose(SkDashPathEffect::Make(intervals, 4, 0),
                                                       SkDiscretePathEffect::Make(0, 0, 0)));
    eachBetween(options.compositionBegin, options.compositionEnd, [&](TextPosition p) {
      SkRect r = cellAt(p);
      canvas->drawLine(r.fLeft, r.fBottom, r.fRight, r.fBottom, underline);
    });
  }
  if (options.cursorColor.fA == 1 && !lines_.empty()) {
    SkPaint caret(options.cursorColor);
    canvas->drawRect(getLocation(options.cursor), caret);
  }
  // Text is drawn last so that it stays on top of the selection and the caret. Empty paragraphs
  // have no blob.
  SkPaint text(options.foregroundColor);
  text.setAntiAlias(true);
  for (const TextLine& line : lines_)
    if (line.fBlob) canvas->drawTextBlob(line.fBlob, float(line.fOrigin.fX), float(line.fOrigin.fY), text);
}

}  // namespace SkPlainTextEditor
