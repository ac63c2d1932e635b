// The host's window events on the engine's bus, the small floating window of
// the small and screen-share styles, zoom toggling and its size check, the
// share rect, the smaller setters the views use, and the waiting room's
// network check.

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/window_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;

// The small window's sizes; in the share bar its tool bar adds its height.
constexpr double kSmallWidth = 200;
// The width of the maximum style. The height of 812 below goes with it, and changeSmallWndStyle
// cuts that height down on a screen that cannot hold it.
constexpr double kLargestWidth = 332;
constexpr double kLargestHeight = 812;
constexpr double kNormalHeight = 144;
constexpr double kMinimizedHeight = 40;
constexpr double kToolBarHeight = 20;
// Where the minimized window sits from the top right corner of its screen.
constexpr double kCornerRight = 30;
constexpr double kCornerTop = 50;

DesktopChannelManager& manager() { return DesktopChannelManager::instance(); }

// Kept in a function static, so one source serves each notifier that is created and outlives it.
// It is empty until setChatWindowShownSource fills it, so callers test it before calling.
std::function<bool()>& chatShownSource() {
  static std::function<bool()> source;
  return source;
}

// Shared between notifiers in the same way as the chat source, and likewise empty until it is set.
std::function<void()>& subtitleCloser() {
  static std::function<void()> closer;
  return closer;
}

// Only for log lines. The switch has no default, and the return after it covers a number that
// matches no enumerator.
const char* userStateText(ZelkUserState state) {
  switch (state) {
    case ZelkUserState::unlogin:
      return "ZelkUserState.unlogin";
    case ZelkUserState::logging:
      return "ZelkUserState.logging";
    case ZelkUserState::loggedin:
      return "ZelkUserState.loggedin";
    case ZelkUserState::offline:
      return "ZelkUserState.offline";
    case ZelkUserState::retrying:
      return "ZelkUserState.retrying";
    case ZelkUserState::retryCounting:
      return "ZelkUserState.retryCounting";
    case ZelkUserState::noChanged:
      return "ZelkUserState.noChanged";
  }
  return "ZelkUserState.unknown";
}

// The share rect of a "conf_start_share_action_sync": its four values are
// numbers; anything else fails the event.
QRectF shareRectOf(const Json& rect) {
  double values[4];
  const char* keys[4] = {"left", "top", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    // find with a key is used on objects only. For any other kind of value the iterator is just a
    // placeholder, and the next test rejects the value before the iterator is read.
    auto it = rect.is_object() ? rect.find(keys[i]) : rect.end();
    if (!rect.is_object() || it == rect.end() || !it->is_number())
      throw HostMessageFormatError(std::string("conf_start_share_action_sync: no number \"") +
                                   keys[i] + "\" in the share rect");
    values[i] = it->get<double>();
  }
  return QRectF(values[0], values[1], values[2], values[3]);
}

}  // namespace

// ---- host window events ----------------------------------------------------------------

void ConfWindowStateChangeNotifier::listenToNativeEvents() {
  // Needs a shared_ptr to own this object already, since weak_from_this gives an empty pointer
  // otherwise. That is why create() calls it and the constructor does not.
  EventBus& bus = Api2FrontImpl::getEventBus();
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = weak_from_this();
  // The bus callbacks hold the notifier weakly, so a subscription does not keep it alive. An event
  // that arrives after dispose finds null here and is dropped.
  auto alive = [weak]() -> std::shared_ptr<ConfWindowStateChangeNotifier> {
    auto self = weak.lock();
    return self && !self->isDisposed() ? self : nullptr;
  };
  // The subscriptions are collected in nativeEvents_, which dispose() clears to stop listening.
  nativeEvents_.push_back(
      bus.on<ConfWindowStateSyncEvent>([alive](const ConfWindowStateSyncEvent& event) {
        if (auto self = alive()) self->syncNativeData(event.params);
      }));
  nativeEvents_.push_back(
      bus.on<ConfWindowSizeChangeEvent>([alive](const ConfWindowSizeChangeEvent& event) {
        if (auto self = alive()) self->spawn(self->checkWindowSizeChange(event.size));
      }));
  nativeEvents_.push_back(
      bus.on<ConfMainContentStartEvent>([alive](const ConfMainContentStartEvent& event) {
        if (auto self = alive()) self->onMainContentStart(event.params);
      }));
}

