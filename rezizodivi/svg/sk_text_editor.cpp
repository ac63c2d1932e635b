/*
 * Turns keys, mouse, typed text and input-method compositions into edits of editor_, which holds
 * and lays out the text, and paints it with caret and selection. The handlers share caret_,
 * anchor_ (none unless a selection is open) and the composition range. Keys, mouse and typed text
 * move the caret through moveTo(), which keeps the selection consistent; a composition sets caret_
 * directly. Keys that edit, paste and typed text set contentChanged_, and isContentChanged() then
 * rebuilds the escaped content_. setCoords() uses the minimum size that setFont() measures, so the
 * font is set first.
 */
#include "rezizodivi/svg/sk_text_editor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/core/sk_utf.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/pixel_extent.h"
#include "rezizodivi/view/escape_xml.h"

namespace SkPlainTextEditor {
namespace {

// One override shared by all editors, built on first use; while it is empty now() reads the real
// clock.
std::function<TextEditor::Clock::time_point()>& clockOverride() {
  static std::function<TextEditor::Clock::time_point()> now;
  return now;
}

TextEditor::Clock::time_point now() { return clockOverride() ? clockOverride()() : TextEditor::Clock::now(); }

// The host's clipboard functions while a window is attached.
const rodezi::WindowEventIO* windowIO() { return Singleton<rodezi::WindowEventIO>::existing(); }

}  // namespace

void TextEditor::SetClockForTesting(std::function<Clock::time_point()> now) { clockOverride() = std::move(now); }

TextEditor::TextEditor() : lastBlink_(now()) {
  options_.styleValue = 0.6f;
}

// Shows the caret and starts a full interval, so it stays visible while the user types.
void TextEditor::restartBlink() {
  caretHidden_ = false;
  lastBlink_ = now();
}

// The selecting flag says that an extending move set the anchor; whenever the anchor is
// cleared the flag goes with it, or the next Shift-press would find it set and start no
// selection.
bool TextEditor::moveTo(TextPosition candidate) {
  // Not taken when the candidate is none or the caret is already there, as with Left at the start
  // of the text. The selection is closed in that case too.
  bool taken = !candidate.isNone() && candidate != caret_;
  if (taken) {
    if (selecting_) {
      anchor_ = TextPosition();
      selecting_ = false;
    }
    caret_ = candidate;
  } else {
    anchor_ = TextPosition();
    selecting_ = false;
  }
  return taken;
}

bool TextEditor::moveTo(TextPosition candidate, bool extend) {
  bool taken = !candidate.isNone() && candidate != caret_;
  if (taken) {
    // The first extending move drops the anchor at the old caret and later ones leave it. From
    // byte 3, extending to 5 and then 8 selects 3 to 8; a plain move then clears the anchor.
    if (selecting_ != extend) {
      anchor_ = extend ? caret_ : TextPosition();
      selecting_ = extend;
    }
    caret_ = candidate;
  } else if (!extend) {
    anchor_ = TextPosition();
    selecting_ = false;
  }
  return taken;
}

void TextEditor::focus() {
  focused_ = true;
  restartBlink();
  caret_ = editor_.move(Editor::Movement::kEnd, TextPosition());
}

void TextEditor::blur() {
  focused_ = selecting_ = mouseDown_ = caretHidden_ = false;
  // Removes unfinished composition text while its range is still known; clearing the range first
  // would leave that text in the document.
  onTextEdit("", 0, 0);
  compositionEnd_ = compositionStart_ = anchor_ = TextPosition();
}

bool TextEditor::checkStale() {
  if (!focused_) return false;
  Clock::time_point t = now();
  // Whole milliseconds, rounded down: 499.9 ms counts as 499 and does not yet complete an interval
  // of 500. A true result means the caret has toggled and needs a repaint.
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(t - lastBlink_).count() / 1000;
  if (blinkInterval_ != 0 && elapsed < blinkInterval_) return false;
  caretHidden_ = !caretHidden_;
  lastBlink_ = t;
  return true;
}

void TextEditor::setFont(SkFont font) {
  SkFontMetrics metrics;
  float spacing = font.getMetrics(&metrics);
  // Stands in for a missing character width or line spacing; a size of 20 gives about 22. The font
  // is measured before it is moved into the editor below.
  int fallback = ceilToPixelExtent(1.1f * font.getSize());
  minimum_[0] = metrics.fAvgCharWidth > 0 ? ceilToPixelExtent(metrics.fAvgCharWidth) : fallback;
  minimum_[1] = spacing > 0 ? ceilToPixelExtent(spacing) : fallback;
  editor_.setFont(std::move(font));
}

void TextEditor::setStyle(uint32_t textColor, uint32_t caretColor, float value) {
  options_.foregroundColor = SkColor4f::FromColor(textColor);
  options_.cursorColor = SkColor4f::FromColor(caretColor);
  options_.styleValue = value;
}

void TextEditor::setBackground(uint32_t color, float marginX, float marginY) {
  options_.backgroundColor = SkColor4f::FromColor(color);
  options_.backgroundMarginX = marginX;
  options_.backgroundMarginY = marginY;
}

void TextEditor::setCoords(int marginX, int marginY, int x, int y, int width) {
  marginX_ = marginX, marginY_ = marginY, x_ = x, y_ = y;
  // Leaves room for at least one minimum width between the margins. With margin 4, minimum 10 and
  // a requested width of 12, the box becomes 18 and the text gets 10.
  width_ = std::max(width, 2 * marginX + minimum_[0]);
  editor_.setWidth(width_ - 2 * marginX);
}

SkRect TextEditor::getBounds() const {
  float height = float(2 * marginY_ + std::max(editor_.getHeight(), minimum_[1]));
  return SkRect::MakeXYWH(float(x_), float(y_), float(width_), height);
}

SkRect TextEditor::getTightBounds() const {
  int w = 0;
  // Shrinks the box to the widest line but not beyond width_: a widest line of 50 with margins of
  // 4 gives 58 in a box of 200. Lines without a blob add nothing.
  for (const auto& line : editor_.lines())
    if (line.fBlob) w = std::max(w, ceilToPixelExtent(line.fBlob->bounds().width()));
  float width = float(std::min(width_, 2 * marginX_ + std::max(w, minimum_[0])));
  float height = float(2 * marginY_ + std::max(editor_.getHeight(), minimum_[1]));
  return SkRect::MakeXYWH(float(x_), float(y_), width, height);
}

bool TextEditor::isContentChanged() {
  // Asking clears the flag, so a second call returns false until the next edit.
  if (!contentChanged_) return false;
  contentChanged_ = false;
  content_.reset();
  const auto& lines = editor_.lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) content_.append("&#x000A;");
    EscapeXML::toEscapeMarkup(lines[i].fText.begin(), int(lines[i].fText.size()), content_);
  }
  return true;
}

