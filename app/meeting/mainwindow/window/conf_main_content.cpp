/*
 * Lays out the meeting window's content area and rebuilds its parts as the shared state holders
 * change. ConfMainContent listens to the window and content holders: followWaiting swaps between
 * the waiting room and the main layout, and within the main layout followDisplay rebuilds the
 * gallery or speaker body. SpeakerContent then picks a master view, a share column or the
 * knowledge-share bar, each of which may follow the holders itself. Every follow method compares a
 * remembered key first and returns when nothing it shows has changed. Replaced parts go through
 * dropLater, and listeners check live() so that a part awaiting deletion stays silent.
 */
#include "app/meeting/mainwindow/window/conf_main_content.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_subtitle_manager.h"
#include "app/meeting/bars/conf_hung_up_toast.h"
#include "app/meeting/bars/conf_main_content_toasts.h"
#include "app/meeting/bars/conf_share_control_bar.h"
#include "app/meeting/bars/conf_speaking_bar.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/content/conf_hr_space_privacy.h"
#include "app/meeting/content/conf_master_view.h"
#include "app/meeting/content/conf_messages_widget.h"
#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/content/conf_waiting_room_widget.h"
#include "app/meeting/content/share_screen_zoom_widget.h"
#include "app/meeting/content/shared_content_widgets.h"
#include "app/meeting/extras/gallery/desktop_gallery_page.h"
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_ai_views.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_video_widget.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_pages_bar.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_change_event_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ConfMainContent";
using FM = ZelkMeetingForceMasterType;

Conference* currentConference() { return ConfEngineBase::_getCurrentConf(); }

ConfRenderViewHolders renderHolders(const ConfMainContentHolders& h) {
  return {h.content, h.toolBar, h.members, h.board};
}

ShareBarContext shareContext(const ConfMainContentHolders& h) {
  return {h.content, h.lumShare, h.board, h.members, h.window};
}

// Callbacks hold the window state weakly, so a tap that comes after it is gone does nothing. The
// toggle runs detached: the caller does not wait for it to finish.
void toggleZoom(const std::weak_ptr<ConfWindowStateChangeNotifier>& window) {
  if (auto shown = window.lock()) engine::detach(shown->toggleZoomStyle());
}

// Dynamic property that dropLater sets and live() reads; both must use this same name.
constexpr char kDropped[] = "velacordDropped";

// Whether a part still answers its holders' notifications.
bool live(const QWidget* view) { return view && !view->property(kDropped).toBool(); }

// Replaces a part's child; the old one may be running the click that
// asked for the rebuild, so it goes later.
void dropLater(QWidget*& child) {
  // The pointer is taken by reference and ends as null, so a caller can drop a part and then test
  // or refill the same field. Null on entry is fine, which lets the rebuild code drop parts
  // without checking them.
  if (!child) return;
  // It stays a while and must not answer the holders meanwhile.
  child->setProperty(kDropped, true);
  // findChildren goes down the whole tree. That matters because nested parts register listeners of
  // their own and look only at their own property: marking just the top widget would let a
  // ShareColumn inside a dropped SpeakerContent rebuild itself.
  for (auto* inner : child->findChildren<QWidget*>()) inner->setProperty(kDropped, true);
  child->hide();
  child->deleteLater();
  child = nullptr;
}

// Fills its parent and hands pointer presses to `onPress`.
class Filler : public QWidget {
 public:
  explicit Filler(QWidget* parent, std::function<void()> onPress = {})
      : QWidget(parent), onPress_(std::move(onPress)) {}
  QWidget* child = nullptr;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The child is fitted only when this widget is resized, so code that sets a new child later
    // must also give it its first geometry.
    if (child) child->setGeometry(rect());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (onPress_) onPress_();
    // Accepting the press keeps Qt from passing it on to the parent widget, where an enclosing
    // Filler would handle it a second time.
    event->accept();
  }

 private:
  std::function<void()> onPress_;
};

