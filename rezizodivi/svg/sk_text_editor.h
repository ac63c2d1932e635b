#pragma once
// The interactive editor of a text box: caret and blink, selection by mouse and word moves,
// input-method composition, the key map with the clipboard keys, the box with its margins in
// canvas coordinates, and the text's escaped form for the "content" attribute. Its paragraph
// holds it through a shared pointer and lends it to the page while the user edits the box;
// one thread at a time calls it.
#include <chrono>
#include <functional>
#include <string>

#include "rezizodivi/api/window_event_io.h"
#include "rezizodivi/svg/sk_editor.h"

namespace SkPlainTextEditor {

enum class MouseState : int32_t { kDown = 0, kUp = 1, kMove = 2 };

class TextEditor {
 public:
  using Clock = std::chrono::system_clock;
  using TextPosition = Editor::TextPosition;

  TextEditor();

  void focus();
  void blur();
  // True when the caret blinked and the box needs a repaint.
  bool checkStale();
  void setFont(SkFont font);
  void setStyle(uint32_t textColor, uint32_t caretColor, float value);
  void setBackground(uint32_t color, float marginX, float marginY);
  void setCoords(int marginX, int marginY, int x, int y, int width);
  SkRect getBounds() const;
  SkRect getTightBounds() const;
  const int* getMinimumSize() const { return minimum_; }
  // When an edit changed the text: rebuilds the escaped content and answers true once.
  bool isContentChanged();
  const SkString& content() const { return content_; }
  // Replaces the whole text with the unescaped form of text.
  void updateContent(const SkString& text);
  // Draws into the canvas, or only lays the text out when it is null.
  void onPaint(SkCanvas* canvas);
  // False, doing nothing, while a composition is active.
  bool onKey(rodezi::Key key, rodezi::ModifierKey modifiers);
  bool onTextInput(const std::string& text);
  bool onTextEdit(const std::string& text, int caretOffset, int unused);
  // True when the caret moved.
  bool onMouse(int x, int y, MouseState state, rodezi::ModifierKey modifiers);
  // The point for the input method's window, and whether it changed since last asked.
  std::pair<bool, SkPoint> GetTextInputPos();
  SkPoint screenToPt(SkPoint p) const { return {p.fX - float(x_), p.fY - float(y_)}; }

  const Editor& editor() const { return editor_; }
  TextPosition caret() const { return caret_; }
  TextPosition anchor() const { return anchor_; }
  TextPosition compositionStart() const { return compositionStart_; }
  TextPosition compositionEnd() const { return compositionEnd_; }
  bool isFocused() const { return focused_; }
  bool caretHidden() const { return caretHidden_; }
  const Editor::PaintOpts& paintOptions() const { return options_; }
  void setBlinkInterval(int milliseconds) { blinkInterval_ = milliseconds; }

  // Replaces the clock the blink reads (null for the system clock).
  static void SetClockForTesting(std::function<Clock::time_point()> now);

 private:
  bool composing() const { return !compositionStart_.isNone(); }
  // The caret update rule: a non-extending move, or an extending one.
  bool moveTo(TextPosition candidate);
  bool moveTo(TextPosition candidate, bool extend);
  void deleteRange(Editor::Movement direction);
  void insertAndStep(const std::string& text);
  void copySelection();
  void paste();
  void restartBlink();

  Editor editor_;
  Editor::PaintOpts options_;
  TextPosition caret_{0, 0};
  TextPosition anchor_;
  TextPosition compositionStart_, compositionEnd_;
  bool contentChanged_ = false;
  SkString content_;
  int x_ = 0, y_ = 0, width_ = 0, marginX_ = 0, marginY_ = 0;
  int minimum_[2] = {0, 0};
  bool focused_ = false, selecting_ = false, mouseDown_ = false, caretHidden_ = false;
  int blinkInterval_ = 500;
  Clock::time_point lastBlink_;
  SkPoint lastInputPos_{0, 0};
};

}  // namespace SkPlainTextEditor
