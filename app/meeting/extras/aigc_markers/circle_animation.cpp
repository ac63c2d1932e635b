/*
 * Implements the round markers of the minutes bar and the gradient line. AigcMarker turns enter,
 * leave and held-button moves into one hover state that opens and closes the detail pop-up, and
 * turns a left press and release into locate(). The subclasses supply the look, and the avatar
 * marker also replaces locate(). The hover flag is shared with the delayed close of the pop-up, so
 * it must be changed before that close is started.
 */
#include "app/meeting/extras/aigc_markers/circle_animation.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>

#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"
#include "app/meeting/ai/conf_aigc/held_pointer_hover.h"
#include "app/meeting/ai/conf_aigc/zelk_person_avatar.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "platform/engine/uncaught_errors.h"

AigcMarker::AigcMarker(AigcContentPtr item, int64_t confBeginTime, ConfAigcPlace place,
                       QWidget* parent)
    : QWidget(parent), item_(std::move(item)), confBeginTime_(confBeginTime), place_(std::move(place)) {
  setFixedSize(kSize, kStripHeight);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  // The strip above and below the circle is the bar's: the pointer there
  // reaches the views behind.
  setMask(QRegion(circle()));
  // Watching the whole application lets the marker see moves that are delivered to another widget
  // holding the button. Qt drops the filter when the marker is destroyed.
  qApp->installEventFilter(this);
}

// Centred in the strip: (40 - 24) / 2 puts the top at 8, so the circle covers y 8 to 31.
QRect AigcMarker::circle() const { return QRect(0, (kStripHeight - kSize) / 2, kSize, kSize); }

void AigcMarker::locate() {
  // An item without a type opens nothing and is not reported either.
  if (!item_ || !item_->type) return;
  ConfAigcLocate::open(*item_, place_);
  ZelkMeetingCommonReport::reportAINote(kNoteReportKind);
}

void AigcMarker::enterEvent(QEnterEvent*) {
  // A held move may have brought the pointer in already.
  if (!*hovering_) pointerEntered();
}

void AigcMarker::leaveEvent(QEvent*) {
  if (*hovering_) pointerLeft();
}

// Acts only on a change of state, so repeated moves over the marker open the pop-up once. No
// answer from heldMoveOver leaves the hover as it is, and the event is always passed on.
bool AigcMarker::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> over = heldMoveOver(*this, watched, event)) {
    if (*over && !*hovering_) pointerEntered();
    if (!*over && *hovering_) pointerLeft();
  }
  return QWidget::eventFilter(watched, event);
}

void AigcMarker::pointerEntered() {
  if (isVisible() && item_) {
    // The anchor is in window coordinates and covers the circle alone, not the whole strip.
    const QRectF anchor(QRectF(mapTo(window(), circle().topLeft()), QSizeF(circle().size())));
    QPointer<AigcMarker> self(this);
    engine::detach(ConfAigcPopup::show(
        anchor,
        [self] {
          // The pop-up's callback can run after the marker is gone, hence the guarded pointer.
          if (self) self->locate();
        },
        confBeginTime_, this, item_, item_->type.value_or("")));
  }
  *hovering_ = true;
  update();
}

// The flag is cleared first and handed over as the shared pointer, so a pointer that comes back
// before the close is visible there as true again.
void AigcMarker::pointerLeft() {
  *hovering_ = false;
  update();
  engine::detach(ConfAigcPopup::closeAfterLeave(hovering_, item_));
}

// A click is the primary button's: a press that stays within the tap slop
// of where it went down, wherever it is let go.
void AigcMarker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tap_.press(event->globalPosition());
  // Stays set until the left button is released, even if the pointer has moved too far for a click
  // by then.
  pressed_ = true;
  update();
}

void AigcMarker::mouseMoveEvent(QMouseEvent* event) { tap_.move(event->globalPosition()); }

void AigcMarker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The release is always given to the tap tracker, which decides from the whole path whether this
  // was a click.
  const bool click = tap_.release(event->globalPosition()) == TapSlop::Release::tap;
  pressed_ = false;
  update();
  if (click) locate();
}

QString CircleAnimation::iconName(const std::string& type) {
  if (type == "todo") return "conf_aigc_at";
  if (type == "flag") return "conf_aigc_flag";
  if (type == "screen_share" || type == "lum_share") return "conf_aigc_share";
  if (type == "upvote") return "conf_aigc_vote";
  if (type == "screenShot") return "conf_aigc_clip_image";
  return {};
}

QString CircleAnimation::imagePath() const {
  const QString name = iconName(item_ ? item_->type.value_or("") : "");
  if (name.isEmpty()) return {};
  const char* look = pressed_ ? "_d.png" : *hovering_ ? "_h.png" : "_color.png";
  return "images/meeting/aigc/" + name + look;
}

void CircleAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QString path = imagePath();
  if (!path.isEmpty()) paintAsset(painter, path, QRectF(circle()));
}

CircleAnimationClipImage::CircleAnimationClipImage(AigcContentPtr item, int64_t confBeginTime,
                                                   ConfAigcPlace place, QWidget* parent)
    : AigcMarker(std::move(item), confBeginTime, std::move(place), parent) {
  // The cast yields null for a missing item or one of another kind; the avatar then gets an empty
  // address.
  const auto* point = dynamic_cast<const QeBMConfAIGCPoint*>(item_.get());
  const QString head = point ? QString::fromStdString(point->headUrl.value_or("")) : QString();
  auto* avatar = new ZelkPersonAvatar(head, kSize - 2, kSize - 2, this);
  // The avatar is 22 wide and inset by 1, which leaves a one pixel rim inside the 24 circle.
  avatar->move(circle().topLeft() + QPoint(1, 1));
}

// Unlike the base version this needs no type, only an item.
void CircleAnimationClipImage::locate() {
  if (!item_) return;
  ConfAigcLocate::openNote(*item_, place_);
  ZelkMeetingCommonReport::reportAINote(kNoteReportKind);
}

MyGradientContainer::MyGradientContainer(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  // The line lies over the bar, so clicks and hovers have to fall through to what is below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MyGradientContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, kWidth, 0);
  // Colours are alpha first: 0x33 is 51 of 255, so the line runs from one fifth opaque at the left
  // to solid at the right.
  gradient.setColorAt(0, QColor::fromRgba(0x3373D5FF));
  gradient.setColorAt(1, QColor::fromRgba(0xFF3377FF));
  gradient.setSpread(QGradient::PadSpread);
  painter.fillRect(rect(), gradient);
}
