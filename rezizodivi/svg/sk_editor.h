#pragma once
// The text model under the text-box editor: paragraphs of UTF-8 text, each shaped into
// soft-wrapped lines at a fixed width, with a caret cell for every byte and word-start flags.
// Positions given to any operation are normalised first, so stale ones are accepted; every
// query that needs geometry (moves included) reshapes what an edit made dirty.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/text/sk_text_blob.h"

namespace SkPlainTextEditor {

struct FreeWrapper {
  void operator()(void* p) const { std::free(p); }
};

// The owned bytes of one paragraph, grown in steps of 16 and never shrunk.
class StringSlice {
 public:
  StringSlice() = default;
  StringSlice(const char* text, size_t length) { insert(0, text, length); }
  StringSlice(const StringSlice& that) { insert(0, that.begin(), that.size()); }
  StringSlice(StringSlice&& that) noexcept;
  StringSlice& operator=(StringSlice&& that) noexcept;
  StringSlice& operator=(const StringSlice& that);
  ~StringSlice() = default;

  const char* begin() const { return ptr_.get(); }
  const char* end() const { return ptr_ ? ptr_.get() + length_ : nullptr; }
  size_t size() const { return length_; }
  size_t capacity() const { return capacity_; }
  // Inserts length bytes at offset (clamped to the end); zeros when text is null.
  void insert(size_t offset, const char* text, size_t length);
  // Removes up to length bytes from offset.
  void remove(size_t offset, size_t length);

 private:
  std::unique_ptr<char, FreeWrapper> ptr_;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

class Editor {
 public:
  enum class Movement : int32_t { kNowhere, kLeft, kUp, kRight, kDown, kHome, kEnd, kWordLeft, kWordRight };

  struct TextPosition {
    size_t fTextByteIndex = SIZE_MAX;
    size_t fParagraphIndex = SIZE_MAX;
    // Unset positions ("none").
    bool isNone() const { return (fTextByteIndex & fParagraphIndex) == SIZE_MAX; }
    bool operator==(const TextPosition& o) const {
      return fTextByteIndex == o.fTextByteIndex && fParagraphIndex == o.fParagraphIndex;
    }
    bool operator!=(const TextPosition& o) const { return !(*this == o); }
    bool operator<(const TextPosition& o) const {
      return fParagraphIndex != o.fParagraphIndex ? fParagraphIndex < o.fParagraphIndex : fTextByteIndex < o.fTextByteIndex;
    }
  };

  struct PaintOpts {
    float backgroundMarginX = 0, backgroundMarginY = 0;
    SkColor4f backgroundColor{0, 0, 0, 0};  // the box is drawn only when fully opaque
    SkColor4f foregroundColor{0, 0, 0, 1};  // text and composition underline
    SkColor4f selectionColor{0.729f, 0.827f, 0.988f, 1};
    SkColor4f cursorColor{1, 0, 0, 1};      // the caret is drawn only when fully opaque
    float styleValue = 0;                   // carried, not drawn
    TextPosition selectionBegin, selectionEnd;
    TextPosition compositionBegin, compositionEnd;
    TextPosition cursor;
  };

  struct TextLine {
    StringSlice fText;
    sk_sp<SkTextBlob> fBlob;
    std::vector<SkRect> fCursorPos;       // one a byte index 0 to length, paragraph-relative
    std::vector<size_t> fLineEndOffsets;  // visual line ends but the last
    std::vector<bool> fWordBoundaries;
    SkIPoint fOrigin{0, 0};
    int fHeight = 0;
    bool fShaped = false;
    TextLine() = default;
    explicit TextLine(StringSlice text) : fText(std::move(text)) {}
  };

  Editor();

  void setFont(SkFont font);
  const SkFont& font() const { return font_; }
  void setWidth(int width);
  int getWidth() const { return width_; }
  // The text's height after the last reshape.
  int getHeight() const { return height_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  size_t lineCount() const { return lines_.size(); }

  TextPosition move(Movement move, TextPosition pos) const;
  // The position after the inserted bytes in the paragraph they went into (a split by line
  // feeds is not accounted for); pos unchanged for empty or invalid UTF-8 text.
  TextPosition insert(TextPosition pos, const char* utf8Text, size_t byteLen);
  // The earlier of the two, normalised.
  TextPosition remove(TextPosition pos1, TextPosition pos2);
  // The bytes between the positions, paragraphs joined by line feeds (dst may be null to
  // size the copy); no terminator.
  size_t copy(TextPosition pos1, TextPosition pos2, char* dst = nullptr) const;
  // The position at a point in editor coordinates; none without paragraphs.
  TextPosition getPosition(SkIPoint xy);
  // The 2-unit caret rectangle of the position in editor coordinates.
  SkRect getLocation(TextPosition cursor);
  // Reshapes; draws unless canvas is null.
  void paint(SkCanvas* canvas, PaintOpts options);
  void reshapeAll();

 private:
  TextPosition normalize(TextPosition pos) const;
  void markDirty(TextLine* line);
  void reshape() const;  // the shaping caches, also for const queries

  mutable std::vector<TextLine> lines_;
  int width_ = 0;
  mutable int height_ = 0;
  SkFont font_;
  mutable bool needsReshape_ = false;
  const char* locale_ = "en";
};

}  // namespace SkPlainTextEditor
