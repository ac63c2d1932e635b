/*
 * Builds the member tiles of the gallery and the video strip, and reports to the member model
 * which strip entries are in view. Tiles and entries wrap a render view and work out their own
 * speaking border when built and on each speaking change of their member. The strip rebuilds its
 * column when the model's list flag or main speaker changes. Rebuilds and resizes ask for a
 * delayed visibility update, while the end of a scroll reports its range directly. Listeners hold
 * a weak token and a guarded pointer, because the members and the model can outlive the widgets.
 */
#include "app/meeting/content/conf_video_list_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "app/meeting/extras/gallery/scroll_view_index_widget.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/shell/controls/thin_scroll_bar.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QColor kSpeakerBlue(0x59, 0x90, 0xFF);

// Without a member model the count is 0, which keeps the speaking borders off.
size_t inCallCount(const ConfRenderViewHolders& h) {
  return h.members ? h.members->inCallMemberState().members.size() : 0;
}

bool isMainSpeaker(const ConfRenderViewHolders& h, const ConferenceMember& m) {
  return h.members && h.members->mainSpeakerUid == m.uid;
}

// Calls `fn` on the member's speaking changes while `alive` lasts.
template <typename Owner>
void onSpeaking(const MemberPtr& member, const std::shared_ptr<bool>& alive, Owner* owner,
                void (Owner::*fn)()) {
  // Both checks matter: the token goes with the owner's own fields, before the QWidget base is
  // torn down and the QPointer is certain to be clear. The listener is not removed, so it must
  // cope with an owner that is gone.
  member->isSpeaking.addListener(
      [weak = std::weak_ptr<bool>(alive), self = QPointer<Owner>(owner), fn](const bool&) {
        if (weak.lock() && self) (self->*fn)();
      });
}

// The tile's speaking border, a layer over its render view.
class SpeakerBorderLayer : public QWidget {
 public:
  explicit SpeakerBorderLayer(QWidget* parent) : QWidget(parent) {
    // The layer covers the whole tile, so without this it would take the clicks meant for what
    // lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void setShown(bool shown) {
    shown_ = shown;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!shown_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kSpeakerBlue, 1.5));
    // The inset of 0.75 is half the pen width of 1.5, so the whole stroke stays inside the widget
    // and is not cut at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 1, 1);
  }

 private:
  bool shown_ = false;
};

}  // namespace

// The limits belong to the smaller step: a width of 200 gives 31, 201 to 500 give 60, and anything
// wider gives 80.
double galleryAvatarDiameter(double width) {
  if (width <= 200) return 31;
  if (width <= 500) return 60;
  return 80;
}

// ---- gallery tile --------------------------------------------------------------------------

GalleryMemberItem::GalleryMemberItem(double width, double height, MemberPtr member,
                                     std::function<void(const MemberPtr&)> onDoubleTap,
                                     ConfRenderViewHolders holders, QWidget* parent)
    : QWidget(parent), member_(std::move(member)), onDoubleTap_(std::move(onDoubleTap)),
      holders_(std::move(holders)) {
  // The casts drop fractions, so a width of 213.7 makes a tile 213 wide, while itemSize below
  // keeps the exact value.
  setFixedSize(static_cast<int>(width), static_cast<int>(height));
  const double diameter = galleryAvatarDiameter(width);
  ConfRenderViewParams p;
  p.member = member_;
  p.backgroundColor = QColor(0x26, 0x27, 0x29);
  p.headIconSize = QSizeF(diameter, diameter);
  p.speakingWaveSize = QSizeF(diameter, diameter);
  p.headIconPosition = QMarginsF(0, 0, 0, 20);
  p.descFontSize = 12;
  p.isBlueDingIcon = false;
  // This is a pointer into the member, not a copy of the id, so the member must live as long as
  // the view uses it.
  p.streamId = &member_->smallStreamId;
  p.bottomTagAlignment =
      width > 200 ? ConfRenderViewTagAlignment::start : ConfRenderViewTagAlignment::center;
  p.bottomTagPosition = QMarginsF(8, 0, 0, 6);
  p.from = ConfRenderViewFrom::gallery;
  p.itemSize = QSizeF(width, height);
  view_ = new ConfRenderView(std::move(p), holders_, this);
  view_->setGeometry(rect());
  view_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  borderLayer_ = new SpeakerBorderLayer(this);
  borderLayer_->setGeometry(rect());
  borderLayer_->raise();
  if (onDoubleTap_) {
    taps_.onDoubleTap = [this] {
      // The gallery may rebuild, and this tile go, while the handler runs.
      const auto tap = onDoubleTap_;
      const MemberPtr member = member_;
      tap(member);
    };
  }
  onSpeaking(member_, alive_, this, &GalleryMemberItem::refreshBorder);
  refreshBorder();
}