// The waiting room's background: the own camera preview while the camera
// is on, else a fill that is all but transparent; the waiting card over it.
// A press anywhere on them moves the window.
class WaitingBackground : public Filler {
 public:
  WaitingBackground(QWidget* parent, const ConfMainContentHolders& holders)
      : Filler(parent, [] { DesktopChannelManager::instance().startDragWindow(); }),
        toolBar_(holders.toolBar) {
    setObjectName(QStringLiteral("ConfWaitingRoomBackground"));
    // The listener is not removed when this view goes, so it must be harmless afterwards. alive_
    // expires with the members, before the QWidget base is torn down; the QPointer covers the
    // deleted object, and live() covers the time between dropLater and deletion. The other parts
    // here use the same three checks.
    if (toolBar_)
      toolBar_->addListener(
          [alive = std::weak_ptr<bool>(alive_), view = QPointer<WaitingBackground>(this)] {
            if (!alive.expired() && live(view)) view->follow();
          });
    // The card must exist before follow() runs, since follow() raises it.
    card_ = new ConfWaitingRoomWidget(holders.window, holders.title, this);
    follow();
  }
  bool showsPreview() const { return camera_.value_or(false); }
  ConfWaitingRoomWidget* card() const { return card_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    Filler::resizeEvent(event);
    card_->setGeometry(rect());
  }
  void paintEvent(QPaintEvent*) override {
    // The window's own dark ground, which the page leaves to its views.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x1E, 0x1F, 0x22));
    if (showsPreview()) return;
    painter.fillRect(rect(), QColor(255, 255, 255, 1));
  }

 private:
  void follow() {
    const bool camera = toolBar_ && toolBar_->cameraState();
    // camera_ starts empty, and an empty optional equals neither true nor false, so the first call
    // always goes on, even with the camera off. Later calls return unless the state flipped.
    if (camera_ == camera) return;
    camera_ = camera;
    dropLater(child);
    if (camera) {
      // The texture id is put into preview_ before the video widget is made, because the widget is
      // given a pointer to that holder.
      preview_.setValue(ZelkTeklSdkWrapper::instance().localTextureId);
      auto* blank = new QWidget;
      child = new ZelkMeetingVideoWidget(&preview_, blank, VideoRenderScaleMode::fit, this);
      child->setObjectName(QStringLiteral("ConfWaitingRoomPreview"));
      child->setGeometry(rect());
      child->show();
    }
    // A newly made preview is the topmost sibling and would cover the waiting card.
    card_->raise();
    update();
  }

  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  ConfWaitingRoomWidget* card_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ValueHolder<std::optional<int64_t>> preview_;
  std::optional<bool> camera_;
};

// The master member's view, or nothing without one.
class MasterContent : public Filler {
 public:
  explicit MasterContent(QWidget* parent, const ConfMainContentHolders& holders)
      : Filler(parent,
               [] {
                 // While drawing is allowed a press belongs to the drawing, so it must not start a
                 // window drag.
                 if (!ZelkRezizOdiviWrapper::instance().render.allowDrawing())
                   DesktopChannelManager::instance().startDragWindow();
               }),
        holders_(holders) {
    setObjectName(QStringLiteral("ConfMasterContent"));
    if (holders_.content)
      holders_.content->addListener(
          [alive = std::weak_ptr<bool>(alive_), view = QPointer<MasterContent>(this)] {
            if (!alive.expired() && live(view)) view->follow();
          });
    follow();
  }

 private:
  void follow() {
    const auto& c = holders_.content;
    const MemberPtr member = c ? c->masterMember : nullptr;
    const auto state = c ? c->masterVideoState : DeviceState::closeBySelf;
    // built_ lets the first call through: no member and closeBySelf are also the starting values
    // of member_ and state_, so without it a view that starts with no master would return before
    // logging that.
    if (built_ && member == member_ && state == state_) return;
    built_ = true;
    member_ = member;
    state_ = state;
    dropLater(child);
    if (!member) {
      MeetingLog::info(kTag, MeetingContext::ui, "[BlackScreen] masterMember is null");
      return;
    }
    auto* view = new ConfMasterView(
        member, [window = std::weak_ptr(holders_.window)] { toggleZoom(window); },
        renderHolders(holders_), this);
    // The window's key is attached again on each rebuild, because the view it pointed to has just
    // been dropped.
    if (holders_.window) holders_.window->mainContentKey().attach(view);
    child = view;
    child->setGeometry(rect());
    child->show();
  }

  ConfMainContentHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool built_ = false;
  MemberPtr member_;
  DeviceState state_ = DeviceState::closeBySelf;
};

