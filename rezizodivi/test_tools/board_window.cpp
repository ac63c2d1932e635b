/*
 * Turns Qt events on the widget into calls on the delegator and paints what the board rendered
 * back into the widget. Input handlers do nothing with their event until a delegator is set, while
 * the view's frame and, in pixel-buffer mode, the first buffer are kept ready before that. Output
 * comes by a separate path: paintEvent reads the shared slot or the view's drawables, whichever
 * the mode chosen at construction calls for. Since handle() gives out the address of a member,
 * this object has to outlive the board's use of it.
 */
#include "rezizodivi/test_tools/board_window.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

namespace {

rodezi::ModifierKey modifiersOf(Qt::KeyboardModifiers m) {
  // Bits are combined, so Shift with Control gives kShift | kControl.
  int bits = rodezi::kNone;
  if (m & Qt::ShiftModifier) bits |= rodezi::kShift;
  if (m & Qt::ControlModifier) bits |= rodezi::kControl;
  if (m & Qt::AltModifier) bits |= rodezi::kOption;
  if (m & Qt::MetaModifier) bits |= rodezi::kCommand;
  return rodezi::ModifierKey(bits);
}

// The keys the board reads; others are not passed on.
bool keyOf(int qtKey, rodezi::Key* key) {
  // On false, *key is left unwritten, so a caller may read it only after a true result.
  switch (qtKey) {
    case Qt::Key_Home: *key = rodezi::kHome; return true;
    case Qt::Key_Backspace: *key = rodezi::kBack; return true;
    case Qt::Key_End: *key = rodezi::kEnd; return true;
    case Qt::Key_Up: *key = rodezi::kUp; return true;
    case Qt::Key_Down: *key = rodezi::kDown; return true;
    case Qt::Key_Left: *key = rodezi::kLeft; return true;
    case Qt::Key_Right: *key = rodezi::kRight; return true;
    case Qt::Key_Tab: *key = rodezi::kTab; return true;
    case Qt::Key_Delete: *key = rodezi::kDelete; return true;
    case Qt::Key_C: *key = rodezi::kC; return true;
    case Qt::Key_V: *key = rodezi::kV; return true;
    case Qt::Key_X: *key = rodezi::kX; return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: *key = rodezi::kOK; return true;
    default: return false;
  }
}

// A view of BGRA premultiplied memory, which is Qt's premultiplied ARGB on this byte order.
QImage imageOf(const void* pixels, int width, int height, size_t rowBytes) {
  // QImage borrows this memory without copying it, so the pixels must stay valid while the image
  // is used. The row size is passed separately because rows can be padded beyond width * 4 bytes.
  return QImage(static_cast<const uchar*>(pixels), width, height, qsizetype(rowBytes),
                QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

BoardWindow::BoardWindow(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  // Without tracking, Qt reports moves only while a button is held, and hovering would not reach
  // the board.
  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  view_.window = std::make_shared<metal::NSWindow>();
  view_.window->screen = std::make_shared<metal::NSScreen>(1.0);
  if (mode_ == Mode::PixelBuffer) {
    // The host makes the first buffer before it attaches; the board replaces it on resizes.
    const metal::CVPixelBufferAttributes attributes{true};
    // The size is kept to at least 1 x 1, so a widget with no area still asks for a non-empty
    // buffer.
    metal::CVPixelBufferCreate(nullptr, size_t(std::max(width(), 1)), size_t(std::max(height(), 1)),
                               metal::kCVPixelFormatType_32BGRA, &attributes, &slot_);
  }
}

BoardWindow::~BoardWindow() {
  if (slot_) metal::CVPixelBufferRelease(slot_);
}

// The slot's address is passed, not the buffer itself, so a buffer the board puts there is the one
// the next paint and the destructor see.
void* BoardWindow::handle() { return mode_ == Mode::PixelBuffer ? static_cast<void*>(&slot_) : &view_; }

void BoardWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The black stays visible when there is no buffer or nothing has been presented yet.
  painter.fillRect(rect(), Qt::black);
  if (mode_ == Mode::PixelBuffer) {
    // Read as the host would, holding its own reference while it does.
    metal::CVPixelBufferRef buffer = metal::CVPixelBufferRetain(slot_);
    if (!buffer) return;
    metal::CVPixelBufferLockBaseAddress(buffer, metal::kCVPixelBufferLock_ReadOnly);
    // Drawing has to happen between lock and unlock, because the image points straight into the
    // buffer's memory.
    painter.drawImage(QPoint(0, 0), imageOf(metal::CVPixelBufferGetBaseAddress(buffer), buffer->width(),
                                            buffer->height(), buffer->bytesPerRow()));
    metal::CVPixelBufferUnlockBaseAddress(buffer, metal::kCVPixelBufferLock_ReadOnly);
    metal::CVPixelBufferRelease(buffer);
    return;
  }
  // The newest presented drawable, in pixels of the view's scale, shown at the widget's size.
  const auto& drawables = view_.layer->drawables();
  // Walks from the newest backwards and skips drawables not yet presented: with presented values
  // 1, 1, 0 the second is shown.
  for (auto it = drawables.rbegin(); it != drawables.rend(); ++it) {
    if ((*it)->presented() == 0) continue;
    const auto& texture = *(*it)->texture();
    painter.drawImage(rect(), imageOf(texture.pixels(), texture.width(), texture.height(), texture.rowBytes()));
    return;
  }
}

void BoardWindow::resizeEvent(QResizeEvent*) {
  // The frame is updated first, and even without a delegator, so a window attached later finds the
  // current size.
  view_.frame = {0, 0, double(width()), double(height())};
  if (delegator_) delegator_->onResize(width(), height());
}

void BoardWindow::button(QMouseEvent* event, int state, int clicks) {
  if (!delegator_) return;
  // The right button is sent as 3; every other button, the middle one included, as 1.
  const uint8_t which = event->button() == Qt::RightButton ? 3 : 1;
  const QPoint p = event->position().toPoint();
  delegator_->onMouseButton({p.x(), p.y(), which, state, uint8_t(clicks)}, modifiersOf(event->modifiers()));
}

void BoardWindow::mousePressEvent(QMouseEvent* event) { button(event, 1, 1); }
void BoardWindow::mouseReleaseEvent(QMouseEvent* event) { button(event, 0, 1); }
// Qt sends this in place of the second press, so a double click arrives as press 1, release, press
// 2, release, with the release count staying 1.
void BoardWindow::mouseDoubleClickEvent(QMouseEvent* event) { button(event, 1, 2); }

void BoardWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!delegator_) return;
  const QPoint p = event->position().toPoint();
  delegator_->onMouseMotion({p.x(), p.y()}, modifiersOf(event->modifiers()));
}