void TextEditor::updateContent(const SkString& text) {
  content_ = text;
  // The end position lies far past any real text, so the range covers all of it. contentChanged_
  // is not touched, so text set here does not count as a user's edit.
  editor_.remove({0, 0}, {SIZE_MAX - 1, SIZE_MAX - 1});
  SkString plain = EscapeXML::fromEscapeMarkup(text);
  editor_.insert({0, 0}, plain.c_str(), plain.size());
}

void TextEditor::onPaint(SkCanvas* canvas) {
  if (!canvas) {
    editor_.paint(nullptr, Editor::PaintOpts());
    return;
  }
  int count = canvas->getSaveCount();
  canvas->save();
  canvas->translate(float(x_ + marginX_), float(y_ + marginY_));
  // Works on a copy, so hiding the caret with a transparent colour leaves the real colour in
  // options_ for the next frame.
  Editor::PaintOpts options = options_;
  if (caretHidden_ || !focused_) options.cursorColor = {0, 0, 0, 0};
  if (!anchor_.isNone()) options.selectionBegin = anchor_, options.selectionEnd = caret_;
  if (composing()) options.compositionBegin = compositionStart_, options.compositionEnd = compositionEnd_;
  options.cursor = caret_;
  editor_.paint(canvas, options);
  canvas->restoreToCount(count);
}

void TextEditor::deleteRange(Editor::Movement direction) {
  // An open selection is removed whole and the direction ignored; otherwise the range is one step
  // from the caret.
  TextPosition end = anchor_.isNone() ? editor_.move(direction, caret_) : anchor_;
  moveTo(editor_.remove(caret_, end));
  contentChanged_ = true;
}

void TextEditor::insertAndStep(const std::string& text) {
  editor_.insert(caret_, text.data(), text.size());
  // Steps by code points, not bytes: "aéb" has 4 bytes but takes 3 moves.
  int steps = SkUTF::CountUTF8(text.data(), text.size());
  for (int i = 0; i < steps; ++i) moveTo(editor_.move(Editor::Movement::kRight, caret_));
}

void TextEditor::copySelection() {
  const rodezi::WindowEventIO* io = windowIO();
  if (anchor_.isNone()) return;
  // The first call only measures; the second fills a buffer with one more byte for the terminator.
  // The buffer is freed right after the host's function returns, so the host must copy the text
  // during the call.
  size_t size = editor_.copy(anchor_, caret_);
  if (size == 0 || !io || !io->setClipboardText) return;
  char* buffer = static_cast<char*>(std::malloc(size + 1));
  if (!buffer) return;
  editor_.copy(anchor_, caret_, buffer);
  buffer[size] = '\0';
  io->setClipboardText(io->clipboardUserData, buffer);
  std::free(buffer);
}

void TextEditor::paste() {
  const rodezi::WindowEventIO* io = windowIO();
  if (!io || !io->getClipboardText) return;
  const char* text = io->getClipboardText(io->clipboardUserData);
  if (!text) return;
  std::string built;
  for (const char* c = text; *c; ++c) {
    if (*c == '\t')
      built += "  ";
    else
      built += *c;
  }
  insertAndStep(built);
  // The text was copied into built above, so the host's buffer is no longer needed.
  if (io->releaseClipboardText) io->releaseClipboardText(io->clipboardUserData, &text);
  contentChanged_ = true;
}