// A shared screen or rezizodivi under its share bar, zoomable.
class ShareColumn : public Filler {
 public:
  ShareColumn(QWidget* parent, const ConfMainContentHolders& holders, bool board)
      : Filler(parent), holders_(holders), board_(board) {
    setObjectName(board ? QStringLiteral("ConfRezizodiviColumn")
                        : QStringLiteral("ConfScreenShareColumn"));
    if (holders_.content)
      holders_.content->addListener(
          [alive = std::weak_ptr<bool>(alive_), view = QPointer<ShareColumn>(this)] {
            if (!alive.expired() && live(view)) view->follow();
          });
    follow();
  }
  QWidget* bar() const { return bar_; }

 protected:
  // Replaces the base's fitting, which would stretch the child over the whole area and under the
  // share bar.
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void follow() {
    const MemberPtr member = holders_.content ? holders_.content->shareMember : nullptr;
    // Only a change of sharer rebuilds the column; other changes in the content holder leave the
    // shared view and its bar as they are. When the sharer becomes null both are dropped and the
    // column stays empty.
    if (built_ && member == member_) return;
    built_ = true;
    member_ = member;
    dropLater(child);
    dropLater(bar_);
    if (!member) return;
    SharedContentTaps taps;
    taps.onDoubleTap = [window = std::weak_ptr(holders_.window)] { toggleZoom(window); };
    // The menu opens for whoever is sharing at the moment of the tap, read again from the holder,
    // not for the member this view was built for. Weak captures keep the taps from prolonging the
    // holders' lives.
    taps.onSecondaryTap = [members = std::weak_ptr(holders_.members),
                           content = std::weak_ptr(holders_.content)] {
      auto list = members.lock();
      auto shown = content.lock();
      if (list && shown && shown->shareMember)
        list->showMenuForMember(shown->shareMember, MemberMenuSource::masterView, true);
    };
    QWidget* content =
        board_ ? static_cast<QWidget*>(new ZelkRezizodiviContentWidget(holders_.board, taps))
               : new ZelkScreenShareContentWidget(holders_.content, holders_.board, taps);
    // The zoom container, not the bare content, is what becomes the child, gets placed and is
    // attached to the window's key.
    auto* zoom = makeShareScaleContainer(content, holders_.content, holders_.board, this);
    if (holders_.window)
      (board_ ? holders_.window->rezizodiviViewKey() : holders_.window->screenShareViewKey())
          .attach(zoom);
    child = zoom;
    bar_ = new ConfShareControlAdapterBar(shareContext(holders_),
                                          board_ ? ShareKind(FM::rezizOdivi) : ShareKind(), this);
    place();
    child->show();
    bar_->show();
  }
  // The bar takes kHeight at the top and the child gets the rest: in a column 600 high the child
  // starts at kHeight and is 600 - kHeight high. Without a bar the height counts as 0 and the
  // child would fill the column.
  void place() {
    const int barHeight = bar_ ? ConfShareControlAdapterBar::kHeight : 0;
    if (bar_) bar_->setGeometry(0, 0, width(), barHeight);
    if (child) child->setGeometry(0, barHeight, width(), height() - barHeight);
  }

  ConfMainContentHolders holders_;
  bool board_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool built_ = false;
  MemberPtr member_;
  QWidget* bar_ = nullptr;
};

// The knowledge-share bar along the whole top edge, as over a shared screen:
// the width it is offered picks its form. The page itself is the host's.
class LumShareContent : public Filler {
 public:
  LumShareContent(QWidget* parent, const ConfMainContentHolders& holders) : Filler(parent) {
    setObjectName(QStringLiteral("ConfLumShareContent"));
    bar_ = new ConfShareControlAdapterBar(shareContext(holders), ShareKind(FM::lumShare), this);
  }

 protected:
  // No child is ever set here, so only the bar needs placing and the area below it stays empty.
  void resizeEvent(QResizeEvent*) override {
    bar_->setGeometry(0, 0, width(), ConfShareControlAdapterBar::kHeight);
  }

 private:
  QWidget* bar_;
};

}  // namespace