// Takes over a style the host reports. It goes through setStyle and sends nothing back to the
// host. A map with no "style", or one that is not an integer, is ignored without an error.
void ConfWindowStateChangeNotifier::syncNativeData(const Json& map) {
  if (!map.is_object()) return;
  auto it = map.find("style");
  if (it == map.end() || !it->is_number_integer()) return;
  // An index into the styles; one outside them fails the event.
  setStyle(enumFromPosition<ConfMainWndStyle>(it->get<int64_t>()));
}

// A missing "shareRect" ends the handler quietly, while one that is present but malformed throws
// from shareRectOf before any state has changed.
void ConfWindowStateChangeNotifier::onMainContentStart(const Json& map) {
  if (!map.is_object()) return;
  auto it = map.find("shareRect");
  if (it == map.end()) return;
  const QRectF rect = shareRectOf(*it);
  Conference* conference = currentConf();
  const bool sharingScreen =
      conference && conference->shareData.shareType == ZelkMeetingShareType::screen;
  // A new left edge is enough to take the rect. With the same left edge it is taken only when it
  // has a width and the screen is being shared. With a stored left of 0, a rect at 1920 is taken
  // in any case, while one at 0 with width 0 is skipped.
  if (rect.left() != shareScreenRect.left() || (rect.width() != 0 && sharingScreen)) {
    shareScreenRect = rect;
    spawn(updateShareScreenRect());
  }
  // Runs for each event that carries a valid rect, also when the rect itself was not taken.
  if (auto& closer = subtitleCloser()) closer();
  log(MeetingContext::screenShare, "closeSubtitleWindow");
}

// ---- small window --------------------------------------------------------------------------

QCoro::Task<void> ConfWindowStateChangeNotifier::changeSmallWndStyle(ConfSmallWndStyle style) {
  // Moves the window to its frame for the new style and records the style last. Until then
  // smallStyle_ still names the style being left, which the minimize case relies on.
  if (style == smallStyle_) co_return;
  // Holds the notifier alive across the waits below, where the last outside owner could let go of
  // it.
  auto keep = shared_from_this();
  const bool share = style_ == ConfMainWndStyle::screenShare;
  // Only the share style gives the tool bar room of its own: a normal window is 144 high, or 164
  // with the bar shown.
  const double extra = share && showToolBar_ ? kToolBarHeight : 0;
  if (share) {
    EncodableMap options{{"showCloseBtn", false}, {"showMinBtn", false}, {"showZoomBtn", false}};
    auto update = windowController_->update(std::move(options));
    co_await std::move(update);
  }
  QRectF frame;
  switch (style) {
    // The ball has no frame to set here: the window is hidden, and the style is recorded once that
    // is done.
    case ConfSmallWndStyle::floatball:
      co_await windowController_->hide();
      setSmallStyle(style);
      co_return;
    // Starts from the window's own top left corner and pushes it back inside the visible frame. On
    // a visible frame of 1920 by 1040, a window at left 1700 would end at 2032 and moves to 1588;
    // one at top 300 with height 812 would end at 1112 and moves up to 228.
    case ConfSmallWndStyle::maximum: {
      const QRectF window = co_await manager().getViewFrameOnScreen();
      const QRectF visible = co_await manager().getVisibleFrameOfScreen();
      double height = kLargestHeight + extra;
      double left = std::max(window.left(), visible.left());
      if (visible.right() < left + kLargestWidth) left = visible.right() - kLargestWidth;
      double top = window.top();
      if (visible.bottom() < top + height) top = visible.bottom() - height;
      // Reached when moving up was not enough: with 800 visible, 800 - 812 gives a top of -12.
      if (top < visible.top()) {
        // Too high for the screen: from its top down to its bottom.
        top = visible.top() + (share && !showToolBar_ ? kToolBarHeight : 0);
        // In that example the height becomes 800. In the share style with the tool bar hidden the
        // top starts 20 lower, so 780 is left. The test keeps a zero or negative height out of the
        // frame.
        if (visible.bottom() - top > 0) height = visible.bottom() - top;
      }
      frame = QRectF(left, top, kLargestWidth, height);
      break;
    }
    // Keeps the top left corner where it is, so only the size changes.
    case ConfSmallWndStyle::normal: {
      const QRectF window = co_await manager().getViewFrameOnScreen();
      frame = QRectF(window.left(), window.top(), kSmallWidth, kNormalHeight + extra);
      break;
    }
    case ConfSmallWndStyle::minimize: {
      if (smallStyle_ == ConfSmallWndStyle::floatball) {
        // Back from the ball: shown again at the top right of the screen.
        co_await windowController_->show();
        const QRectF visible = co_await manager().getVisibleFrameOfScreen();
        // Placed from the right edge: on a visible frame that ends at 1920 and starts at 0, left
        // is 1920 - 200 - 30 = 1690 and top is 50.
        frame = QRectF(visible.right() - kSmallWidth - kCornerRight, visible.top() + kCornerTop,
                       kSmallWidth, kMinimizedHeight + extra);
      } else {
        const QRectF window = co_await manager().getViewFrameOnScreen();
        frame = QRectF(window.left(), window.top(), kSmallWidth, kMinimizedHeight + extra);
      }
      break;
    }
  }
  // The host calls above may take long enough for the notifier to be disposed. From then on
  // neither the window nor the listeners are touched.
  if (isDisposed()) co_return;
  // The frame goes first, so listeners told of the new style find the window already sized for it.
  co_await windowController_->setFrame(frame);
  setSmallStyle(style);
}