bool TextEditor::onKey(rodezi::Key key, rodezi::ModifierKey modifiers) {
  using M = Editor::Movement;
  // False leaves the key to the input method while it composes; otherwise every key is reported as
  // handled, even one that does nothing.
  if (composing()) return false;
  if (modifiers == 0) {
    switch (key) {
      case rodezi::kLeft: moveTo(editor_.move(M::kLeft, caret_)); break;
      case rodezi::kRight: moveTo(editor_.move(M::kRight, caret_)); break;
      case rodezi::kUp: moveTo(editor_.move(M::kUp, caret_)); break;
      case rodezi::kDown: moveTo(editor_.move(M::kDown, caret_)); break;
      case rodezi::kHome: moveTo(editor_.move(M::kHome, caret_)); break;
      case rodezi::kEnd: moveTo(editor_.move(M::kEnd, caret_)); break;
      case rodezi::kBack: deleteRange(M::kLeft); break;
      case rodezi::kDelete: deleteRange(M::kRight); break;
      case rodezi::kTab:
        onTextInput("  ");
        contentChanged_ = true;
        break;
      case rodezi::kOK:
        onTextInput("\n");
        contentChanged_ = true;
        break;
      default: break;
    }
    return true;
  }
  if (!(modifiers & (rodezi::kControl | rodezi::kCommand))) return true;
  bool extend = modifiers & rodezi::kShift;
  // True when only Control or Command is held, so adding Shift turns off copy, cut and paste but
  // makes the word moves extend the selection.
  bool plain = !(modifiers & ~(rodezi::kControl | rodezi::kCommand));
  switch (key) {
    case rodezi::kLeft: moveTo(editor_.move(M::kWordLeft, caret_), extend); break;
    case rodezi::kRight: moveTo(editor_.move(M::kWordRight, caret_), extend); break;
    case rodezi::kC:
      if (plain) copySelection();
      break;
    case rodezi::kX:
      // Without a selection deleteRange() would remove the step to the left of the caret, so cut
      // requires an anchor.
      if (plain && !anchor_.isNone()) {
        copySelection();
        deleteRange(M::kLeft);
      }
      break;
    case rodezi::kV:
      if (plain) paste();
      break;
    default: break;
  }
  return true;
}

bool TextEditor::onTextInput(const std::string& text) {
  // Takes out the provisional text first, or it would remain beside the final text.
  if (composing()) onTextEdit("", 0, 0);
  // The count is negative for invalid UTF-8 and 0 for empty text; neither is inserted.
  if (SkUTF::CountUTF8(text.data(), text.size()) <= 0) {
    logger::logE("<TextEditor>: text input \"%s\" is not utf8?", text.c_str());
    return true;
  }
  insertAndStep(text);
  restartBlink();
  contentChanged_ = true;
  return true;
}

bool TextEditor::onTextEdit(const std::string& text, int caretOffset, int) {
  // Each update replaces the previous one: the old range goes, the caret returns to where it was,
  // and the new text is inserted there.
  if (composing()) caret_ = editor_.remove(compositionStart_, compositionEnd_);
  compositionStart_ = compositionEnd_ = TextPosition();
  if (!text.empty()) {
    TextPosition start = caret_;
    TextPosition end = editor_.insert(start, text.data(), text.size());
    // Text the model refused (invalid UTF-8) leaves no composition that would hold the keys.
    if (end == start) return true;
    compositionStart_ = start;
    compositionEnd_ = end;
    // The host's offset is clamped into the composition.
    long offset = std::min<long>(std::max<long>(caretOffset, 0), long(text.size()));
    // The offset counts bytes from the start of the composition. With a start at byte 5, text
    // "abc" and an offset of 9, the clamp gives 3 and the caret lands on byte 8.
    caret_ = {start.fTextByteIndex + size_t(offset), start.fParagraphIndex};
    restartBlink();
  }
  return true;
}

bool TextEditor::onMouse(int x, int y, MouseState state, rodezi::ModifierKey modifiers) {
  if (state == MouseState::kDown) {
    mouseDown_ = true;
  } else if (state == MouseState::kUp) {
    mouseDown_ = false;
    return false;
  } else if (!mouseDown_) {
    return false;
  }
  // A press without Shift places the caret and closes any selection; movement with the button held
  // then extends from that point.
  bool extend = (modifiers & rodezi::kShift) || state != MouseState::kDown;
  SkPoint p = screenToPt({float(x), float(y)});
  SkIPoint at{int(p.fX) - marginX_, int(p.fY) - marginY_};
  return moveTo(editor_.getPosition(at), extend);
}

std::pair<bool, SkPoint> TextEditor::GetTextInputPos() {
  // Anchored to the start of a composition, so the point does not follow the caret as it moves
  // within the provisional text. The flag in the result is true only when the point differs from
  // the last one reported.
  SkRect r = editor_.getLocation(composing() ? compositionStart_ : caret_);
  SkPoint p{r.fLeft + float(x_ + marginX_), r.fBottom + float(y_ + marginY_)};
  if (p == lastInputPos_) return {false, p};
  lastInputPos_ = p;
  return {true, p};
}

}  // namespace SkPlainTextEditor
