/*
 * Passes keyboard, pointer-crossing and input method events on the drawing surface to the
 * wrapper's binding, and manages the cursor, the focus and the text entry that go with them. Calls
 * to the binding are sent without waiting, and its answers come back through Listener as
 * edit-state and caret-position callbacks. followPointer() is the meeting point for pointer moves
 * and picture changes: it decides whether the pointer is over a texture that can be drawn on. Text
 * entry hangs on textInputOpen_, which the edit state switches and which inputMethodQuery()
 * reports to the input method.
 */
#include "app/meeting/content/conf_rezizodivi_drawing_widget.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"
#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

ZKRtcRezizOdivi& binding() { return ZelkRezizOdiviWrapper::instance().rezizOdivi; }

// Nothing here waits for the call or looks at the number it returns.
void send(QCoro::Task<int64_t> call) { engine::detach(std::move(call)); }

}  // namespace

// Ctrl+Shift+Z gives modifier 2 and key 37; the Shift is lost. A key that is not listed leaves the
// key at its default but still carries the modifier. On macOS, Qt reports the Command key as
// ControlModifier by default.
RezizOdiviKey rezizOdiviKeyFor(int qtKey, Qt::KeyboardModifiers modifiers) {
  RezizOdiviKey out;
  // Only the first modifier counts, in this order.
  if (modifiers & Qt::ControlModifier) {
    out.modifier = 2;
  } else if (modifiers & Qt::ShiftModifier) {
    out.modifier = 1;
  } else if (modifiers & Qt::AltModifier) {
    out.modifier = 3;
  } else if (modifiers & Qt::MetaModifier) {
    out.modifier = 8;
  }
  switch (qtKey) {
    case Qt::Key_A: out.key = 32; break;
    case Qt::Key_C: out.key = 33; break;
    case Qt::Key_V: out.key = 34; break;
    case Qt::Key_X: out.key = 35; break;
    case Qt::Key_Y: out.key = 36; break;
    case Qt::Key_Z: out.key = 37; break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: out.key = 4; break;
    case Qt::Key_Escape: out.key = 27; break;
    case Qt::Key_Left: out.key = 21; break;
    case Qt::Key_Right: out.key = 22; break;
    case Qt::Key_Up: out.key = 19; break;
    case Qt::Key_Down: out.key = 20; break;
    default: break;
  }
  return out;
}

// Gives the empty margin left of or above a canvas that is fitted into the surface with its
// proportions kept. A 1600x900 canvas in a 2000x900 surface gives (200, 0); in a 1600x1000 surface
// it gives (0, 50).
QPointF rezizOdiviLetterboxOffset(QSizeF surface, QSizeF canvas) {
  const double w = surface.width(), h = surface.height();
  const double cw = canvas.width(), ch = canvas.height();
  // A surface or canvas not laid out yet has no letterbox to speak of.
  if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return QPointF(0, 0);
  if (w / h > cw / ch) return QPointF((w - cw / ch * h) / 2, 0);
  return QPointF(0, (h - ch / cw * w) / 2);
}

// Holds a plain pointer to its owner, so the owner must unregister it before it goes, as the
// destructor does.
class ConfRezizOdiviDrawingWidget::Listener : public ZelkRezizOdiviListener {
 public:
  explicit Listener(ConfRezizOdiviDrawingWidget* owner) : owner_(owner) {}
  void wbSDKonEditStateChanged(bool isEdit) override { owner_->onEditStateChanged(isEdit); }
  void wbSDKSetTextInputPosFn(int64_t x, int64_t y) override {
    owner_->onTextInputPosition(x, y);
  }

 private:
  ConfRezizOdiviDrawingWidget* owner_;
};

ConfRezizOdiviDrawingWidget::ConfRezizOdiviDrawingWidget(QWidget* parent)
    : RawZelkRezizOdiviDrawingWidgetState(parent), listener_(std::make_shared<Listener>(this)) {
  // Focus comes from drawing, never from Tab.
  setFocusPolicy(Qt::ClickFocus);
  ZelkRezizOdiviWrapper::instance().registerListener(listener_);
}

// The input method and the cursor are shared by the whole application, so a surface that goes
// while it holds them has to give them back. Both calls do nothing if there is nothing to undo.
ConfRezizOdiviDrawingWidget::~ConfRezizOdiviDrawingWidget() {
  textInputOff();
  showCursor();
  ZelkRezizOdiviWrapper::instance().unregisterListener(listener_.get());
}

QSizeF ConfRezizOdiviDrawingWidget::layoutSize() const { return unzoomedSizeOf(this); }

void ConfRezizOdiviDrawingWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Sizes are kept without the zoom, and are set before build() so that it works with the new
  // ones.
  const QSizeF unzoomed = layoutSize();
  maxWidth = unzoomed.width();
  maxHeight = unzoomed.height();
  build();
}

// cursorShown_ filters out repeats, here and in hideCursor(), so the channel gets one call per
// real change.
void ConfRezizOdiviDrawingWidget::showCursor() {
  if (cursorShown_) return;
  cursorShown_ = true;
  DesktopChannelManager::instance().showCursor();
}

void ConfRezizOdiviDrawingWidget::hideCursor() {
  if (!cursorShown_) return;
  cursorShown_ = false;
  DesktopChannelManager::instance().hideCursor();
}

void ConfRezizOdiviDrawingWidget::buildNormalRender(int64_t textureId) {
  // The view-only picture has no pointer region to leave.
  overTexture_ = false;
  // overTexture_ is already false, so followPointer() would see no change and leave a hidden
  // cursor hidden.
  showCursor();
  RawZelkRezizOdiviDrawingWidgetState::buildNormalRender(textureId);
}

void ConfRezizOdiviDrawingWidget::buildDrawingRender(int64_t textureId) {
  // Read before the base call, to tell a picture that newly appears from a rebuild of one already
  // there.
  const bool appears = !drawing();
  RawZelkRezizOdiviDrawingWidgetState::buildDrawingRender(textureId);
  // The keyboard comes once, as the drawing picture appears, and only when
  // no other view of the window holds it; a rebuild of the picture takes
  // nothing from a field being typed in.
  const QWidget* held = window()->focusWidget();
  if (appears && (!held || held == this)) setFocus(Qt::OtherFocusReason);
  // The texture may now lie under a pointer that has not moved.
  followPointer();
}

void ConfRezizOdiviDrawingWidget::enterEvent(QEnterEvent* event) {
  RawZelkRezizOdiviDrawingWidgetState::enterEvent(event);
  pointer_ = event->position();
  followPointer();
}

void ConfRezizOdiviDrawingWidget::leaveEvent(QEvent* event) {
  RawZelkRezizOdiviDrawingWidgetState::leaveEvent(event);
  pointer_.reset();
  followPointer();
}

void ConfRezizOdiviDrawingWidget::mouseMoveEvent(QMouseEvent* event) {
  // Entering the texture comes before the move that enters it.
  pointer_ = event->position();
  followPointer();
  RawZelkRezizOdiviDrawingWidgetState::mouseMoveEvent(event);
}

// Acts on a change of side alone, so moves within the texture send nothing. A pointer inside the
// widget but beside the texture counts as outside, and so does any pointer while drawing is not
// allowed.
void ConfRezizOdiviDrawingWidget::followPointer() {
  const CommSdkTextureView* view = texture();
  const bool over = drawing() && pointer_ && view && view->isVisible() &&
                    QRectF(view->geometry()).contains(*pointer_);
  if (over == overTexture_) return;
  overTexture_ = over;
  if (over) {
    hideCursor();
    send(binding().onMouseEnter());
  } else {
    showCursor();
    send(binding().onMouseLeave());
  }
}

void ConfRezizOdiviDrawingWidget::onPointerUp(QPointF position) {
  RawZelkRezizOdiviDrawingWidgetState::onPointerUp(position);
  if (!textInputOpen_) return;
  // Another field took the input method meanwhile: this surface's is gone.
  if (QGuiApplication::focusObject() != this) {
    // textInputOff() would be wrong here: it resets and hides the input method, which now serves
    // the other field.
    textInputOpen_ = false;
    setAttribute(Qt::WA_InputMethodEnabled, false);
    return;
  }
  showTextInput();
}

void ConfRezizOdiviDrawingWidget::keyPressEvent(QKeyEvent* event) {
  // A picture that allows no drawing takes no keys, even with the focus it
  // kept from drawing.
  if (!drawing()) return RawZelkRezizOdiviDrawingWidgetState::keyPressEvent(event);
  if (textInputOpen_) showTextInput();
  keyCode_ = 0;
  modifierCode_ = 0;
  const RezizOdiviKey code = rezizOdiviKeyFor(event->key(), event->modifiers());
  keyCode_ = code.key;
  modifierCode_ = code.modifier;
  // The binding gets the key whether or not text is being composed. An event left unaccepted then
  // travels on to the parent widget.
  send(binding().onKey(keyCode_, modifierCode_));
  // While the input method composes, the key is this surface's alone.
  event->setAccepted(composing_);
}

void ConfRezizOdiviDrawingWidget::keyReleaseEvent(QKeyEvent* event) {
  if (!drawing()) return RawZelkRezizOdiviDrawingWidgetState::keyReleaseEvent(event);
  // A release sends nothing to the binding; it is accepted by the same rule as the press, so a
  // parent sees both or neither unless composing changes in between.
  event->setAccepted(composing_);
}