// The border shows only for the main speaker, while speaking, with at least three members in the
// call. On the user's own tile a microphone fault suppresses it; other tiles ignore that fault.
void GalleryMemberItem::refreshBorder() {
  const bool micError =
      member_->isSelf() && holders_.toolBar && holders_.toolBar->showMicError();
  const bool border = inCallCount(holders_) >= 3 && member_->isSpeaking.value() &&
                      isMainSpeaker(holders_, *member_) && !micError;
  if (border == border_) return;
  border_ = border;
  // The cast holds because the constructor puts nothing but a SpeakerBorderLayer in borderLayer_.
  static_cast<SpeakerBorderLayer*>(borderLayer_)->setShown(border_);
}

// A double click anywhere on the tile, when it ends near where it went down.
void GalleryMemberItem::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press, move and release handlers all feed the same taps_, since the double click counts
  // only once its release arrives. An event it does not take is ignored, so Qt passes it on to the
  // parent widget.
  if (!taps_.take(event)) event->ignore();
}

void GalleryMemberItem::mouseMoveEvent(QMouseEvent* event) {
  if (!taps_.take(event)) event->ignore();
}

void GalleryMemberItem::mouseReleaseEvent(QMouseEvent* event) {
  if (!taps_.take(event)) event->ignore();
}

// ---- video-list entry ----------------------------------------------------------------------

ConfVideoListMemberWidget::ConfVideoListMemberWidget(
    bool isShareItem, MemberPtr member, std::function<void(const MemberPtr&)> onDoubleTap,
    ConfRenderViewHolders holders, QWidget* parent)
    : QWidget(parent), isShareItem_(isShareItem), member_(std::move(member)),
      holders_(std::move(holders)) {
  // The border lies outside the entry: 2 of room on every side.
  setFixedSize(sizeHint());
  ConfRenderViewParams p;
  p.member = member_;
  p.backgroundColor = Qt::black;
  p.headIconSize = QSizeF(48, 48);
  p.descFontSize = 10;
  p.isBlueDingIcon = true;
  p.speakingWaveSize = QSizeF(100, 100);
  p.streamId = &member_->smallStreamId;
  p.bottomTagAlignment = ConfRenderViewTagAlignment::start;
  p.isShare = isShareItem;
  p.bottomTagPosition = QMarginsF(8, 0, 0, 8);
  p.from = ConfRenderViewFrom::videoList;
  // The handler goes to the render view; unlike the gallery tile, this entry handles no mouse
  // events itself.
  p.onDoubleTap = std::move(onDoubleTap);
  view_ = new ConfRenderView(std::move(p), holders_, this);
  view_->setGeometry(2, 2, kWidth, kHeight);
  // Clipped to its rounded corners.
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 8, 8);
  // The mask is made of whole pixels, so the corners are cut without smoothing. Clicks in the cut
  // corners miss the view as well.
  view_->setMask(QRegion(path.toFillPolygon().toPolygon()));
  onSpeaking(member_, alive_, this, &ConfVideoListMemberWidget::refreshBorder);
  refreshBorder();
}

