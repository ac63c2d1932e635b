/*
 * Builds and arranges the widgets of the small meeting window. A window change reaches follow(),
 * which compares sharing, readiness and small style with the last build: a difference recreates
 * the body and its parts, otherwise place() merely updates the geometry. The member video sits in
 * a slot that follows the content notifier by itself, so a change of member leaves the surrounding
 * parts alone. While sharing, hover events switch the window's tool bar flag, which place() reads
 * to show the size switch and push the rest down.
 */
#include "app/meeting/content/conf_main_small_content.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "app/meeting/bars/conf_small_window_tool_bar.h"
#include "app/meeting/bars/conf_speaking_bar.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/content/conf_small_share_mic_button.h"
#include "app/meeting/content/conf_wnd_switch_button.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using FM = ZelkMeetingForceMasterType;

// A part replaced while one of its own clicks may still be running.
void dropLater(QWidget*& part) {
  if (!part) return;
  // Hidden at once because deleteLater() acts only when control is back in the event loop; until
  // then the old part would show among its replacements.
  part->hide();
  part->deleteLater();
  part = nullptr;
}

// The thin line between the microphone button and the speaking bar.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Alpha 51 of 255 is white at 20 percent.
    QPainter(this).fillRect(rect(), QColor(255, 255, 255, 51));
  }
};

// The member the small window shows: the sharer or the master member, by
// the force master type; rebuilt only when what it shows changes.
class MemberSlot : public QWidget {
 public:
  MemberSlot(ConfRenderViewHolders holders, QWidget* parent)
      : QWidget(parent), holders_(std::move(holders)) {
    setObjectName(QStringLiteral("ConfMainSmallMemberSlot"));
    if (holders_.content)
      holders_.content->addListener([alive = std::weak_ptr<bool>(alive_),
                                     view = QPointer<MemberSlot>(this)] {
        if (!alive.expired() && view) view->follow();
      });
    follow();
  }
  ConfMainSmallView* view() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (view_) view_->setGeometry(rect());
  }

 private:
  // The view is given only share and member, but a change of type or shareType also rebuilds it.
  // With share false, shareType is held at none, so a new share type does not disturb a master
  // member's video.
  struct Key {
    FM type;
    bool share;
    MemberPtr member;
    ZelkMeetingShareType shareType;
    bool operator==(const Key&) const = default;
  };
  Key keyNow() const {
    const auto& c = holders_.content;
    const FM type = c ? c->forceMasterType : FM::none;
    bool share = false;
    switch (type) {
      case FM::none:
      case FM::speaker:
      case FM::all: break;
      case FM::lumShare: share = true; break;
      case FM::shareScreen:
      case FM::rezizOdivi:
        // The own shared screen is not shown back to the sharer.
        share = !(c && c->shareMember && c->shareMember->isSelf());
        break;
    }
    if (!c) return {type, share, nullptr, ZelkMeetingShareType::none};
    if (share) return {type, true, c->shareMember, c->shareType};
    return {type, false, c->masterMember, ZelkMeetingShareType::none};
  }
  void follow() {
    const Key key = keyNow();
    // key_ starts empty, so the first call always gets past this test.
    if (key_ == key) return;
    key_ = key;
    if (view_) {
      // dropLater() takes a reference to a QWidget pointer, which a ConfMainSmallView pointer
      // cannot bind to, hence the copy. view_ is cleared first so that nobody gets the outgoing
      // view.
      QWidget* old = view_;
      view_ = nullptr;
      dropLater(old);
    }
    if (!key.member) return;
    view_ = new ConfMainSmallView(key.share, key.member, holders_, this);
    view_->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    view_->show();
  }

  ConfRenderViewHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<Key> key_;
  ConfMainSmallView* view_ = nullptr;
};

}  // namespace

// ---- ConfMainSmallView ----------------------------------------------------------