void ConfRezizOdiviDrawingWidget::onEditStateChanged(bool isEdit) {
  if (!isEdit) {
    textInputOff();
    return;
  }
  // The caret position may have arrived while text entry was closed, when it is stored but not
  // used. Entry is opened first, so that the stored position now takes effect.
  textInputOn();
  onTextInputPosition(static_cast<int64_t>(std::trunc(textInputPosition_.x())),
                      static_cast<int64_t>(std::trunc(textInputPosition_.y())));
}

void ConfRezizOdiviDrawingWidget::textInputOn() {
  if (textInputOpen_) return;
  // Set before update(), since the input method then asks inputMethodQuery(), which answers
  // ImEnabled from this flag.
  textInputOpen_ = true;
  composing_ = false;
  setAttribute(Qt::WA_InputMethodEnabled, true);
  setInputMethodHints(Qt::ImhMultiLine);
  QGuiApplication::inputMethod()->reset();
  QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
  showTextInput();
}

void ConfRezizOdiviDrawingWidget::textInputOff() {
  if (!textInputOpen_) return;
  // Reset while the surface still counts as open; the flag is cleared before update(), so that
  // ImEnabled is answered with false.
  QGuiApplication::inputMethod()->reset();
  textInputOpen_ = false;
  composing_ = false;
  setAttribute(Qt::WA_InputMethodEnabled, false);
  QGuiApplication::inputMethod()->update(Qt::ImEnabled);
  QGuiApplication::inputMethod()->hide();
}

void ConfRezizOdiviDrawingWidget::showTextInput() { QGuiApplication::inputMethod()->show(); }

void ConfRezizOdiviDrawingWidget::onTextInputPosition(int64_t x, int64_t y) {
  // Stored even while text entry is closed, for onEditStateChanged() to use later.
  textInputPosition_ = QPointF(static_cast<double>(x), static_cast<double>(y));
  if (!textInputOpen_) return;
  const double scale = screenShareScale ? screenShareScale() : contentZoomOf(this);
  const QPointF corner = mapTo(window(), QPointF(0, 0));
  const QPointF offset =
      corner + rezizOdiviLetterboxOffset(layoutSize(), QSizeF(canvasWidth, canvasHeight)) * scale;
  // The position and the letterbox are unzoomed, the widget's corner is not. With scale 2, corner
  // (100, 50), letterbox (10, 0) and position (30, 40), the caret lands at (100 + 20 + 60, 50 +
  // 80) = (180, 130).
  caretRect_ = QRectF(offset.x() + x * scale, offset.y() + y * scale, 1, 1);
  showTextInput();
  QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

QVariant ConfRezizOdiviDrawingWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return textInputOpen_;
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
      // The caret is kept in window coordinates; the input method asks in ours.
      if (caretRect_) return QRectF(mapFrom(window(), caretRect_->topLeft()), caretRect_->size());
      return QRectF();
    // The surface keeps no text of its own, so the input method is shown an empty field with the
    // cursor at 0.
    case Qt::ImSurroundingText: return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return 0;
    default: return RawZelkRezizOdiviDrawingWidgetState::inputMethodQuery(query);
  }
}

void ConfRezizOdiviDrawingWidget::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  const std::string commit = event->commitString().toStdString();
  const std::string preedit = event->preeditString().toStdString();
  // An event with neither text ends a composition, and an empty commit is sent for it. composing_
  // is cleared before reset(), so a further empty event does not commit again. One event can carry
  // both a commit and new preedit text; the commit goes first.
  if (!commit.empty() || (preedit.empty() && composing_)) {
    // No composing range left: what the input method holds is committed, and
    // its field starts empty again.
    composing_ = false;
    send(binding().onTextInput(commit));
    QGuiApplication::inputMethod()->reset();
  }
  if (preedit.empty()) return;
  composing_ = true;
  // Positions count UTF-16 units, as the input method's own do.
  const int64_t units = event->preeditString().size();
  // Without attributes the caret stands at the end of the text. For 5 units, a selection from 1
  // with length 3 is sent as (1, 3), a cursor at 2 as (2, 0), and neither as (5, 0). A selection
  // wins over a cursor in whichever order they come.
  int64_t base = units, extent = units;
  for (const auto& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      base = extent = attribute.start;
    } else if (attribute.type == QInputMethodEvent::Selection) {
      base = attribute.start;
      extent = attribute.start + attribute.length;
      break;
    }
  }
  send(binding().onTextEdit(preedit, base, extent - base));
}
