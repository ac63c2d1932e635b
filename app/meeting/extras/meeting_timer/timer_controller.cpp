/*
 * Turns a timer state and its seconds into four digits and paints them as mm:ss.
 * onTimerTimeChanged() stores the computed digits in the controller, whose listener asks the
 * widget for a repaint, and paintEvent() reads the value back from there, so the widget keeps no
 * copy of its own.
 */
#include "app/meeting/extras/meeting_timer/timer_controller.h"

#include <QPainter>

#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/meeting_timer/timer_colors.h"

namespace {

// Digit, pair gap, separator gap, the separator's square.
constexpr int kPairGap = 4;
constexpr int kSeparatorGap = 6;
constexpr int kSquare = 4;
constexpr int kSquaresApart = 9;

}  // namespace

void TimerController::onTimerTimeChanged(TimerState state, int64_t seconds) {
  updateTimer(TimerMeetingTopicController::getTimerNumStateWith(state, seconds));
}

ZelkTimerWidget::ZelkTimerWidget(std::shared_ptr<TimerController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("ZelkTimerWidget"));
  // 26 * 4 + 4 * 2 + 6 * 2 + 4 = 128 wide, the same steps by which paintEvent() moves x.
  setFixedSize(kDigitWidth * 4 + kPairGap * 2 + kSeparatorGap * 2 + kSquare, kDigitHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  listener_ = controller_->addListener([this] { update(); });
}

// The shared pointer keeps the controller alive until here, so the listener, which captures this,
// can still be removed.
ZelkTimerWidget::~ZelkTimerWidget() { controller_->removeListener(listener_); }

QString ZelkTimerWidget::digitImage(TimerColor color, int64_t digit) {
  return QStringLiteral("%1num_%2_%3.svg")
      .arg(kImageFolder, timerColorName(color))
      .arg(digit);
}

void ZelkTimerWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TimerNumState& s = controller_->value();
  double x = 0;
  auto digit = [&](int64_t d) {
    paintAsset(painter, digitImage(s.color, d), QRectF(x, 0, kDigitWidth, kDigitHeight));
    x += kDigitWidth;
  };
  digit(s.minuteTens);
  x += kPairGap;
  digit(s.minuteUnits);
  x += kSeparatorGap;
  // Centres the pair of squares: (34 - 8 - 9) / 2 = 8.5, so the second starts at 21.5 and ends at
  // 25.5, again 8.5 from the edge.
  const double top = (kDigitHeight - kSquare * 2 - kSquaresApart) / 2.0;
  const QColor dot = QColor::fromRgba(timerDotColor(s.color));
  painter.fillRect(QRectF(x, top, kSquare, kSquare), dot);
  painter.fillRect(QRectF(x, top + kSquare + kSquaresApart, kSquare, kSquare), dot);
  x += kSquare + kSeparatorGap;
  digit(s.secondTens);
  x += kPairGap;
  digit(s.secondUnits);
}