// The speaker-mode content: what the force master type shows.
class SpeakerContent : public Filler {
 public:
  SpeakerContent(QWidget* parent, const ConfMainContentHolders& holders)
      : Filler(parent), holders_(holders) {
    setObjectName(QStringLiteral("ConfSpeakerContent"));
    if (holders_.content)
      holders_.content->addListener(
          [alive = std::weak_ptr<bool>(alive_), view = QPointer<SpeakerContent>(this)] {
            if (!alive.expired() && live(view)) view->follow();
          });
    follow();
  }

 private:
  // Everything that decides the speaker child. The sharer is part of it, so a change of sharer
  // under the same type replaces the whole child.
  struct Key {
    FM type;
    bool space, coding;
    MemberPtr share;
    bool operator==(const Key&) const = default;
  };
  void follow() {
    const auto& c = holders_.content;
    Key key{c ? c->forceMasterType : FM::none, c && c->interviewSpaceInfo.show,
            c && c->codeAssessmentInfo.show, c ? c->shareMember : nullptr};
    if (key_ == key) return;
    // Stored before the web view call and the rebuild, so a notification that arrives during them
    // with the same state ends at the comparison above.
    key_ = key;
    MeetingLog::info(kTag, MeetingContext::ui,
                     "speaker content type:" + std::string(enumName(key.type)) +
                         " interviewSpace:" + (key.space ? "true" : "false") +
                         " codeAssessment:" + (key.coding ? "true" : "false"));
    // Runs on every key change, with false for all other types, so leaving lumShare also turns the
    // web view off.
    if (holders_.window)
      engine::detach(holders_.window->showLumshareWebView(key.type == FM::lumShare));
    dropLater(child);
    switch (key.type) {
      case FM::lumShare:
        child = new LumShareContent(this, holders_);
        break;
      case FM::rezizOdivi:
        child = new ShareColumn(this, holders_, true);
        break;
      case FM::shareScreen:
        child = new ShareColumn(this, holders_, false);
        break;
      case FM::speaker:
      case FM::all:
        child = new MasterContent(this, holders_);
        break;
      case FM::none:
        // With the interview space or the code assessment shown, no child is made and the area
        // stays empty; dropLater has already set `child` to null.
        if (!key.space && !key.coding) child = new MasterContent(this, holders_);
        break;
    }
    if (child) {
      child->setGeometry(rect());
      child->show();
    }
  }

  ConfMainContentHolders holders_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<Key> key_;
};

// What decides the body of the main layout. An empty display_ means that no body has been built
// since the last switch, which forces followDisplay to build one.
struct ConfMainContent::DisplayKey {
  ZelkVideoDisplayMode mode;
  FM type;
  std::optional<std::string> head;
  bool operator==(const DisplayKey&) const = default;
};

ConfMainContent::ConfMainContent(ConfMainContentHolders holders, QWidget* parent)
    : QWidget(parent), holders_(std::move(holders)) {
  setObjectName(QStringLiteral("ConfMainContent"));
  // Without this attribute Qt sends no hover events, and event() needs them to notice the pointer
  // moving over the area.
  setAttribute(Qt::WA_Hover);
  MeetingLog::info(kTag, MeetingContext::audio, "ConfMainContent created");
  // One listener object serves both device lists. It is kept in a member because the destructor
  // needs the same object to unregister it from each.
  deviceListener_ = makeListener<void(const std::string&)>(
      [alive = std::weak_ptr<bool>(alive_),
       view = QPointer<ConfMainContent>(this)](const std::string& name) {
        if (!alive.expired() && live(view)) view->deviceChangeHandler(name);
      });
  DeviceChangeEventUtil::inputAudioDeviceChangeListener().add(deviceListener_);
  DeviceChangeEventUtil::outputAudioDeviceChangeListener().add(deviceListener_);
  if (holders_.window)
    holders_.window->addListener(
        [alive = std::weak_ptr<bool>(alive_), view = QPointer<ConfMainContent>(this)] {
          if (!alive.expired() && live(view)) view->followWaiting();
        });
  if (holders_.content)
    holders_.content->addListener(
        [alive = std::weak_ptr<bool>(alive_), view = QPointer<ConfMainContent>(this)] {
          if (!alive.expired() && live(view)) view->followDisplay();
        });
  // The first layout is built here: waiting_ is still empty, so it differs from either answer.
  // Until it is set, followDisplay treats the area as waiting and does nothing.
  followWaiting();
}

