/*
 * Paints the button and the timer by hand from plain description structs: createState copies the
 * struct into a widget, and rebuild swaps in a new one and sizes the widget again. The timer draws
 * its row in one of two ways: paintEvent draws it directly or, while the red animation exists, a
 * RowLayer draws it on top; build chooses between them. rowWidth, hears and paintRow walk the same
 * offsets, so a change of spacing belongs in all three.
 */
#include "app/meeting/bars/conf_title_bar_button.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

#include "app/meeting/bars/nixie_digits.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr double kButtonIcon = 16;
constexpr double kTimerIcon = 14;
constexpr NixieDigitsLook kDigits{8, 14.3, 1.5, 1.8, 1.6};

QFont buttonFont() { return baseTextStyle(12, 400, Qt::white).font; }
QFont timerFont() { return baseTextStyle(12, 300, Qt::white).font; }

// Draws the timer's row above the animation, a child of the timer itself.
class RowLayer : public QWidget {
 public:
  RowLayer(std::function<void(QPainter&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    // Without this the layer, which covers the whole timer, would take the presses and moves meant
    // for the timer below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

}  // namespace

// ---- ConfTitleBarButton ----

_ConfTitleBarButtonState* ConfTitleBarButton::createState(QWidget* parent) const {
  return new _ConfTitleBarButtonState(*this, parent);
}

_ConfTitleBarButtonState::_ConfTitleBarButtonState(ConfTitleBarButton widget, QWidget* parent)
    : PointerRegion(parent) {
  setObjectName(QStringLiteral("ConfTitleBarButton"));
  rebuild(std::move(widget));
}

void _ConfTitleBarButtonState::rebuild(ConfTitleBarButton widget) {
  widget_ = std::move(widget);
  // Rounded up so the label is not a fraction of a pixel short. A label 23.4 wide counts as 24 and
  // gives 8 + 16 + 4 + 24 + 8 = 60; paintEvent starts the text at the same 8 + 16 + 4 = 28.
  const double text = std::ceil(QFontMetricsF(buttonFont()).horizontalAdvance(widget_.text));
  setFixedSize(static_cast<int>(8 + kButtonIcon + 4 + text + 8), kHeight);
  update();
}

QColor _ConfTitleBarButtonState::_getTextColor() const {
  return QColor::fromRgba(widget_.enable ? 0xFFDCDDE0 : 0xFF6F7072);
}

QString _ConfTitleBarButtonState::_getImageUrl() const {
  if (!widget_.enable && widget_.disableImageUrl) return *widget_.disableImageUrl;
  return widget_.imageUrl;
}

QColor _ConfTitleBarButtonState::_getBackgroundColor() const {
  // rebuild leaves pressed and hovered as they were, so a button disabled under the pointer may
  // still have them set; testing enable first keeps the disabled colour.
  if (!widget_.enable) return QColor::fromRgba(0xFF373940);
  if (pressed) return QColor::fromRgba(0xFF313339);
  if (hovered) return QColor::fromRgba(0xFF3D4045);
  return Qt::transparent;
}

void _ConfTitleBarButtonState::_updateHover(bool value) {
  if (!widget_.enable || hovered == value) return;
  hovered = value;
  update();
}

void _ConfTitleBarButtonState::_updateDown(bool value) {
  if (!widget_.enable || pressed == value) return;
  pressed = value;
  update();
}

void _ConfTitleBarButtonState::pointerDown(QPointF) {
  // Runs apart from the enable test in _updateDown, so a press on a disabled button is reported
  // too, though it changes no colour and tap calls nothing.
  if (widget_.onMouseDown) widget_.onMouseDown();
  _updateDown(true);
}

void _ConfTitleBarButtonState::tap() {
  if (widget_.enable && widget_.onClick) widget_.onClick(getWidgetRect(this));
}

void _ConfTitleBarButtonState::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 3, 3);
  p.fillPath(box, _getBackgroundColor());
  paintAsset(p, _getImageUrl(), QRectF(8, (height() - kButtonIcon) / 2, kButtonIcon, kButtonIcon));
  p.setFont(buttonFont());
  p.setPen(_getTextColor());
  p.drawText(QRectF(8 + kButtonIcon + 4, 0, width() - (8 + kButtonIcon + 4), height()),
             Qt::AlignVCenter | Qt::AlignLeft, widget_.text);
}

