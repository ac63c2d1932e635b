/*
 * Gives the device window's pages their shared drawing, dialog and tap handling. TapArea is the
 * base for clickable views: it passes mouse events to PrimaryTap, which decides whether a press
 * and release make a tap, and runs the one callback for both mouse and keyboard. AssetView adds a
 * picture through drawAsset(). The dialog helpers first need a navigator and only log when there
 * is none.
 */
#include "app/devices/pages/smart_device_page_utils.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/services/log_utils.h"
#include "app/shell/controls/desktop_dialog.h"
#include "app/shell/controls/image_source.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace device_link {

QLabel* textLabel(const QString& text, int pixels, const QColor& colour, QWidget* parent,
                  QFont::Weight weight) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Sets the size for the text of this moment only, so it has to be called again whenever the box
// turns from empty to filled or back.
void fitHintFont(QLineEdit* box, int hintPixels, int textPixels) {
  QFont font = box->font();
  font.setPixelSize(box->text().isEmpty() ? hintPixels : textPixels);
  box->setFont(font);
}

// The search starts at the widget itself, so a navigator passed in is its own answer; a null
// widget gives null.
nav::Navigator* navigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* navigator = qobject_cast<nav::Navigator*>(w)) return navigator;
  return nullptr;
}

void drawAsset(QPainter& painter, const QString& asset, const QRectF& target,
               std::optional<QColor> tint) {
  const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Rendered at twice the device pixels and scaled down smoothly when drawn: a 16 x 16 target on a
  // 1.5 screen asks for 48 x 48.
  QImage image = renderImageFile(resolveImagePath(asset), (target.size() * scale * 2).toSize());
  if (image.isNull()) return;
  if (tint) {
    // The picture's shape in the one colour, its edges' coverage kept.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // This painter must end before the image is drawn below, which the block's scope ensures.
    // SourceIn multiplies the tint by the alpha already there, so transparent pixels stay
    // transparent.
    QPainter paint(&image);
    paint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    paint.fillRect(image.rect(), *tint);
  }
  // Saved and restored so that the caller's render hints are unchanged afterwards.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

void askOnPage(QWidget* page, const QString& text, const QString& left, const QString& right,
               std::function<void()> onLeft, std::function<void()> onRight) {
  nav::Navigator* navigator = navigatorOf(page);
  if (!navigator) return LogUtils::w("SmartDevicePage", "question: the page has no navigator");
  DesktopDialog dialog;
  dialog.title = text;
  dialog.cancelText = left;
  dialog.confirmText = right;
  dialog.onCancel = std::move(onLeft);
  dialog.onConfirm = std::move(onRight);
  dialog.show(navigator);
}

// A null conn counts as not linked, so the window closes without a question.
void closeWindowAsking(const SmartDeviceConnViewModel* conn, const SmartDeviceInfoViewModel& info) {
  if (!conn || conn->connectState.linkStatus != LinkStatus::Connected) {
    DesktopSmartDeviceDelegate::instance().closeWindow();
    return;
  }
  DesktopDialog dialog;
  dialog.title = qWindowText("smart_device_close_unlinks_ask",
                             "You are linked to the meeting room {1}. Closing the window unlinks "
                             "it. Close anyway?",
                             {info.deviceName});
  dialog.cancelText = QString::fromStdString(S().smart_device_cancel());
  dialog.confirmText = QString::fromStdString(S().common_confirm());
  dialog.onConfirm = [] { DesktopSmartDeviceDelegate::instance().closeWindow(); };
  // No page is passed in, so the navigator comes from the app's global key. Without one the
  // question is dropped and the window stays open.
  auto* navigator = qobject_cast<nav::Navigator*>(SmartDeviceApp::navigatorKey().currentState());
  if (!navigator) return LogUtils::w("SmartDevicePage", "close question: the window has no navigator");
  dialog.show(navigator);
}

void sendDeviceOperation(int64_t funcId) {
  // The id is a parameter and not a capture: parameters are copied into the coroutine's frame,
  // while captures live in the lambda object, which is destroyed at the end of this statement.
  engine::detach([](int64_t id) -> QCoro::Task<void> {
    co_await LinkChannel::getInstance().qetvOperation(id);
  }(funcId));
}

TapArea::TapArea(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
}

void TapArea::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void TapArea::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

bool PrimaryTap::press(const QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  slop_.press(event->globalPosition());
  return true;
}

bool PrimaryTap::move(const QMouseEvent* event) { return slop_.move(event->globalPosition()); }

// The button is checked first, so letting go of another button does not reach slop_ and leaves the
// held press as it was.
bool PrimaryTap::release(const QMouseEvent* event) {
  return event->button() == Qt::LeftButton &&
         slop_.release(event->globalPosition()) == TapSlop::Release::tap;
}

// Without a tap of its own the area leaves the press to the views behind.
void TapArea::mousePressEvent(QMouseEvent* event) {
  // QWidget's own handler ignores the press, which is what sends it on to the parent.
  if (!onTap_ || !tap_.press(event)) return QWidget::mousePressEvent(event);
  event->accept();
}

void TapArea::mouseMoveEvent(QMouseEvent* event) {
  // The result is not needed here: a press cancelled by moving too far simply fails release()
  // later.
  tap_.move(event);
  QWidget::mouseMoveEvent(event);
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (tap_.release(event) && onTap_) onTap_();
}

bool isActivateKey(const QKeyEvent* event) {
  // Qt marks keys of the number pad with KeypadModifier, so it is masked out to let that Enter
  // count. Auto-repeat is refused, so holding the key down presses once.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || event->isAutoRepeat())
    return false;
  const int key = event->key();
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Tab focus only: a mouse click does not take the focus, which would keep the area highlighted
// after the pointer has left. Call it once onTap_ is set, as an area without a tap gets no focus.
void TapArea::makeButton() { setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus); }

void TapArea::keyPressEvent(QKeyEvent* event) {
  if (focusPolicy() != Qt::NoFocus && onTap_ && isActivateKey(event)) {
    // Accepted before the callback, so the event is not touched after code that may tear down the
    // view.
    event->accept();
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TapArea::focusInEvent(QFocusEvent* event) {
  // highlighted() depends on the focus, so gaining or losing it needs a repaint, as hovering does.
  update();
  QWidget::focusInEvent(event);
}

void TapArea::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

AssetView::AssetView(QString asset, QSize size, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent), asset_(std::move(asset)) {
  setFixedSize(size);
  if (!onTap_) setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AssetView::setAsset(QString asset) {
  if (asset == asset_) return;
  asset_ = std::move(asset);
  update();
}

void AssetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawAsset(painter, asset_, QRectF(rect()));
}

}  // namespace device_link