// Beyond the conditions of the gallery tile, this border needs a forced master other than none,
// and the shared-content entry never gets one.
void ConfVideoListMemberWidget::refreshBorder() {
  const bool pinned = holders_.content &&
                      holders_.content->forceMasterType != ZelkMeetingForceMasterType::none;
  const bool border = pinned && inCallCount(holders_) >= 3 && member_->isSpeaking.value() &&
                      !isShareItem_ && isMainSpeaker(holders_, *member_);
  if (border == border_) return;
  border_ = border;
  update();
}

void ConfVideoListMemberWidget::paintEvent(QPaintEvent*) {
  if (!border_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kSpeakerBlue, 2));
  // The 2 wide pen is centred on this rectangle, so on the left it covers 0 to 2 and on the right
  // 286 to 288, exactly the room around the view. The radius of 9 is the view's 8 plus half the
  // pen.
  painter.drawRoundedRect(QRectF(1, 1, kWidth + 2, kHeight + 2), 9, 9);
}

// ---- the video list ------------------------------------------------------------------------

ZelkMediaVideoListWidget::ZelkMediaVideoListWidget(ConfRenderViewHolders holders, QWidget* parent)
    : QWidget(parent), holders_(std::move(holders)) {
  area_ = new QScrollArea;
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The area leaves the column's size alone, so rebuild() has to set it whenever the rows change.
  area_->setWidgetResizable(false);
  // The column is as wide as its entries; a wider panel centres it.
  area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The strip lies on the panel's own background, its scroll bar a thin
  // handle over the panel's right margin while the strip moves.
  area_->setStyleSheet(
      QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport { background: transparent; }"));
  showHandleWhileScrolling(area_->verticalScrollBar(), kScrollBarWidth, lightHandle());
  // An entry is 160 + 4 = 164 high with its border room, so a row extent of 168 leaves 4 over.
  column_ = new FixedExtentRowColumn(kItemExtent);
  // 24 and 6 around the entries' boxes, less the 2 of border room each
  // entry keeps around its box.
  column_->setMargins(22, 4, 22, 4);
  area_->setWidget(column_);
  // The area fills its widget by default; the entries lie on the panel.
  column_->setAutoFillBackground(false);
  std::weak_ptr<bool> alive = alive_;
  index_ = new ScrollViewIndexWidget(
      area_,
      [this, alive](int64_t first, int64_t last, const ScrollNotification& n) {
        // Only the end of a scroll is reported, not each step of it. This path goes straight to
        // the model, without the delay and without comparing against the range already set.
        // Negative indices become 0.
        if (!alive.lock() || n.kind != ScrollNotification::Kind::end || !holders_.members) return;
        holders_.members->updateVisibleMembersList(std::max<int64_t>(0, first),
                                                   std::max<int64_t>(0, last));
      },
      this);
  box_ = index_;
  // The offset is kept outside the scroll bar so that the delayed update can restore it after the
  // column has been rebuilt.
  QObject::connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this](int value) { savedOffset_ = value; });
  if (auto& members = holders_.members) {
    // These two calls come before the listener is added, so changes they announce do not reach
    // refresh(); the call at the end of the constructor builds the list once from the result.
    members->changeFromType(ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
    members->updateVideoMembersLayout();
    members->addListener([alive, self = QPointer(this)] {
      if (alive.lock() && self) self->refresh();
    });
  }
  refresh();
}

ZelkMediaVideoListWidget::~ZelkMediaVideoListWidget() {
  *alive_ = false;
  // No member list is on screen any more.
  if (holders_.members && !holders_.members->isDisposed()) holders_.members->changeFromType(std::nullopt);
}

// Only direct children of the column are searched, so the widgets inside each entry are not
// walked.
std::vector<ConfVideoListMemberWidget*> ZelkMediaVideoListWidget::entries() const {
  std::vector<ConfVideoListMemberWidget*> out;
  for (QWidget* w : column_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* e = dynamic_cast<ConfVideoListMemberWidget*>(w)) out.push_back(e);
  return out;
}

