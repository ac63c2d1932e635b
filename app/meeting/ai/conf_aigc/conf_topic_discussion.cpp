/*
 * Draws a chip for one AI-minutes record and a More button that shows the number of remaining
 * groups, and opens pop-ups for both on hover. A press on the chip, or a pick in the More list,
 * leads to ConfAigcLocate::openNote or openTemplate. Both widgets learn of the pointer from Qt's
 * enter and leave events and from an application-wide event filter, and pointerIn_ keeps one visit
 * from being handled twice. Pop-up calls are detached, so what they call back with is a QPointer
 * or a copy, not a bare pointer to the widget. The chip's mask, painting and press test share
 * shownWidth(), so they stay in step while it grows.
 */
#include "app/meeting/ai/conf_aigc/conf_topic_discussion.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <optional>

#include "app/meeting/ai/conf_aigc/held_pointer_hover.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/animation_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

QString aigc(const char* name) { return QString("images/meeting/aigc/") + name; }

// The chip's rectangle in its window's coordinates.
QRectF inWindow(const QWidget& view) {
  return QRectF(QPointF(view.mapTo(view.window(), QPoint(0, 0))), QSizeF(view.size()));
}

// Opens the note first and reports afterwards; an independent place opens it without any report.
// The second report needs a midway summary, a tool bar that still exists (the place holds it
// weakly) and a timer that is not zero.
void openNote(const QeBMConfAIGCContentBase& item, const ConfAigcPlace& place, int64_t source) {
  ConfAigcLocate::openNote(item, place);
  if (place.independent) return;
  ZelkMeetingCommonReport::reportAINote(source);
  auto toolBar = place.toolBar.lock();
  if (item.type == std::optional<std::string>("midwaySummary") && toolBar &&
      toolBar->joinMidWayTimer() != 0) {
    ZelkMeetingCommonReport::reportJoinMidWayToNote(2);
  }
}

}  // namespace

// ---- the chip ---------------------------------------------------------------------

ConfTopicDiscussion::ConfTopicDiscussion(double width, QString text, bool isLatest,
                                         AigcContentPtr item, OnHover onHover,
                                         int64_t confBeginTime, ConfAigcPlace place,
                                         QWidget* parent, bool grow)
    : QWidget(parent),
      width_(std::max(0.0, width)),
      text_(std::move(text)),
      isLatest_(isLatest),
      item_(std::move(item)),
      onHover_(std::move(onHover)),
      confBeginTime_(confBeginTime),
      place_(std::move(place)) {
  // Named by its segment, so that a host's script can point at one chip.
  setObjectName(QStringLiteral("ConfTopicDiscussion.") +
                QString::fromStdString(item_ ? item_->segId.value_or("") : std::string()));
  setMouseTracking(true);
  setFixedSize(qCeil(width_), kHeight);
  // While a mouse button is held, Qt keeps sending moves to the widget that was pressed, and the
  // others get no enter or leave. Watching the whole application lets eventFilter() notice the
  // pointer then too. Qt drops the filter by itself when the chip is destroyed.
  qApp->installEventFilter(this);
  if (isLatest_ && grow) {
    // The segment is remembered so that the growth belongs to this item only: if update() later
    // puts another one in the chip, shownWidth() goes straight to the full width.
    grownSeg_ = item_ ? item_->segId.value_or("") : std::string();
    grow_ = std::make_unique<AnimationController>(kGrowMs);
    // Each step changes the mask as well as the picture; a repaint alone would stay cut to the
    // width of the step before.
    grow_->addListener([this] {
      followChipBox();
      QWidget::update();
    });
    grow_->forward();
  }
  // A chip that does not grow never gets the listener's call, so its mask is set here.
  followChipBox();
}

// Defined here, where AnimationController is a complete type, as deleting the controller that
// grow_ owns requires.
ConfTopicDiscussion::~ConfTopicDiscussion() = default;

// This hides QWidget::update(), which is why repaints in this class name the base. A running
// growth is neither restarted nor stopped: with the same segment it carries on towards the new
// width.
void ConfTopicDiscussion::update(double width, QString text, bool isLatest, AigcContentPtr item,
                                 OnHover onHover, int64_t confBeginTime) {
  width_ = std::max(0.0, width);
  text_ = std::move(text);
  isLatest_ = isLatest;
  item_ = std::move(item);
  onHover_ = std::move(onHover);
  confBeginTime_ = confBeginTime;
  setObjectName(QStringLiteral("ConfTopicDiscussion.") +
                QString::fromStdString(item_ ? item_->segId.value_or("") : std::string()));
  setFixedSize(qCeil(width_), kHeight);
  followChipBox();
  QWidget::update();
}

