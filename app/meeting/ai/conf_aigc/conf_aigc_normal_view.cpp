/*
 * Paints an icon rotated by an animation value that runs from 0 to 1 for a full circle. With
 * animation on, the constructor starts the first turn and schedules two more, and the object name
 * tells when the last has ended. The timer ids double as flags for turns still to come, with 0
 * meaning none.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_normal_view.h"

#include <QPainter>

#include "app/meeting/extras/asset_picture.h"
#include "app/shell/controls/animation_controller.h"
#include "platform/engine/scheduler.h"

namespace {
constexpr double kPi = 3.14159265359;
}

ConfAigcNormalView::ConfAigcNormalView(std::function<void()> onAnimationStart, bool animate,
                                       double width, double height, QWidget* parent)
    : QWidget(parent), rotation_(std::make_unique<AnimationController>(kTurnMs)) {
  setFixedSize(static_cast<int>(width), static_cast<int>(height));
  // Clicks pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  rotation_->addListener([this] { update(); });
  setObjectName(QString::fromLatin1(animate ? kTurningName : kRestingName));
  if (!animate) return;
  rotation_->addStatusListener([this](AnimationStatus status) {
    // The turns end at about 700, 2400 and 4100 ms. At the first two a timer is still pending, so
    // only the third changes the name.
    if (status == AnimationStatus::completed && !secondTurn_ && !thirdTurn_)
      setObjectName(QString::fromLatin1(kRestingName));
  });
  rotation_->forward();
  // Called inside the constructor, before the caller holds the view.
  if (onAnimationStart) onAnimationStart();
  // Cancelled in the destructor, so `this` is alive when they run.
  auto& scheduler = engine::Scheduler::current();
  secondTurn_ = scheduler.singleShot(kSecondTurnMs, [this] {
    // Cleared before the turn, so the status listener and the destructor no longer count this
    // timer as pending.
    secondTurn_ = 0;
    turnAgain();
  });
  thirdTurn_ = scheduler.singleShot(kThirdTurnMs, [this] {
    thirdTurn_ = 0;
    turnAgain();
  });
}

ConfAigcNormalView::~ConfAigcNormalView() {
  auto& scheduler = engine::Scheduler::current();
  if (secondTurn_) scheduler.cancel(secondTurn_);
  if (thirdTurn_) scheduler.cancel(thirdTurn_);
}

double ConfAigcNormalView::angle() const { return rotation_->value() * 2 * kPi; }

void ConfAigcNormalView::turnAgain() {
  // Back to the start, so that each turn covers the full circle.
  rotation_->setValue(0);
  rotation_->forward();
}

void ConfAigcNormalView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the centre, turns, and moves it back; otherwise the icon would swing round
  // its top left corner.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(angle() * 180 / kPi);
  painter.translate(-width() / 2.0, -height() / 2.0);
  paintAsset(painter, kImage, QRectF(0, 0, 46, 52));
}