ConfMainSmallView::ConfMainSmallView(bool isShare, MemberPtr member, ConfRenderViewHolders holders,
                                     QWidget* parent)
    : QWidget(parent), isShare_(isShare), member_(std::move(member)) {
  setObjectName(QStringLiteral("ConfMainSmallView"));
  ConfRenderViewParams p;
  p.member = member_;
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // The stream source is chosen once, at construction: one's own open camera uses the local
  // preview texture, anyone else the member's stream holder.
  if (member_ && member_->isSelf() && member_->camState == DeviceState::open) {
    localPreview_.setValue(rtc.localTextureId);
    p.streamId = &localPreview_;
  } else if (member_) {
    // A member nobody has placed yet shows on the main render view.
    if (!member_->masterStreamId.value() && rtc.bigRenderView)
      member_->masterStreamId.setValue(rtc.bigRenderView->textureId);
    // The holder's address is passed, not its value, so the render view reads the same holder that
    // was filled above.
    p.streamId = &member_->masterStreamId;
  }
  p.from = ConfRenderViewFrom::small;
  p.isShare = isShare_;
  p.backgroundColor = QColor::fromRgba(0xFF121214);
  p.headIconSize = {40, 40};
  p.speakingWaveSize = {80, 80};
  p.descFontSize = 12;
  p.isBlueDingIcon = true;
  p.bottomTagAlignment = ConfRenderViewTagAlignment::start;
  // QMarginsF takes left, top, right, bottom: a share has bottom margins of 35 for the head icon
  // and 10 for the tag, other video 0 and 6.
  p.headIconPosition = isShare_ ? QMarginsF(0, 0, 0, 35) : QMarginsF();
  p.bottomTagPosition = QMarginsF(8, 0, 0, isShare_ ? 10 : 6);
  render_ = new ConfRenderView(std::move(p), std::move(holders), this);
}

ConfMainSmallView::~ConfMainSmallView() = default;

void ConfMainSmallView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  render_->setGeometry(rect());
}

void ConfMainSmallView::mousePressEvent(QMouseEvent* event) {
  // Neither path calls the base handler, so the press stays accepted and does not travel on to the
  // parent widgets.
  if (event->button() != Qt::LeftButton) return;
  DesktopChannelManager::instance().startDragWindow();
}

// ---- ConfMainSmallContent -------------------------------------------------------

struct ConfMainSmallContent::Key {
  bool sharing;
  // True only together with sharing, as follow() combines the two; readiness changing outside
  // sharing therefore causes no rebuild.
  bool ready;
  ConfSmallWndStyle smallStyle;
  bool operator==(const Key&) const = default;
};

ConfMainSmallContent::ConfMainSmallContent(ConfMainSmallContentHolders holders, QWidget* parent)
    : QWidget(parent), holders_(std::move(holders)) {
  setObjectName(QStringLiteral("ConfMainSmallContent"));
  // Without this attribute Qt sends no HoverEnter or HoverLeave, and event() could not react to
  // the pointer.
  setAttribute(Qt::WA_Hover);
  if (holders_.window)
    holders_.window->addListener([alive = std::weak_ptr<bool>(alive_),
                                  view = QPointer<ConfMainSmallContent>(this)] {
      if (!alive.expired() && view) view->follow();
    });
  follow();
}

ConfMainSmallContent::~ConfMainSmallContent() = default;

ConfMainSmallView* ConfMainSmallContent::memberView() const {
  // The slot's class is local to this file, so the header keeps a plain QWidget pointer; the cast
  // also yields null when there is no slot.
  auto* slot = dynamic_cast<MemberSlot*>(slot_);
  return slot ? slot->view() : nullptr;
}

void ConfMainSmallContent::follow() {
  const auto& w = holders_.window;
  // Without a window notifier the content takes the normal form, not sharing.
  const bool sharing = w && w->style() == ConfMainWndStyle::screenShare;
  const Key key{sharing, sharing && w->shareModeReady(),
                w ? w->smallStyle() : ConfSmallWndStyle::normal};
  if (key_ && *key_ == key) {
    // Only the switch's visibility may have changed.
    place();
    return;
  }
  // Key and sharing flag are stored before build(), since build() reads the key and the place() it
  // calls reads the flag.
  key_ = std::make_unique<Key>(key);
  sharing_ = sharing;
  build();
}

