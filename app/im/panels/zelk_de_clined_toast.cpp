#include "app/im/panels/zelk_de_clined_toast.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"

namespace {

TextStyle toastStyle() { return baseTextStyle(ZelkDeClinedToast::kFontSize, 400, Qt::white); }

}  // namespace

ZelkDeClinedToast::ZelkDeClinedToast(QString iconPath, QString message, int seconds,
                                     QWidget* trailing, std::function<void()> onFinish,
                                     int height, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), onFinish_(std::move(onFinish)) {
  setObjectName(QStringLiteral("ZelkDeClinedToast"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(height);
  icon_ = ImageLoader::asset(iconPath, kIcon, kIcon).build(this);
  icon_->setObjectName(QStringLiteral("ZelkDeClinedToastIcon"));
  trailing_ = trailing;
  if (trailing_) trailing_->setParent(this);
  _durationNotifier = seconds;
  _startCountdown();
  place();
}

ZelkDeClinedToast::~ZelkDeClinedToast() {
  // Gone before the end: the end action is not the caller's any more.
  if (_timer) engine::Scheduler::current().cancel(_timer);
}

void ZelkDeClinedToast::_startCountdown() {
  _timer = engine::Scheduler::current().repeating(1000, [this] { _tick(); });
}

void ZelkDeClinedToast::_tick() {
  if (_durationNotifier < 2) {
    engine::Scheduler::current().cancel(_timer);
    _timer = 0;
    // The action may close the window and with it this toast.
    if (auto finish = std::move(onFinish_)) finish();
    return;
  }
  --_durationNotifier;
  place();
  update();
}

QString ZelkDeClinedToast::secondsText() const {
  return QStringLiteral("（") + QString::number(_durationNotifier) + QStringLiteral("s）");
}

QRect ZelkDeClinedToast::secondsRect() const {
  const QFontMetricsF metrics(toastStyle().font);
  const int w = static_cast<int>(std::ceil(metrics.horizontalAdvance(secondsText())));
  const int right = trailingRect().left();
  const QRect message = messageRect();
  return QRect(std::min(message.right() + 1, right - w), kPaddingY, w, height() - 2 * kPaddingY);
}

QRect ZelkDeClinedToast::messageRect() const {
  const QFontMetricsF metrics(toastStyle().font);
  const int secondsWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(secondsText())));
  const int left = kPaddingX + kIcon + kGap;
  const int right = trailingRect().left() - secondsWidth;
  // The message takes all the width that is left, so the seconds stand
  // against the trailing element however short the message is.
  return QRect(left, kPaddingY, std::max(0, right - left), height() - 2 * kPaddingY);
}

QString ZelkDeClinedToast::shownMessage() const {
  return QFontMetricsF(toastStyle().font)
      .elidedText(message_, Qt::ElideRight, messageRect().width());
}

void ZelkDeClinedToast::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ZelkDeClinedToast::place() {
  icon_->setGeometry(kPaddingX, (height() - kIcon) / 2, kIcon, kIcon);
  if (trailing_) trailing_->setGeometry(trailingRect());
}

QRect ZelkDeClinedToast::trailingRect() const {
  if (!trailing_) return QRect(width() - kPaddingX, 0, 0, height());
  const QSize size = trailing_->sizeHint().isValid() ? trailing_->sizeHint() : trailing_->size();
  return QRect(width() - kPaddingX - size.width(), (height() - size.height()) / 2, size.width(),
               size.height());
}

void ZelkDeClinedToast::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x20, 0x23, 0xF5));
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  const TextStyle style = toastStyle();
  p.setFont(style.font);
  p.setPen(style.color);
  p.drawText(messageRect(), Qt::AlignVCenter | Qt::AlignLeft, shownMessage());
  p.drawText(secondsRect(), Qt::AlignVCenter | Qt::AlignLeft, secondsText());
}