// Runs in a straight line from kGrowFrom to width_: at a controller value of 0.5 the pill is
// halfway between the two. The widget itself has its final size from the start, so the growth does
// not move its neighbours.
double ConfTopicDiscussion::shownWidth() const {
  if (!isLatest_ || !grow_ || !item_ || item_->segId.value_or("") != grownSeg_) return width_;
  return kGrowFrom + (width_ - kGrowFrom) * grow_->value();
}

// The part of the widget that is drawn and takes the pointer. A midway summary has no joining
// line, so its box is only as high as the pill; the others need the line's height.
QRect ConfTopicDiscussion::chipBox() const {
  const int height = isJoinMidWay() ? kPillHeight : kLineHeight;
  return QRect(0, (kHeight - height) / 2, qCeil(shownWidth()), height);
}

void ConfTopicDiscussion::followChipBox() {
  const QRegion box(chipBox());
  // The animation calls this at each step, and rounding up to whole pixels often gives the same
  // box again, so an unchanged mask is not set anew.
  if (mask() != box) setMask(box);
}

QRectF ConfTopicDiscussion::pillRect() const {
  return QRectF(0, (kHeight - kPillHeight) / 2.0, shownWidth(), kPillHeight);
}

// An item without a type compares unequal here, so it is drawn as an ordinary chip.
bool ConfTopicDiscussion::isJoinMidWay() const {
  return item_ && item_->type == std::optional<std::string>("midwaySummary");
}

QString ConfTopicDiscussion::_getImagePath() const {
  if (isJoinMidWay())
    return aigc(isLatest_ ? "conf_aigcbar_heart.png" : "conf_aigcbar_heart_gray.png");
  // A press shows only while the pointer is also over the chip: dragging off it brings back the
  // resting picture before the button is released.
  const bool down = hovered_ && pressed_;
  if (isLatest_) return aigc(down ? "conf_aigc_guide_normal_d.png" : "conf_aigc_guide_normal.png");
  return aigc(down ? "conf_aigc_guide_gray_d.png" : "conf_aigc_guide_gray.png");
}

// A chip that is not the latest returns one colour twice, so the painting can treat a flat fill as
// a gradient. The latest midway summary looks the same whether hovered or pressed.
std::pair<QColor, QColor> ConfTopicDiscussion::getGradient() const {
  if (!isLatest_) {
    const QColor c(hovered_ && pressed_ ? 0x2C303D : hovered_ ? 0x3F4457 : 0x353949);
    return {c, c};
  }
  if (isJoinMidWay()) {
    QColor from(0x33, 0x77, 0xFF), to(0x8C, 0x66, 0xFF);
    from.setAlphaF(0.8);
    to.setAlphaF(0.8);
    return {from, to};
  }
  if (hovered_ && pressed_) return {QColor(0x1A397A), QColor(0x43327A)};
  if (hovered_) return {QColor(0x224CA3), QColor(0x5A42A3)};
  return {QColor(0x1D408A), QColor(0x4C388A)};
}

// Does nothing without an item or a type. Unlike the More list, which asks belongsToNote(), the
// chip sends only midway summaries to the note.
void ConfTopicDiscussion::_locateToWeb() {
  if (!item_ || !item_->type) return;
  if (isJoinMidWay()) {
    openNote(*item_, place_, 7);
  } else {
    ConfAigcLocate::openTemplate(*item_, place_);
  }
}