void ZelkMediaVideoListWidget::refresh() {
  const int64_t flag = holders_.members ? holders_.members->memberListFlag : 0;
  const int64_t speaker = holders_.members ? holders_.members->mainSpeakerUid : 0;
  // The first call always builds. Later ones build only on a new list flag or a new main speaker;
  // the latter matters because fresh entries work out their borders again, while existing ones do
  // so only on speaking changes.
  if (built_ && flag == flag_ && speaker == speaker_) return;
  built_ = true;
  flag_ = flag;
  speaker_ = speaker;
  rebuild();
}

void ZelkMediaVideoListWidget::rebuild() {
  ++builds_;
  column_->clearRows();
  if (holders_.members) {
    const auto& list = holders_.members->videoMembers;
    const int64_t shareIndex = holders_.members->shareMemberIndex;
    // Entry handlers hold the model weakly, so a strip still on screen does not keep it alive. A
    // double click after the model has gone does nothing.
    std::weak_ptr<ConfMemberListViewModel> members = holders_.members;
    for (size_t i = 0; i < list.size(); ++i) {
      // A negative share index matches no entry, so then none is built as the shared-content one.
      const bool share = static_cast<int64_t>(i) == shareIndex;
      auto onDoubleTap = [members, share](const MemberPtr& m) {
        auto model = members.lock();
        if (!model) return;
        model->showNameCard(m->uid, 2, false, true);
        // The click handler does not wait for the change of master to finish.
        engine::detach(model->forceMaster(m, share));
      };
      column_->addRow(new ConfVideoListMemberWidget(share, list[i], onDoubleTap, holders_));
    }
  }
  // Needed after the rows are in place, as the scroll range follows the column's size.
  column_->resize(column_->sizeHint());
  _delayUpdateVisible("videoMembersChanged");
}

void ZelkMediaVideoListWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Above the maximum the list stays centred: a height of 1200 gives h = 1040 and a top of 80. The
  // box carries that top, so the area itself sits at 0.
  const int h = std::min(height(), kMaxHeight);
  box_->setGeometry(0, (height() - h) / 2, width(), h);
  area_->setGeometry(0, 0, width(), h);
  _delayUpdateVisible("LayoutBuilderChanged");
}

void ZelkMediaVideoListWidget::_delayUpdateVisible(const std::string& reason) {
  // Calls made while an update is pending are dropped, and the first reason stands. A rebuild at 0
  // ms and a resize at 50 ms give one update at 200 ms, which still sees the new size because
  // offset and height are read when it runs.
  if (pending_) return;
  pending_ = true;
  engine::Scheduler::current().singleShot(
      kUpdateDelayMs, [alive = std::weak_ptr<bool>(alive_), self = QPointer(this), reason] {
        if (!alive.lock() || !self) return;
        QScrollBar* bar = self->area_->verticalScrollBar();
        // setValue() clamps to the bar's range, so the offset is read back instead of reused: a
        // saved 900 in a list that scrolls to 500 becomes 500, and that value is saved.
        bar->setValue(static_cast<int>(self->savedOffset_));
        const double offset = bar->value();
        const auto [first, last] = getScrollIndex(
            self->column_, offset, offset + self->area_->viewport()->height());
        self->savedOffset_ = offset;
        self->_updateVisibleMembers(std::max<int64_t>(0, first), std::max<int64_t>(0, last), reason);
        // Cleared last, so a request made while the update runs is dropped and does not start
        // another round.
        self->pending_ = false;
      });
}

void ZelkMediaVideoListWidget::_updateVisibleMembers(int64_t first, int64_t last,
                                                     const std::string& reason) {
  auto& members = holders_.members;
  if (!members) return;
  // After a resize the range is sent even if it is unchanged; for other reasons an equal range
  // ends here and the model is not called.
  if (reason != "LayoutBuilderChanged" && first == members->visibleStart &&
      last == members->visibleEnd)
    return;
  members->updateVisibleMembersList(first, last);
}