void ConfMainSmallContent::build() {
  ++formBuilds_;
  // Parts created under the body are deleted along with it, so their pointers only need clearing.
  // place() relies on those nulls to tell which optional parts exist.
  dropLater(body_);
  switch_ = strip_ = mic_ = speaking_ = slot_ = toolBar_ = toolBarRoom_ = panel_ = nullptr;
  form_ = Form::nothing;
  const Key key = *key_;
  // The form stays nothing and body_ stays null, so place() returns at once. When readiness turns
  // true the key differs and follow() builds again.
  if (key.sharing && !key.ready) {
    MeetingLog::info(kTag, MeetingContext::ui, "[BlackScreen] shareModeReady is false");
    return;
  }
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("ConfMainSmallBody"));
  const auto& v = holders_.views;
  if (key.sharing) switch_ = new ConfWndSwitchButton(holders_.window, v.toolBar, body_);
  const auto toolBarIn = [&] {
    if (!key.sharing) {
      // Straight on the body: its mask lets presses beside its buttons
      // reach the member view beneath.
      toolBar_ = new ConfSmallWindowToolBar(holders_.window, v.toolBar, v.members, body_);
      toolBarRoom_ = toolBar_;
      return;
    }
    // Built while sharing too, but then it neither shows nor takes room.
    toolBarRoom_ = new QWidget(body_);
    toolBar_ = new ConfSmallWindowToolBar(holders_.window, v.toolBar, v.members, toolBarRoom_);
    // place() still gives the room a geometry but never shows it, so the bar stays out of sight
    // for as long as this build lasts.
    toolBarRoom_->hide();
  };
  switch (key.smallStyle) {
    case ConfSmallWndStyle::normal:
      // In each case form_ is set before buildStrip(), which picks the strip's right margin from
      // it.
      form_ = Form::normal;
      if (key.sharing) buildStrip(body_, true);
      slot_ = new MemberSlot(v, body_);
      if (!key.sharing) toolBarIn();
      break;
    case ConfSmallWndStyle::minimize:
      form_ = Form::minimize;
      buildStrip(body_, key.sharing);
      toolBarIn();
      break;
    case ConfSmallWndStyle::maximum:
      form_ = Form::maximum;
      // The panel shows the member list: the host learns the selection on
      // every build.
      if (v.toolBar) v.toolBar->changeRightPanelSeletedIndex();
      buildStrip(body_, key.sharing);
      // The strip is created even when hidden, because place() uses it in this form without a null
      // check.
      strip_->setVisible(key.sharing);
      if (holders_.rightPanel) panel_ = holders_.rightPanel(body_);
      toolBarIn();
      break;
    // The form remains nothing here, but unlike the not-ready case a body exists, and while
    // sharing the size switch in it is still placed.
    case ConfSmallWndStyle::floatball:
      MeetingLog::info(kTag, MeetingContext::ui,
                       "[BlackScreen] _buildContent item1: " + enumText(key.smallStyle));
      break;
  }
  place();
  body_->show();
}

void ConfMainSmallContent::buildStrip(QWidget* parent, bool sharing) {
  strip_ = new QWidget(parent);
  strip_->setObjectName(QStringLiteral("ConfMainSmallStrip"));
  auto* row = new QHBoxLayout(strip_);
  const int right = form_ == Form::normal ? 11 : form_ == Form::minimize ? 8 : 0;
  row->setContentsMargins(4, 0, right, 0);
  row->setSpacing(0);
  const auto& v = holders_.views;
  // Sharing gives a left margin of 4, the microphone button, a gap of 3, the divider 1 wide, a gap
  // of 6, then the speaking bar. Otherwise the speaking bar starts at 4 + 8 = 12.
  if (sharing) {
    mic_ = new ConfSmallShareMicButton(v.toolBar, strip_);
    row->addWidget(mic_, 0, Qt::AlignVCenter);
    row->addSpacing(3);
    row->addWidget(new Divider(strip_), 0, Qt::AlignVCenter);
    row->addSpacing(6);
  } else {
    row->addSpacing(8);
  }
  speaking_ = new ConfSpeakingBar(true, v.members, v.content, strip_);
  row->addWidget(speaking_, 0, Qt::AlignVCenter);
  // The stretch takes the spare width, which keeps the parts at the left.
  row->addStretch(1);
}