ConfMainContent::~ConfMainContent() {
  DeviceChangeEventUtil::unregisterInputAudioDeviceChangeListener(deviceListener_);
  DeviceChangeEventUtil::unregisterOutputAudioDeviceChangeListener(deviceListener_);
  delete toasts_;
}

// Null outside the waiting room. The pointer is good only until the next switch, when the
// background that owns the card is dropped.
ConfWaitingRoomWidget* ConfMainContent::waitingCard() const {
  auto* background =
      shown_ == Shown::waitingRoom ? dynamic_cast<WaitingBackground*>(body_) : nullptr;
  return background ? background->card() : nullptr;
}

ConfHrSpacePrivacy* ConfMainContent::hrPrivacy() const {
  return static_cast<ConfHrSpacePrivacy*>(hrPrivacy_);
}

QWidget* ConfMainContent::speakerChild() const {
  auto* speaker = shown_ == Shown::speaker ? dynamic_cast<Filler*>(body_) : nullptr;
  return speaker ? speaker->child : nullptr;
}

void ConfMainContent::followWaiting() {
  const auto status =
      holders_.window ? holders_.window->waitingRoomStatus() : ZelkMeetingWaitingRoomStatus::normal;
  const bool waiting = status == ZelkMeetingWaitingRoomStatus::linking ||
                       status == ZelkMeetingWaitingRoomStatus::calleeWaiting;
  // linking and calleeWaiting both count as waiting, so moving from one to the other keeps the
  // same room, while a change to normal tears it down. Without a window holder the status is
  // normal and the main layout is built.
  if (waiting_ == waiting) return;
  waiting_ = waiting;
  dropLater(body_);
  dropLater(speakingBar_);
  dropLater(messages_);
  dropLater(pagesBar_);
  dropLater(hrPrivacy_);
  dropLater(subtitle_);
  // The toasts are deleted at once, unlike the widgets above, and the pointer is cleared because
  // restack() and the destructor read it.
  delete toasts_;
  toasts_ = nullptr;
  // Both remembered keys are cleared: the empty display_ makes followDisplay build a fresh body,
  // and the empty laidOutWidth_ makes the next resize report its width even if it has not changed.
  display_.reset();
  laidOutWidth_.reset();
  if (waiting)
    buildWaitingRoom();
  else
    buildMain();
}

void ConfMainContent::buildWaitingRoom() {
  shown_ = Shown::waitingRoom;
  body_ = new WaitingBackground(this, holders_);
  body_->setGeometry(rect());
  body_->show();
}

void ConfMainContent::buildMain() {
  // Over the content, under every other overlay.
  hrPrivacy_ = new ConfHrSpacePrivacy(holders_.content, holders_.toolBar, this);
  toasts_ = new ConfMainContentToasts(
      this, {holders_.content, holders_.toolBar, holders_.members, holders_.title});
  if (holders_.messages) {
    auto* overlay =
        new ConfMessagesWidget(holders_.messages, holders_.content, holders_.toolBar, this);
    overlay->setConstraints(size());
    messages_ = overlay;
    messages_->show();
  }
  pagesBar_ = new RezizOdiviPagesBar(holders_.content, holders_.board, this);
  pagesBar_->show();
  // Builds the body and, for the types that have one, the speaking bar. It relies on waiting_
  // already being false and display_ being empty, both of which followWaiting arranged before
  // calling here.
  followDisplay();
  placeOverlays();
}

void ConfMainContent::followDisplay() {
  // An empty waiting_ counts as waiting, so a content notification during construction or in the
  // waiting room builds nothing.
  if (waiting_.value_or(true)) return;
  const auto& c = holders_.content;
  DisplayKey key{c ? c->displayMode : ZelkVideoDisplayMode::speaker,
                 c ? c->forceMasterType : FM::none, c ? c->masterHead : std::nullopt};
  if (display_ && *display_ == key) return;
  display_ = std::make_unique<DisplayKey>(key);
  buildStack();
}