// ---- ConfTitleBarMtTimer ----

_ConfTitleBarMtTimerState* ConfTitleBarMtTimer::createState(QWidget* parent) const {
  return new _ConfTitleBarMtTimerState(*this, parent);
}

_ConfTitleBarMtTimerState::_ConfTitleBarMtTimerState(ConfTitleBarMtTimer widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setObjectName(QStringLiteral("ConfTitleBarMtTimer"));
  setAttribute(Qt::WA_TranslucentBackground);
  build();
}

_ConfTitleBarMtTimerState::~_ConfTitleBarMtTimerState() {
  // The tip is shown by the host, not by this widget, so deleting the timer under the pointer
  // would leave it on screen.
  if (hovered) DesktopChannelManager::instance().hideToolTip();
}

void _ConfTitleBarMtTimerState::rebuild(ConfTitleBarMtTimer widget) {
  widget_ = std::move(widget);
  build();
}

void _ConfTitleBarMtTimerState::updateTube(const ConfTemplateTimerNixieTube& tube) {
  widget_.tube = tube;
  // While the animation runs, paintEvent draws nothing and the digits live in the row layer, which
  // needs its own update. The size stays, since rowWidth counts a fixed width for the digits
  // whatever they show.
  if (rowLayer_) rowLayer_->update();
  update();
}

void _ConfTitleBarMtTimerState::askCountDownInLastSeconds() const {
  // The view model plays it only for a timer set to ring.
  if (widget_.timerFlag == ConfTimerFlag::lessFiveSecond && widget_.playCountDown)
    widget_.playCountDown();
}

double _ConfTitleBarMtTimerState::rowWidth() const {
  // With a label 40 wide and no digits this is 8 + 14 + 2 + 40 + 8.8 = 72.8, and build makes the
  // widget 73 wide. A label over 106 counts as 106, and paintRow elides it.
  double w = 8 + kTimerIcon;
  if (!widget_.text.isEmpty())
    w += 2 + std::min(kLabelWidth, std::ceil(QFontMetricsF(timerFont()).horizontalAdvance(widget_.text)));
  if (widget_.showNumber) w += 4 + kDigits.width();
  return w + 8.8;
}

QString _ConfTitleBarMtTimerState::_getBgImageUrl() const {
  return hovered ? widget_.hoverBgImageUrl : widget_.bgImageUrl;
}

QWidget* _ConfTitleBarMtTimerState::redAnimation() const { return animation_; }

void _ConfTitleBarMtTimerState::build() {
  // Comes first: the animation and the row layer below take their size from the new width and
  // height.
  setFixedSize(static_cast<int>(std::ceil(rowWidth())), kHeight);
  const bool last = widget_.timerFlag == ConfTimerFlag::lessFiveSecond;
  askCountDownInLastSeconds();
  if (last) _checkNixieTubeStatus();
  // Made only on entering the last seconds; later builds in that phase keep the running animation
  // instead of starting it again.
  if (last && !animation_) {
    animation_ = TextureLottie{kRedDance, static_cast<double>(width()), static_cast<double>(height())}
                     .createState(this);
    animation_->setObjectName(QStringLiteral("ConfTitleBarMtTimerRedDance"));
    animation_->setGeometry(rect());
    animation_->show();
    rowLayer_ = new RowLayer([this](QPainter& p) { paintRow(p); }, this);
    rowLayer_->setGeometry(rect());
    rowLayer_->show();
  } else if (!last && animation_) {
    delete animation_;
    animation_ = nullptr;
    delete rowLayer_;
    rowLayer_ = nullptr;
  }
  if (rowLayer_) {
    rowLayer_->raise();
    rowLayer_->update();
  }
  update();
}

void _ConfTitleBarMtTimerState::_checkNixieTubeStatus() {
  // The new value is stored before the delayed build is set up, so that build finds no change and
  // stops here; otherwise each build would schedule another 100 ms later.
  if (widget_.showNumber == lastShowNumber_) return;
  lastShowNumber_ = widget_.showNumber;
  engine::Scheduler::current().singleShot(100, [self = QPointer<_ConfTitleBarMtTimerState>(this)] {
    if (self) self->build();
  });
}