void ConfMainSmallContent::place() {
  if (!body_) return;
  body_->setGeometry(rect());
  const bool sharing = sharing_.value_or(false);
  const bool switchShown = switch_ && holders_.window && holders_.window->showToolBar();
  if (switch_) {
    switch_->setVisible(switchShown);
    switch_->setGeometry(0, 0, width(), ConfWndSwitchButton::kHeight);
  }
  const int top = switchShown ? ConfWndSwitchButton::kHeight : 0;
  const int w = width();
  // A window shorter than the switch gives 0 instead of a negative height.
  const int h = std::max(0, height() - top);
  const auto room = [&](QRect box) {
    if (!toolBarRoom_) return;
    toolBarRoom_->setGeometry(box);
    // While sharing, the bar is a child of the room and fills it from its origin. Otherwise both
    // pointers name one widget, and a second setGeometry would move it to the top left.
    if (toolBar_ != toolBarRoom_) toolBar_->setGeometry(0, 0, box.width(), box.height());
  };
  switch (form_) {
    case Form::nothing: break;
    case Form::normal:
      if (sharing) {
        strip_->setGeometry(0, top, kShareTopBarWidth, kShareTopBarHeight);
        slot_->setGeometry(0, top + kShareTopBarHeight, w, std::max(0, h - kShareTopBarHeight));
      } else {
        // Not sharing, at 300 by 200, the video gets 300 by 160 while the tool bar covers the full
        // 300 by 200.
        slot_->setGeometry(0, top, w, std::max(0, h - kToolBarRoom));
        // Its top row and bottom bar lie over the video.
        room(QRect(0, top, w, h));
      }
      break;
    case Form::minimize:
      strip_->setGeometry(0, top, w, kStripHeight);
      // The tool bar shares the strip's row instead of standing below it.
      room(QRect(0, top, w, kStripHeight));
      break;
    case Form::maximum: {
      // Not sharing with h = 400, the strip has height 0, the panel 400 - 40 = 360, and the bar
      // starts at y = 360. Sharing swaps this: 32 for the strip, nothing for the bar.
      const int stripHeight = sharing ? kShareTopBarHeight : 0;
      const int bar = sharing ? 0 : kToolBarRoom;
      strip_->setGeometry(0, top, w, stripHeight);
      if (panel_) panel_->setGeometry(0, top + stripHeight, w, std::max(0, h - stripHeight - bar));
      room(QRect(0, top + h - bar, w, bar));
      break;
    }
  }
  // The bar overlaps the video or the strip in some forms, so it must be on top to be seen and
  // clicked.
  if (toolBarRoom_) toolBarRoom_->raise();
}

void ConfMainSmallContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ConfMainSmallContent::paintEvent(QPaintEvent*) {
  // As dark as the video, not the window's light default, under the strips.
  QPainter(this).fillRect(rect(), QColor::fromRgba(0xFF121214));
}

bool ConfMainSmallContent::event(QEvent* event) {
  if (sharing_.value_or(false) && holders_.window) {
    if (event->type() == QEvent::HoverEnter)
      engine::detach(holders_.window->setShowToolBar(true));
    else if (event->type() == QEvent::HoverLeave)
      // A leave carries no position of its own, and the last move reported
      // lay inside: where the pointer is as the window system tells of the
      // leave is where it went out.
      pointerLeft(mapFromGlobal(QCursor::pos()));
  }
  return QWidget::event(event);
}

void ConfMainSmallContent::pointerLeft(QPointF position) {
  // Leaving through an edge can report a point on the border: still inside.
  if (position.x() >= 0 && position.x() <= width() && position.y() >= 0 &&
      position.y() <= height()) {
    // The bounds are inclusive: at width 200, x = 200 still counts as inside though the last pixel
    // is 199, while 201 or -1 is outside. An ignored leave keeps the tool bar flag as it is.
    MeetingLog::info(kTag, MeetingContext::ui, "_isPointInView ignore");
    return;
  }
  // No null check is needed, because event(), the caller, has already tested the window holder.
  engine::detach(holders_.window->setShowToolBar(false));
}