void ConfMainContent::buildStack() {
  ++stackBuilds_;
  dropLater(body_);
  dropLater(speakingBar_);
  if (display_->mode == ZelkVideoDisplayMode::gallery) {
    shown_ = Shown::gallery;
    if (holders_.gallery) {
      body_ = new DesktopGalleryPage(holders_.gallery, renderHolders(holders_), this);
      if (holders_.window) holders_.window->galleryKey().attach(body_);
    } else {
      // Without a gallery holder a blank widget stands in, so the body still exists and can be
      // placed.
      body_ = new QWidget(this);
    }
  } else {
    shown_ = Shown::speaker;
    body_ = new SpeakerContent(this, holders_);
  }
  // The content stays under the overlays and inside the area.
  body_->setGeometry(rect());
  body_->lower();
  body_->show();
  const FM type = display_->type;
  // Shared content brings its own control bar, so no speaking bar is made for these three types,
  // in gallery mode as well. speakingBar_ then stays null after the drop above.
  if (type != FM::shareScreen && type != FM::rezizOdivi && type != FM::lumShare) {
    speakingBar_ = new ConfSpeakingBar(false, holders_.members, holders_.content, this);
    speakingBar_->show();
  }
  restack();
  placeOverlays();
}

void ConfMainContent::placeOverlays() {
  if (body_) body_->setGeometry(rect());
  if (speakingBar_) {
    // The bar is at least kWidth wide and sits 3 pixels from the top and right edges: in an area
    // 1000 wide, a bar 200 wide starts at 1000 - 3 - 200 = 797.
    const QSize hint = speakingBar_->sizeHint().expandedTo(QSize(ConfSpeakingBar::kWidth, 0));
    speakingBar_->setGeometry(width() - 3 - hint.width(), 3, hint.width(), hint.height());
  }
  if (messages_) static_cast<ConfMessagesWidget*>(messages_)->setConstraints(size());
  if (pagesBar_)
    pagesBar_->setGeometry(static_cast<RezizOdiviPagesBar*>(pagesBar_)->placement(size()));
  followSubtitle();
}

bool ConfMainContent::wantsSubtitle() const {
  // Narrow content leaves the captions to their own window.
  return !waiting_.value_or(true) && width() >= kCompactWidth;
}

// Removal happens at once but creation is deferred, so subtitle_ can still be null after this
// returns. Running it on every layout is what adds the captions when the area reaches
// kCompactWidth and removes them when it falls below.
void ConfMainContent::followSubtitle() {
  const bool wanted = wantsSubtitle();
  if (wanted && !subtitle_ && ConfMainWindowAiViews::installed().subtitleOverlay) {
    makeSubtitleLater();
  } else if (!wanted && subtitle_) {
    dropLater(subtitle_);
  }
  if (subtitle_) subtitle_->setGeometry(rect());
  restack();
}

void ConfMainContent::restack() {
  // Raising tells each raised part, and its filter here would restack again.
  if (restacking_) return;
  restacking_ = true;
  // From the content up: the privacy card, the notices, the captions, the
  // speaking bar, the message bubbles and the board's page bar.
  QWidget* feedback = toasts_ ? toasts_->feedback() : nullptr;
  QWidget* howling = toasts_ ? toasts_->howling() : nullptr;
  QWidget* hungUp = toasts_ ? toasts_->hungUp() : nullptr;
  // Each raise puts a part above those before it, so the order of this list is the stacking order
  // and the last entry ends on top. Parts that do not exist are skipped.
  for (QWidget* overlay : {hrPrivacy_, howling, feedback, hungUp, subtitle_, speakingBar_,
                           messages_, pagesBar_})
    if (overlay) overlay->raise();
  restacking_ = false;
}

void ConfMainContent::makeSubtitleLater() {
  // The overlay's page listens to the conference service, and this layout
  // can run inside one of the service's notifications (a holder's listener
  // rebuilding the stack): the page is made a turn later.
  if (subtitlePending_) return;
  // Several layouts in the same turn ask for the captions; the flag lets only the first of them
  // post.
  subtitlePending_ = true;
  engine::post([alive = std::weak_ptr<bool>(alive_), view = QPointer<ConfMainContent>(this)] {
    if (alive.expired() || !view) return;
    // Cleared before the live() check, so that it never outlasts the posted call.
    view->subtitlePending_ = false;
    if (live(view)) view->makeSubtitle();
  });
}

