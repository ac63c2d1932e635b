/*
 * Implements the settings window's check box, combo field, eliding text and watermark page. The
 * check box and the combo field share one tap scheme: press starts the tap, move may cancel it,
 * and release runs the callback if it is still a tap. The check box does not change its own value
 * on a tap or key; it reports the wanted value and waits for setValue(). The watermark page relies
 * on this: a click goes to the model, and the model's notification brings the new state back to
 * the box.
 */
#include "app/meeting/extras/conf_setting/conf_setting_controls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/windows/settings/conf_setting_view_model.h"

CustomCheckbox::CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget* parent,
                               int side)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)) {
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
  // Tab focus alone: a click does not focus the box, which would otherwise keep the ticked colour
  // afterwards, since fillColor() counts focus.
  setFocusPolicy(Qt::TabFocus);
}

// Does not run onChanged_, so a model listener can push a value in without setting off another
// change.
void CustomCheckbox::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  update();
}

// A pressed or focused box has the ticked colour even when it is off; the white tick is what tells
// the two apart then.
QColor CustomCheckbox::fillColor() const {
  return QColor::fromRgba(value_ || pressed_ || hasFocus() ? kTicked : kUnticked);
}

void CustomCheckbox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole side inside the
  // widget: for 16 pixels the path runs from 0.5 to 15.5 and the stroke from 0 to 16.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Every state fills the box with its colour inside the black side.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fillColor());
  p.drawRoundedRect(box, 3, 3);
  if (value_) {
    QPen tick(Qt::white, 1.8);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    p.setPen(tick);
    // The tick scales with the side; at 16 it runs through (4, 8.32), (6.88, 11.2) and (12.16,
    // 5.12).
    const double s = width();
    p.drawPolyline(QPolygonF(
        {QPointF(s * 0.25, s * 0.52), QPointF(s * 0.43, s * 0.7), QPointF(s * 0.76, s * 0.32)}));
  }
}

// Taps are the primary button's.
void CustomCheckbox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tap_.press(event->globalPosition());
  pressed_ = true;
  update();
}

void CustomCheckbox::mouseMoveEvent(QMouseEvent* event) {
  // Dragged past the slop: no tap any more, and no pressed look.
  if (tap_.move(event->globalPosition())) {
    pressed_ = false;
    update();
  }
}

void CustomCheckbox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = false;
  update();
  // release() stands first in the condition so that the tap is ended even when there is no
  // callback.
  if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && onChanged_)
    onChanged_(!value_);
}

void CustomCheckbox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
    // The base class ignores the key, which lets it travel on to the parent.
    QWidget::keyPressEvent(event);
    return;
  }
  if (onChanged_) onChanged_(!value_);
}

void CustomCheckbox::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void CustomCheckbox::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// Takes over `content`, which may be null. Its height must be final by now, as it is centred once:
// 18 high goes to y = 9. The 34 kept free at the right are the arrow's 18, its margin of 8 and a
// gap of 8.
CustomComboxWidget::CustomComboxWidget(int width, std::function<void(QRectF)> onTap,
                                       QWidget* content, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), content_(content) {
  setFixedSize(width, 36);
  setCursor(Qt::PointingHandCursor);
  if (content_) {
    content_->setParent(this);
    content_->setFixedWidth(width - 13 - 34);
    content_->move(13, (36 - content_->height()) / 2);
    // Without this the content would take the presses meant for the field.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// Worked out at the tap, so it follows the field when the layout has moved it.
QRectF CustomComboxWidget::rectInWindow() const {
  const QPoint topLeft = mapTo(window(), QPoint(0, 0));
  return QRectF(topLeft, QSizeF(width(), height()));
}

void CustomComboxWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 3, 3);
  p.fillPath(box, QColor(0x3F, 0x3F, 0x42));
  paintAsset(p, kArrow, QRectF(width() - 8 - 18, (height() - 18) / 2.0, 18, 18));
}

void CustomComboxWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && onTap_)
    onTap_(rectInWindow());
}

void CustomComboxWidget::mouseMoveEvent(QMouseEvent* event) { tap_.move(event->globalPosition()); }

SettingText::SettingText(QString text, int pixelSize, QColor colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), pixelSize_(pixelSize), colour_(colour) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = font();
  f.setPixelSize(pixelSize_);
  setFont(f);
  // A fixed height also holds against a later setGeometry(), whose height gives way to it.
  setFixedHeight(QFontMetrics(f).height() + 2);
}

void SettingText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void SettingText::setColour(QColor colour) {
  colour_ = colour;
  update();
}

// Elides for the width of the moment; text_ keeps the full string, so a wider text shows more
// again.
void SettingText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(colour_);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width()));
}

namespace {
// Carries no alpha: QColor built from a QRgb ignores that byte and is opaque.
constexpr QRgb kPageBackground = 0x303033;
constexpr int kLeft = 20;
constexpr int kRight = 24;
}  // namespace

WatermarkSettingDetailPage::WatermarkSettingDetailPage(std::shared_ptr<ConfSettingViewModel> model,
                                                       QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setFixedSize(480, 520);
  const S s = S::current();
  std::weak_ptr<ConfSettingViewModel> weak = model_;
  checkbox_ = new CustomCheckbox(
      model_->watermarkOn,
      [weak](bool) {
        if (auto m = weak.lock()) m->clickWatermark();
      },
      this);
  // The extra 2 centre the 16-pixel box on the 20-pixel line of its label.
  checkbox_->move(kLeft, 15 + 2);
  auto* label = new SettingText(QString::fromStdString(s.conf_setting_open_watermark()), 14,
                                QColor(0xF2, 0xF3, 0xF5), this);
  label->setGeometry(kLeft + 16 + 13, 15, 480 - kLeft - kRight - 29, 20);
  int y = 15 + 20 + 15;
  auto* preview = new SettingText(QString::fromStdString(s.conf_setting_watermark_Preview()), 14,
                                  QColor(0xC8, 0xC9, 0xCC), this);
  preview->setGeometry(kLeft + 8, y, 480 - kLeft - kRight - 8, 20);
  // Leaves room for the picture that paintEvent() draws: it spans 80 to 322, and the tips start at
  // 50 + 20 + 10 + 242 + 15 = 337. Both sums must change together.
  y += 20 + 10 + 242 + 15;
  auto* tips = new SettingText(QString::fromStdString(s.conf_setting_watermark_Tips()), 14,
                               QColor(0xC8, 0xC9, 0xCC), this);
  tips->setGeometry(kLeft + 8, y, 480 - kLeft - kRight - 8, 20);
  // The box shows the meeting's state, which changes when the main engine's
  // change comes back, not at the click.
  listener_ = model_->addListener([this] { checkbox_->setValue(model_->watermarkOn); });
}

// The listener uses the page and its check box, while the model may live on elsewhere.
WatermarkSettingDetailPage::~WatermarkSettingDetailPage() { model_->removeListener(listener_); }

void WatermarkSettingDetailPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(kPageBackground));
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF picture(kLeft + 5, 15 + 20 + 15 + 20 + 10, 432, 242);
  QPainterPath clip;
  clip.addRoundedRect(picture, 4, 4);
  // Set after the background is filled, so the rounding applies to the picture and not to the
  // page.
  p.setClipPath(clip);
  paintAsset(p, "images/meeting/conf_setting/conf_setting_watermark_bg.svg", picture);
}

void CustomComboxWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tap_.press(event->globalPosition());
  event->accept();
}