// This and the two methods below resize for a tool bar that is about to appear or go. They leave
// smallStyle_ and showToolBar_ alone; setShowToolBar records the flag afterwards.
QCoro::Task<void> ConfWindowStateChangeNotifier::changeSmallWndStyleNormal(bool toolBar) {
  co_await resizeForToolBar(kSmallWidth, kNormalHeight + (toolBar ? kToolBarHeight : 0), toolBar);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::changeSmallWndStyleMax(bool toolBar) {
  co_await resizeForToolBar(kLargestWidth, kLargestHeight + (toolBar ? kToolBarHeight : 0),
                            toolBar);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::changeSmallWndStyleMin(bool toolBar) {
  co_await resizeForToolBar(kSmallWidth, kMinimizedHeight + (toolBar ? kToolBarHeight : 0),
                            toolBar);
}

// Moves the top edge by the tool bar's height so that the bottom edge stays put. It assumes the
// bar really changes: called twice with the same value, it would shift the window twice.
QCoro::Task<void> ConfWindowStateChangeNotifier::resizeForToolBar(double width, double height,
                                                                  bool toolBar) {
  auto keep = shared_from_this();
  const QRectF window = co_await manager().getViewFrameOnScreen();
  if (isDisposed()) co_return;
  // Showing the bar on a normal window at top 300 gives top 280 and height 164; hiding it again
  // gives top 300 and height 144. The bottom is 444 both times.
  const double top = toolBar ? window.top() - kToolBarHeight : window.top() + kToolBarHeight;
  co_await windowController_->setFrame(QRectF(window.left(), top, width, height));
}

// Resizes the window first and flips the flag after it, so views that draw the bar on notification
// already have the room. Outside the share style only the flag changes.
QCoro::Task<void> ConfWindowStateChangeNotifier::setShowToolBar(bool show) {
  if (show == showToolBar_) co_return;
  auto keep = shared_from_this();
  if (style_ == ConfMainWndStyle::screenShare) {
    switch (smallStyle_) {
      case ConfSmallWndStyle::minimize:
        co_await changeSmallWndStyleMin(show);
        break;
      case ConfSmallWndStyle::maximum:
        co_await changeSmallWndStyleMax(show);
        break;
      case ConfSmallWndStyle::normal:
        co_await changeSmallWndStyleNormal(show);
        break;
      // The window is hidden, so there is nothing to resize. The flag is still recorded below, and
      // changeSmallWndStyle adds the bar's height when the window comes back.
      case ConfSmallWndStyle::floatball:
        break;
    }
  }
  // Another call may have set the same value during the wait, and listeners are then not told a
  // second time.
  if (isDisposed() || show == showToolBar_) co_return;
  showToolBar_ = show;
  notifyListeners();
}

// Places the window inside the top right corner of the shared area, always at the minimized size,
// and does not change smallStyle_. An area from 0 to 1920 wide puts the left edge at 1690.
QCoro::Task<void> ConfWindowStateChangeNotifier::updateShareScreenRect() {
  auto keep = shared_from_this();
  const QRectF& rect = shareScreenRect;
  co_await windowController_->setFrame(
      QRectF(rect.right() - kSmallWidth - kCornerRight, rect.top() + kCornerTop, kSmallWidth,
             kMinimizedHeight + (showToolBar_ ? kToolBarHeight : 0)));
}

QCoro::Task<void> ConfWindowStateChangeNotifier::updateFullScreenShow() {
  if (style_ != ConfMainWndStyle::screenShare) co_return;
  auto send = manager().sendMessage("update_fullscreen_show");
  co_await std::move(send);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::showLumshareWebView(bool show) {
  Json params{{"lumshare_webview_show", show}};
  auto send = manager().sendMessage("show_lumshare_webview", std::move(params));
  co_await std::move(send);
}

// ---- zoom -------------------------------------------------------------------------------------

QCoro::Task<void> ConfWindowStateChangeNotifier::toggleZoomStyle() {
  auto keep = shared_from_this();
  switch (style_) {
    // Only asks the host to leave full screen. style_ is not written here, unlike in the cases
    // below, which go through changeMainWndStyle.
    case ConfMainWndStyle::fullscreen:
      co_await windowController_->toggleFullScreen();
      break;
    case ConfMainWndStyle::zoomed:
    case ConfMainWndStyle::small:
      co_await changeMainWndStyle(ConfMainWndStyle::normal);
      ZelkMeetingCommonReport::reportDoubleClickWindow(1);
      break;
    case ConfMainWndStyle::normal:
      co_await changeMainWndStyle(ConfMainWndStyle::zoomed);
      ZelkMeetingCommonReport::reportDoubleClickWindow(0);
      break;
    // A window in the share style has no zoomed counterpart, so the toggle does nothing.
    case ConfMainWndStyle::screenShare:
      break;
  }
}

// The size follows from the width of the whole screen, not of its visible part.
QCoro::Task<QSizeF> ConfWindowStateChangeNotifier::defaultWindowSize() {
  auto keep = shared_from_this();
  const QRectF screen = co_await manager().getFrameOfScreen();
  co_return defaultSizeFor(screen.width());
}

// Notices that a zoomed window was resized by other means. With a visible frame of 1920 by 1040,
// that exact size stays zoomed, while 1600 by 900 turns the style to normal.
QCoro::Task<void> ConfWindowStateChangeNotifier::checkWindowSizeChange(QSizeF size) {
  if (style_ != ConfMainWndStyle::zoomed) co_return;
  auto keep = shared_from_this();
  const QRectF visible = co_await manager().getVisibleFrameOfScreen();
  // The style may have moved on while the host answered.
  if (isDisposed() || style_ != ConfMainWndStyle::zoomed) co_return;
  if (size.width() == visible.width() && size.height() == visible.height()) co_return;
  // The style is changed here before the host is told, because the sync sends what style_ holds.
  setStyle(ConfMainWndStyle::normal);
  co_await syncMainWndStyleToNative();
}

// ---- smaller setters ---------------------------------------------------------------------

void ConfWindowStateChangeNotifier::setShowRecordBar(bool show) {
  // Compares the request with the present state. A request to show that is refused below therefore
  // leaves the flag false, yet listeners are still notified.
  if (show == showRecordBar_) return;
  Conference* conference = currentConf();
  showRecordBar_ = show && conference && conference->canShowMoreSubTitlesEntry();
  notifyListeners();
}

void ConfWindowStateChangeNotifier::screenShotBtnHoverReport() {
  Conference* conference = currentConf();
  ZelkScreenShotReport::screenShotBtnHoverReport(conference ? conference->cid : 0);
}

// The count is passed on only in the share style and while the chat window is closed.
void ConfWindowStateChangeNotifier::onUnreadMsgCountChanged(int64_t count) {
  if (chatWindowShown() || style_ != ConfMainWndStyle::screenShare) return;
  log(MeetingContext::confIM, "onUnreadMsgCountChanged " + std::to_string(count));
  if (auto& bar = ConfEngineStateUtil::instance().deskTopBar) bar->onUnreadMsgCountChanged(count);
}

void ConfWindowStateChangeNotifier::setChatWindowShownSource(std::function<bool()> source) {
  chatShownSource() = std::move(source);
}

bool ConfWindowStateChangeNotifier::chatWindowShown() {
  auto& source = chatShownSource();
  // With no source set the chat window counts as closed, so unread counts still reach the share
  // bar.
  return source && source();
}

void ConfWindowStateChangeNotifier::setSubtitleWindowCloser(std::function<void()> closer) {
  subtitleCloser() = std::move(closer);
}

// ---- waiting room's network check -----------------------------------------------------

QCoro::Task<void> ConfWindowStateChangeNotifier::waitingRoomNetCheck(ZelkUserState state) {
  // Runs on each login state change. While the user waits to be let in, a lost connection opens
  // one dialog, and the return to loggedin closes it and joins the meeting again.
  auto keep = shared_from_this();
  auto* conferences = service();
  // A shared copy, not the raw pointer of currentConf(), since the conference is used again after
  // the waits and must still exist then.
  std::shared_ptr<Conference> conference = conferences ? conferences->currentConf : nullptr;
  const std::optional<ConfClientStatus> status =
      conference ? conference->clientStatus() : std::nullopt;
  log(MeetingContext::net, "waiting room net check clientStatus = " + enumText(status) +
                               " state = " + userStateText(state));
  if (!conference || !status || *status == ConfClientStatus::ended) co_return;
  // Out of the waiting state the dialog has lost its purpose, so one that is still open is taken
  // down and no rejoin follows.
  if (waitingRoomStatus_ != ZelkMeetingWaitingRoomStatus::calleeWaiting) {
    if (netDialogShown_) {
      netDialogShown_ = false;
      co_await DesktopDialogUtils::dismissNativeDailog();
    }
    co_return;
  }
  switch (state) {
    // Each state other than loggedin counts as no connection, noChanged included.
    case ZelkUserState::unlogin:
    case ZelkUserState::retrying:
    case ZelkUserState::retryCounting:
    case ZelkUserState::offline:
    case ZelkUserState::logging:
    case ZelkUserState::noChanged: {
      // The states come in a row: offline, then retrying, then retryCounting opens a single
      // dialog, not three.
      if (netDialogShown_) co_return;
      netDialogShown_ = true;
      // Numbers this dialog. If dialog 1 is dismissed and dialog 2 opens before the answer to 1
      // arrives, 1 no longer equals 2 and the mark of dialog 2 is left set.
      const uint64_t shown = ++netDialogSeq_;
      // With one button in the list, its answer is index 0, which the check below reads as the
      // wish to close the meeting.
      std::vector<std::string> buttons{S().meeting_waiting_room_close_meeting()};
      auto dialog = DesktopDialogUtils::showButtonNaiveDialog(
          std::move(buttons), std::string(), S().meeting_waiting_room_network_check(),
          std::string("waiting_room_net_check"));
      const int64_t answer = co_await std::move(dialog);
      // Closed without the button, the mark stays: back online, the meeting
      // is joined again. A later dialog keeps its own mark.
      if (answer != 0 || isDisposed()) co_return;
      if (shown == netDialogSeq_) netDialogShown_ = false;
      log(MeetingContext::net, "waiting room net check: close meeting");
      if (auto bar = toolBar()) {
        auto hangup = bar->hangupAction(false);
        co_await std::move(hangup);
      }
      co_return;
    }
    case ZelkUserState::loggedin: {
      // Without a dialog there was no break to recover from, so a plain login does not join again.
      if (!netDialogShown_) co_return;
      // Cleared before the wait, so a second loggedin during the dismissal does not join twice.
      netDialogShown_ = false;
      co_await DesktopDialogUtils::dismissNativeDailog();
      if (auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>()) {
        auto join = booking->joinMeetingWithQueryUsrConf(conference);
        co_await std::move(join);
      }
      co_return;
    }
  }
}