void _ConfTitleBarMtTimerState::resizeEvent(QResizeEvent* event) {
  PointerRegion::resizeEvent(event);
  if (animation_) animation_->setGeometry(rect());
  if (rowLayer_) rowLayer_->setGeometry(rect());
}

bool _ConfTitleBarMtTimerState::hears(QPointF at) const {
  if (!rect().contains(at.toPoint())) return false;
  if (animation_ || widget_.showBgImage) return true;
  // The same start as in paintRow. For a row of 72.8 in a widget 73 wide x is 8.1: the icon hears
  // from 8.1 to 22.1, the label from 24.1, and the gap of 2 between them hears nothing.
  double x = (width() - rowWidth()) / 2 + 8;
  const auto over = [&](double w, double h) {
    return QRectF(x, (kHeight - h) / 2, w, h).contains(at);
  };
  if (over(kTimerIcon, kTimerIcon)) return true;
  x += kTimerIcon;
  if (!widget_.text.isEmpty()) {
    x += 2;
    const QFontMetricsF m(timerFont());
    const double w = std::min(kLabelWidth, std::ceil(m.horizontalAdvance(widget_.text)));
    if (over(w, m.height())) return true;
    x += w;
  }
  if (widget_.showNumber) {
    x += 4;
    if (over(kDigits.width(), kDigits.digitHeight)) return true;
  }
  return false;
}

void _ConfTitleBarMtTimerState::hoverAt(std::optional<QPointF> at) {
  const bool over = at && hears(*at);
  // HoverMove comes with each movement, so only a change goes on; repeating pointerEnter would
  // send the tip to the host every time.
  if (over == pointerOver_) return;
  pointerOver_ = over;
  if (over) {
    pointerEnter();
  } else {
    pointerExit();
  }
}

bool _ConfTitleBarMtTimerState::event(QEvent* event) {
  // Moving between a drawn part and a gap stays inside the widget and brings no enter or leave
  // event, so moves are checked as well.
  if (event->type() == QEvent::HoverMove) hoverAt(static_cast<QHoverEvent*>(event)->position());
  return PointerRegion::event(event);
}

void _ConfTitleBarMtTimerState::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hoverAt(event->position());
}

void _ConfTitleBarMtTimerState::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hoverAt(std::nullopt);
}

void _ConfTitleBarMtTimerState::pointerEnter() {
  if (!hovered) {
    hovered = true;
    askCountDownInLastSeconds();
    update();
  }
  // Sent with an empty text too: the host hides what it showed before.
  DesktopChannelManager::instance().showToolTip(widget_.tipText.toStdString(), getWidgetRect(this));
}

void _ConfTitleBarMtTimerState::pointerExit() {
  if (hovered) {
    hovered = false;
    askCountDownInLastSeconds();
    update();
  }
  DesktopChannelManager::instance().hideToolTip();
}

void _ConfTitleBarMtTimerState::tap() {
  if (widget_.onClick) widget_.onClick(getWidgetRect(this));
}

void _ConfTitleBarMtTimerState::paintEvent(QPaintEvent*) {
  // Child widgets are painted over this one, so a row drawn here would lie under the animation;
  // RowLayer draws it instead.
  if (animation_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (widget_.showBgImage) {
    QPainterPath clip;
    const double radius = widget_.isDefault ? 4 : 0;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(clip);
    paintAsset(p, _getBgImageUrl(), QRectF(rect()));
    p.setClipping(false);
  }
  paintRow(p);
}

void _ConfTitleBarMtTimerState::paintRow(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  // build rounds the width up, and half of the spare fraction goes on the left to keep the row
  // centred.
  double x = (width() - rowWidth()) / 2 + 8;
  paintAsset(p, widget_.imageUrl, QRectF(x, (kHeight - kTimerIcon) / 2, kTimerIcon, kTimerIcon));
  x += kTimerIcon;
  if (!widget_.text.isEmpty()) {
    x += 2;
    const QFont font = timerFont();
    const QFontMetricsF m(font);
    const double w = std::min(kLabelWidth, std::ceil(m.horizontalAdvance(widget_.text)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(x, 0, w, kHeight), Qt::AlignVCenter | Qt::AlignLeft,
               m.elidedText(widget_.text, Qt::ElideRight, w));
    x += w;
  }
  if (!widget_.showNumber) return;
  paintNixieDigits(p, widget_.tube, x + 4, kHeight, kDigits);
}