void ConfMainContent::makeSubtitle() {
  const auto& make = ConfMainWindowAiViews::installed().subtitleOverlay;
  // Asked again because a turn has passed: the area may have become narrow or gone to the waiting
  // room since the call was posted. If the maker returns null, a later layout tries again.
  if (subtitle_ || !make || !wantsSubtitle()) return;
  subtitle_ = make({holders_.window, holders_.toolBar, holders_.content}, this);
  if (!subtitle_) return;
  subtitle_->setGeometry(rect());
  subtitle_->show();
  restack();
}

void ConfMainContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
  // Only a new width is reported. Going from 1200x700 to 1200x800 moves the overlays above and
  // then returns here. compact_ is updated before the subtitle manager is told.
  if (waiting_.value_or(true) || laidOutWidth_ == width()) return;
  laidOutWidth_ = width();
  compact_ = width() < kCompactWidth;
  ConfSubtitleManager::instance().contentLaidOut(width());
}

bool ConfMainContent::eventFilter(QObject* watched, QEvent* event) {
  // A part that raised itself (a card or a notice showing, one made later)
  // goes back to its place among the others.
  if (event->type() == QEvent::ZOrderChange && watched->parent() == this) restack();
  return QWidget::eventFilter(watched, event);
}

bool ConfMainContent::event(QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    // ChildAdded can arrive from inside the child's own constructor, before its derived class
    // exists, so only isWidgetType() is asked and nothing is cast. Installing here covers every
    // part whenever it is made, including the toasts' widgets if they are children of this area.
    if (child->isWidgetType()) child->installEventFilter(this);
  }
  if (!waiting_.value_or(true)) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter)
      pointerEntered();
    else if (event->type() == QEvent::HoverMove)
      pointerMoved();
  }
  return QWidget::event(event);
}

// Acts only while the current conference has its aigcStatus opened, and only turns a hidden button
// to show; an animation already under way is left alone.
void ConfMainContent::pointerEntered() {
  Conference* conference = currentConference();
  if (!conference || !holders_.window || conference->aigcStatus != ConferenceAigcStatus::opened)
    return;
  if (holders_.window->animationType() == ConfShotBtnAnimationType::hidden)
    holders_.window->setAnimationType(ConfShotBtnAnimationType::show);
}

void ConfMainContent::pointerMoved() {
  Conference* conference = currentConference();
  if (!conference || !holders_.window || conference->aigcStatus != ConferenceAigcStatus::opened)
    return;
  using A = ConfShotBtnAnimationType;
  // A move reveals a hidden button, and on one at rest (normal or hover) it starts the disappear
  // timer. The four states in between return early so that a move does not disturb their
  // animation.
  switch (holders_.window->animationType()) {
    case A::show:
    case A::click:
    case A::showAndClick:
    case A::shortcut:
      return;
    case A::hidden:
      holders_.window->setAnimationType(A::show);
      return;
    case A::normal:
    case A::hover:
      holders_.window->startShotBtnDisappearTimer();
      return;
  }
}

void ConfMainContent::deviceChangeHandler(const std::string& deviceName) {
  const auto type = DeviceChangeEventUtil::deviceType();
  const bool input = type == AudioDeviceChangeType::inputAudio;
  MeetingLog::info(kTag, MeetingContext::audio,
                   std::string("device changed type:") +
                       (!type   ? "none"
                        : input ? "inputAudio"
                                : "outputAudio") +
                       " name:" + deviceName);
  // Without a device type there is nothing to name, so the change is logged but brings neither
  // report nor toast.
  if (!type) return;
  std::string text;
  if (input) {
    text = S().voip_conf_microphone_name_tips();
    Conference* conference = currentConference();
    // Only input changes are reported. An empty device name reports inMeeting, any other name
    // inChangeDevice, and the conference id falls back to 0 when there is no current conference.
    if (holders_.window)
      holders_.window->reportMeetingDevice(deviceName.empty()
                                               ? ZelkAudioDeviceReportSource::inMeeting
                                               : ZelkAudioDeviceReportSource::inChangeDevice,
                                           conference ? conference->cid : 0);
  } else {
    text = S().voip_conf_speaker_name_tips();
  }
  text += deviceName;
  // Fixed now, shown even when the area has gone meanwhile.
  engine::Scheduler::current().singleShot(kDeviceToastDelayMs,
                                          [text] { ToastUtil::showToast(text); });
}
