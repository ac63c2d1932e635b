#pragma once
// The rezizodivi's drawing surface as the meeting window uses it: the
// texture with pointer input of its base, plus the system cursor hidden over
// the board, key presses in the board's own key codes and text typed through
// the platform's input method, its candidate window placed at the board's
// caret.
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_drawing_widget.h"

// The board's key and modifier codes of a key press; 0 for keys the board
// does not know (a modifier alone among them).
struct RezizOdiviKey {
  int64_t key = 0;
  int64_t modifier = 0;
  bool operator==(const RezizOdiviKey&) const = default;
};
RezizOdiviKey rezizOdiviKeyFor(int qtKey, Qt::KeyboardModifiers modifiers);

// Where the canvas's top-left corner sits inside a surface of w by h that
// shows a canvas of cw by ch, keeping its aspect; (0, 0) for any empty size.
QPointF rezizOdiviLetterboxOffset(QSizeF surface, QSizeF canvas);

class ConfRezizOdiviDrawingWidget : public RawZelkRezizOdiviDrawingWidgetState {
 public:
  explicit ConfRezizOdiviDrawingWidget(QWidget* parent = nullptr);
  ~ConfRezizOdiviDrawingWidget() override;

  // The zoom of the shared screen the surface lies on; unset, the zoom of
  // the container it lies in (1 outside one).
  std::function<double()> screenShareScale;
  // The size the surface has unzoomed: a zoom draws it larger, the board
  // keeps its canvas.
  QSizeF layoutSize() const;

  bool cursorShown() const { return cursorShown_; }
  bool composing() const { return composing_; }
  bool textInputOpen() const { return textInputOpen_; }
  QPointF textInputPosition() const { return textInputPosition_; }
  // The input method's caret, in window coordinates; none until placed.
  std::optional<QRectF> caretRect() const { return caretRect_; }
  int64_t keyCode() const { return keyCode_; }
  int64_t modifierCode() const { return modifierCode_; }

  // The board's notifications, through the wrapper.
  void onEditStateChanged(bool isEdit);
  void onTextInputPosition(int64_t x, int64_t y);

 protected:
  void buildNormalRender(int64_t textureId) override;
  void buildDrawingRender(int64_t textureId) override;
  void onPointerUp(QPointF position) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  class Listener;
  void showCursor();
  void hideCursor();
  void textInputOn();
  void textInputOff();
  void showTextInput();
  // Enter and leave follow the texture, not the letterbox around it.
  void followPointer();
  std::shared_ptr<Listener> listener_;
  bool cursorShown_ = true;
  // Where the pointer is over the surface; none once it left.
  std::optional<QPointF> pointer_;
  bool overTexture_ = false;
  bool textInputOpen_ = false;
  bool composing_ = false;
  QPointF textInputPosition_;
  std::optional<QRectF> caretRect_;
  int64_t modifierCode_ = 0;
  int64_t keyCode_ = 0;
};