void BoardWindow::wheelEvent(QWheelEvent* event) {
  if (!delegator_) return;
  const QPoint p = event->position().toPoint();
  // Only the direction counts: a delta of 120 or 15 gives 1, -120 gives -1, and a purely
  // horizontal scroll gives 0 but is still forwarded.
  const int step = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
  delegator_->onMouseWheel({p.x(), p.y(), 0, step}, modifiersOf(event->modifiers()));
}

void BoardWindow::keyPressEvent(QKeyEvent* event) {
  rodezi::Key key;
  if (delegator_ && keyOf(event->key(), &key)) delegator_->onKey(key, modifiersOf(event->modifiers()));
  // One press can send both a key and text: typing "c" sends kC, then "c". The isPrint test keeps
  // out control characters, such as the one Backspace carries.
  if (delegator_ && !event->text().isEmpty() && event->text().at(0).isPrint())
    delegator_->onTextInput(event->text().toStdString());
}

// An input method's composition goes on as text being edited, its commit as text input.
void BoardWindow::inputMethodEvent(QInputMethodEvent* event) {
  if (!delegator_) return;
  // The commit goes before the new preedit, since one event can finish a piece of text and start
  // the next.
  if (!event->commitString().isEmpty()) delegator_->onTextInput(event->commitString().toStdString());
  const std::string preedit = event->preeditString().toStdString();
  // The caret is a UTF-8 byte offset, at the end unless a Cursor attribute says otherwise. Qt
  // counts UTF-16 units, hence the conversion below: a cursor after one three-byte character is 1
  // in Qt and 3 here.
  int caret = int(preedit.size());
  for (const auto& a : event->attributes())
    if (a.type == QInputMethodEvent::Cursor)
      caret = int(event->preeditString().left(a.start).toUtf8().size());
  // An event with neither text still sends an empty edit, which clears a cancelled composition; a
  // plain commit sends none.
  if (!preedit.empty() || event->commitString().isEmpty()) delegator_->onTextEdit(preedit, caret, 0);
}

void BoardWindow::enterEvent(QEnterEvent*) {
  if (delegator_) delegator_->onMouseEnter();
}

void BoardWindow::leaveEvent(QEvent*) {
  if (delegator_) delegator_->onMouseLeave();
}

bool BoardWindow::event(QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd)
    return QWidget::event(event);
  // Touches are reported as handled even with no delegator, so they don't go on to QWidget.
  if (!delegator_) return true;
  auto* touch = static_cast<QTouchEvent*>(event);
  // Touch positions are sent as fractions of the widget, unlike the mouse's widget coordinates: x
  // = 200 in a width of 800 gives 0.25. The minimum of 1 avoids dividing by zero.
  const float w = float(std::max(width(), 1)), h = float(std::max(height(), 1));
  for (const QEventPoint& point : touch->points()) {
    // Kind is 0 for pressed, 1 for released and 2 otherwise; stationary points are skipped, as
    // nothing about them changed.
    uint8_t kind = 2;
    if (point.state() == QEventPoint::Pressed) kind = 0;
    else if (point.state() == QEventPoint::Released) kind = 1;
    else if (point.state() == QEventPoint::Stationary) continue;
    delegator_->onTouch({kind, int64_t(point.id()), float(point.position().x()) / w, float(point.position().y()) / h,
                         float(point.pressure())});
  }
  return true;
}