void ConfTopicDiscussion::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = shownWidth();
  const QRectF pill = pillRect();
  QPainterPath shape;
  const double r = kPillHeight / 2.0;
  if (isJoinMidWay()) {
    shape.addRoundedRect(pill, r, r);
  } else {
    // Square on the left, where the line joins it to the timeline.
    shape.moveTo(pill.topLeft());
    shape.lineTo(pill.right() - r, pill.top());
    // Half a turn clockwise, from the top of the right end to its bottom; the negative sweep is
    // what makes it bulge outwards.
    shape.arcTo(QRectF(pill.right() - 2 * r, pill.top(), 2 * r, 2 * r), 90, -180);
    shape.lineTo(pill.bottomLeft());
    shape.closeSubpath();
  }
  const auto [from, to] = getGradient();
  QLinearGradient fill(pill.topLeft(), pill.topRight());
  fill.setColorAt(0, from);
  fill.setColorAt(1, to);
  painter.fillPath(shape, fill);
  if (!isJoinMidWay()) {
    // Drawn before the clip to the pill is set, so the 36 px line is not cut to the pill's
    // outline.
    paintAsset(painter, aigc(isLatest_ ? "conf_aigc_line.png" : "conf_aigc_line_gray.png"),
               QRectF(0, (kHeight - 36) / 2.0, 2, 36));
  }
  painter.save();
  painter.setClipPath(shape);
  // Icon and text within the bar's measure: the text's width plus 24.
  paintAsset(painter, _getImagePath(), QRectF(3, pill.top(), 16, 24));
  QFont font = this->font();
  font.setPixelSize(13);
  painter.setFont(font);
  QColor colour = isLatest_ ? QColor(Qt::white) : QColor(0xAE, 0xB5, 0xC5);
  if (pressed_) colour.setAlphaF(0.6);
  painter.setPen(colour);
  const double textLeft = 3 + 16;
  // With the chip 124 px wide, the text starts at 19 and has 124 - 19 - 4 = 101 px, just enough
  // for a text of 100. Early in the growth the difference can be negative, hence the floor of 0;
  // until there is room the text is elided.
  const double room = std::max(0.0, w - textLeft - 4);
  painter.drawText(QRectF(textLeft, pill.top(), room, pill.height()), Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(text_, Qt::ElideRight, int(room)));
  painter.restore();
}

void ConfTopicDiscussion::enterEvent(QEnterEvent*) {
  if (!pointerIn_) pointerEntered();
}

void ConfTopicDiscussion::leaveEvent(QEvent*) {
  if (pointerIn_) pointerLeft();
}

// heldMoveOver() gives no value for events that do not concern it. The event is only watched, not
// consumed, so it still reaches its receiver.
bool ConfTopicDiscussion::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> over = heldMoveOver(*this, watched, event)) {
    if (*over && !pointerIn_) pointerEntered();
    if (!*over && pointerIn_) pointerLeft();
  }
  return QWidget::eventFilter(watched, event);
}

void ConfTopicDiscussion::pointerEntered() {
  // Set even when there is no item, so that the matching leave is still recognised.
  pointerIn_ = true;
  if (!item_) return;
  const QRect box = chipBox();
  const QRectF rect(QPointF(mapTo(window(), box.topLeft())), QSizeF(box.size()));
  // Only these three kinds of record have a pop-up; any other still lights up and reaches
  // onHover_.
  const bool hasPopup = dynamic_cast<const QeBMConfAIGCJoinMidWay*>(item_.get()) ||
                        dynamic_cast<const QeBMConfAIGCQa*>(item_.get()) ||
                        dynamic_cast<const QeBMConfAIGCTopic*>(item_.get());
  if (hasPopup && isVisible()) {
    // The pop-up may call back after the bar has removed this chip; the QPointer is null by then
    // and the click does nothing.
    QPointer<ConfTopicDiscussion> self(this);
    engine::detach(ConfAigcPopup::show(
        rect,
        [self] {
          if (self) self->_locateToWeb();
        },
        confBeginTime_, this, item_, item_->type.value_or("")));
    // Kept for pointerLeft(), because update() may replace item_ while the pop-up is open.
    popupItem_ = item_;
    *inside_ = true;
  }
  if (isVisible() && onHover_) onHover_(rect, item_);
  hovered_ = true;
  QWidget::update();
  ZelkAIGCReport::aigcPannelClickReport(1);
}

void ConfTopicDiscussion::pointerLeft() {
  pointerIn_ = false;
  hovered_ = false;
  *inside_ = false;
  QWidget::update();
  // The pop-up shows the record the chip opened it with; a push may since
  // have given the chip a new record of the same item.
  engine::detach(ConfAigcPopup::closeAfterLeave(inside_, popupItem_ ? popupItem_ : item_));
}

// Only the pill opens the item: not the bar's height around it, nor the room a
// growing pill has not reached yet.
void ConfTopicDiscussion::mousePressEvent(QMouseEvent* event) {
  const QRectF pill = pillRect();
  const QPointF at = event->position();
  // Half-open, as pixels are: the row below the pill is not on it.
  if (at.x() < pill.left() || at.x() >= pill.right() || at.y() < pill.top() ||
      at.y() >= pill.bottom()) {
    // Passes the press on to the parent, which would otherwise not see it.
    event->ignore();
    return;
  }
  // Opens at the press, with any button, and not at the release.
  _locateToWeb();
  pressed_ = true;
  QWidget::update();
  ZelkAIGCReport::aigcPannelClickReport(2);
}

void ConfTopicDiscussion::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  QWidget::update();
}

// ---- the More button -----------------------------------------------------------------

ConfTopicMore::ConfTopicMore(AigcGroups groups, int64_t confBeginTime, ConfAigcPlace place,
                             QWidget* parent)
    : QWidget(parent),
      groups_(std::move(groups)),
      confBeginTime_(confBeginTime),
      place_(std::move(place)) {
  setObjectName(QStringLiteral("ConfTopicMore"));
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::PointingHandCursor);
  qApp->installEventFilter(this);
}

void ConfTopicMore::update(AigcGroups groups, int64_t confBeginTime) {
  groups_ = std::move(groups);
  confBeginTime_ = confBeginTime;
  QWidget::update();
}

// Works from its arguments alone, so the list can call it after the button is gone. The note's
// report source is 7 for a midway summary and 2 for the rest.
void ConfTopicMore::onItemClick(const AigcContentPtr& item, const ConfAigcPlace& place) {
  if (!item || !item->type) return;
  if (!ConfAigcLocate::belongsToNote(*item->type)) {
    ConfAigcLocate::openTemplate(*item, place);
    return;
  }
  openNote(*item, place, *item->type == "midwaySummary" ? 7 : 2);
}

void ConfTopicMore::showList() {
  if (!isVisible()) return;
  // Copied so that the list's callback does not refer to this button.
  const ConfAigcPlace place = place_;
  engine::detach(ConfAigcMorePopup::show(
      inWindow(*this), [place](AigcContentPtr item) { onItemClick(item, place); }, confBeginTime_,
      groups_));
}

void ConfTopicMore::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = this->font();
  font.setPixelSize(13);
  painter.setFont(font);
  const QString count = QString::number(groups_.size());
  const double contentWidth = 16 + 2 + painter.fontMetrics().horizontalAdvance(count);
  // 7 px are left on each side of the content: a count 8 px wide makes 16 + 2 + 8 = 26, and a
  // badge of 40 unless kWidth is less.
  const double badgeWidth = std::min<double>(kWidth, contentWidth + 14);
  const QRectF badge((kWidth - badgeWidth) / 2, (kHeight - 24) / 2.0, badgeWidth, 24);
  QPainterPath shape;
  // The radius of 14 is more than half the height of 24; Qt limits it to 12 vertically, so the
  // ends are fully round.
  shape.addRoundedRect(badge, 14, 14);
  painter.fillPath(shape, QColor(0x59, 0x61, 0xCF, hovered_ ? 0x99 : 0x80));
  const double left = badge.left() + (badge.width() - contentWidth) / 2;
  paintAsset(painter, QString("images/meeting/aigc/conf_aigc_more_white.png"),
             QRectF(left, badge.top(), 16, 24));
  painter.setPen(Qt::white);
  painter.drawText(QRectF(left + 18, badge.top(), contentWidth - 18, 24), Qt::AlignVCenter, count);
}

void ConfTopicMore::enterEvent(QEnterEvent*) {
  if (!pointerIn_) pointerEntered();
}

void ConfTopicMore::leaveEvent(QEvent*) {
  if (pointerIn_) pointerLeft();
}

bool ConfTopicMore::eventFilter(QObject* watched, QEvent* event) {
  if (const std::optional<bool> over = heldMoveOver(*this, watched, event)) {
    if (*over && !pointerIn_) pointerEntered();
    if (!*over && pointerIn_) pointerLeft();
  }
  return QWidget::eventFilter(watched, event);
}

void ConfTopicMore::pointerEntered() {
  pointerIn_ = true;
  showList();
  *inside_ = true;
  hovered_ = true;
  QWidget::update();
}

// The highlight is not cleared here: it stays until closeAfterLeave() runs the callback, which may
// come after the button was deleted.
void ConfTopicMore::pointerLeft() {
  pointerIn_ = false;
  *inside_ = false;
  QPointer<ConfTopicMore> self(this);
  engine::detach(ConfAigcMorePopup::closeAfterLeave(inside_, [self] {
    if (!self) return;
    self->hovered_ = false;
    self->QWidget::update();
  }));
}

void ConfTopicMore::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) tap_.press(event->globalPosition());
}

void ConfTopicMore::mouseMoveEvent(QMouseEvent* event) { tap_.move(event->globalPosition()); }

void ConfTopicMore::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The list already opens on hover; a tap asks for it again, for example when it was closed with
  // the pointer still on the button.
  if (tap_.release(event->globalPosition()) == TapSlop::Release::tap) showList();
}
