// The main window's styles, sizes and layout tasks.
//
// Style switches are not queued, so a layout task can meet a switch at any
// of its awaits: every task notes the style generation when it begins and
// stops after an await that finds it changed, instead of sending a frame
// meant for the style it began in.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/services/serial_queue.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/window_controller.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

EncodableMap sizeMap(const QSizeF& size) {
  return EncodableMap{{"width", size.width()}, {"height", size.height()}};
}

// Used by three styles: normal is resizable at level 0, small is fixed at level 3 and screen share
// is fixed at level 101 with sharingType 0, where the others pass 1. The fullscreen and zoomed
// switches send no options.
EncodableMap windowOptions(bool resizable, int64_t level, int64_t sharingType,
                           const QSizeF& minSize) {
  return EncodableMap{{"movable", true},
                      {"resizable", resizable},
                      {"mac", EncodableMap{{"level", level}, {"sharingType", sharingType}}},
                      {"minSize", sizeMap(minSize)}};
}

// std::to_string writes six decimals, which are trimmed: 681.5 becomes "681.500000" and then
// "681.5", while 1224 becomes "1224." and then "1224". The trimming stops at the point, so the
// zeros of 800 stay.
std::string sizeText(const QSizeF& size) {
  auto n = [](double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  return "Size(" + n(size.width()) + ", " + n(size.height()) + ")";
}

// Prints the edges, not the width and height: a 450 by 318 window at (100, 50) ends in right 550
// and bottom 368.
std::string rectText(const QRectF& r) {
  return "Rect(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ", " +
         std::to_string(r.right()) + ", " + std::to_string(r.bottom()) + ")";
}

DesktopChannelManager& manager() { return DesktopChannelManager::instance(); }

}  // namespace

// ---- sizes ---------------------------------------------------------------------------

QSizeF ConfWindowStateChangeNotifier::maxSizeFor(double screenWidth) {
  // The upper bound is exclusive and the lower one inclusive: a width of 1440 gives 1224 x 681.5,
  // 1441 gives 1360 x 806, and 799 gives 800 x 500.
  if (screenWidth > 1440) return {1360, 806};
  if (screenWidth >= 800) return {1224, 681.5};
  return {800, 500};
}

QSizeF ConfWindowStateChangeNotifier::minSizeFor(double screenWidth, bool rightPanel,
                                                 bool interviewSpace) {
  // Without the interview space the screen's width plays no part; only the right panel widens the
  // minimum, from 450 to 782.
  if (!interviewSpace) return {rightPanel ? 782.0 : 450.0, 318};
  const QSizeF max = maxSizeFor(screenWidth);
  // Capped by the maximum, so the minimum cannot exceed it: a 1440 wide screen gives 1150 x 675,
  // one below 800 gives 800 x 500.
  return {std::min(max.width(), 1150.0), std::min(max.height(), 675.0)};
}

// Reads the panels' state at the moment of the call, so a result taken before an await may be out
// of date after it.
QSizeF ConfWindowStateChangeNotifier::minSizeNow(double screenWidth) const {
  return minSizeFor(screenWidth, showRightPannel(), showInterviewSpace());
}

// An audio window starts at its minimum: on a 1440 wide screen with no panel open that is 450 x
// 318, where a video window gets 1224 x 681.5.
QSizeF ConfWindowStateChangeNotifier::defaultSizeFor(double screenWidth) const {
  return isVideoWindow() ? maxSizeFor(screenWidth) : minSizeNow(screenWidth);
}

// No conference counts as video; only one entered as audio does not.
bool ConfWindowStateChangeNotifier::isVideoWindow() const {
  Conference* conference = currentConf();
  return !conference || conference->entryMediaType() != ConfEntryMediaType::audio;
}

// Without a tool bar the panel counts as closed, which selects the narrower minimum.
bool ConfWindowStateChangeNotifier::showRightPannel() const {
  auto bar = toolBar();
  return bar && bar->showRightPanel();
}

bool ConfWindowStateChangeNotifier::showInterviewSpace() const {
  auto content = mainContent();
  return content && content->showInterviewSpace();
}

// ---- style switches ----------------------------------------------------------------

QCoro::Task<void> ConfWindowStateChangeNotifier::changeMainWndStyle(ConfMainWndStyle style) {
  // The _changeTo routines set style_ before their first await, so repeating a request while its
  // switch is still running ends here.
  if (style == style_) co_return;
  auto* conferences = service();
  switch (style) {
    case ConfMainWndStyle::normal:
      co_await _changeToNormalStyle();
      memberArrow_ = false;
      if (conferences) conferences->autoSwitchToGridMode();
      break;
    case ConfMainWndStyle::small:
      // Guides are closed before the window shrinks, here and for screen share; the other styles
      // leave them alone.
      if (auto bar = toolBar()) bar->closeAllGuides();
      if (style_ == ConfMainWndStyle::fullscreen) {
        // The host reports the style once it has left fullscreen.
        co_await windowController_->toggleFullScreen();
      } else {
        co_await _changeToSmallStyle();
      }
      memberArrow_ = false;
      if (conferences) conferences->autoSwitchToSpeakerMode();
      break;
    case ConfMainWndStyle::fullscreen:
      co_await _changeToFullScreenStyle();
      memberArrow_ = false;
      break;
    case ConfMainWndStyle::screenShare:
      if (auto bar = toolBar()) bar->closeAllGuides();
      // memberArrow_ is not lowered after this switch as it is after the others, because the
      // routine itself raises it.
      co_await _changeToShareScreenStyle();
      break;
    case ConfMainWndStyle::zoomed:
      co_await _changeToZoomStyle();
      memberArrow_ = false;
      break;
  }
}

QCoro::Task<void> ConfWindowStateChangeNotifier::syncMainWndStyleToNative() {
  // The style goes out as its position in the enum, so reordering ConfMainWndStyle would change
  // what the host is told.
  auto send = manager().sendMessage("conf_layout_switch",
                                    nlohmann::ordered_json{{"style", enumPosition(style_)}});
  co_await std::move(send);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeToNormalStyle() {
  setStyle(ConfMainWndStyle::normal);
  // Read after setStyle(), so the number belongs to this switch and a later one makes stillIn()
  // fail.
  const uint64_t generation = styleGeneration_;
  const QRectF screen = co_await manager().getFrameOfScreen();
  if (!stillIn(generation)) co_return;
  const QSizeF size = defaultSizeFor(screen.width());
  const QSizeF minSize = minSizeNow(screen.width());
  // The options go ahead of the frame so that the style's own minimum is in place when the new
  // size arrives; for an audio window that size is exactly the minimum.
  auto update = windowController_->update(windowOptions(true, 0, 1, minSize));
  co_await std::move(update);
  if (!stillIn(generation)) co_return;
  const QRectF visible = co_await manager().getVisibleFrameOfScreen();
  if (!stillIn(generation)) co_return;
  // Places the window 30 from the right edge and 50 below the top of the visible area: with right
  // 1440 and top 25, a 450 wide window lands at (960, 75).
  co_await windowController_->setFrame(
      QRectF(visible.right() - size.width() - 30, visible.top() + 50, size.width(), size.height()));
  if (!stillIn(generation)) co_return;
  // A video window is then moved to the centre; the frame above still supplies its size.
  if (isVideoWindow()) {
    co_await windowController_->center();
    if (!stillIn(generation)) co_return;
  }
  // Sent last, so the host hears of the normal style once the window has its frame, whereas the
  // small, screen-share and zoomed switches report first. A switch that was overtaken sends
  // nothing from here.
  co_await syncMainWndStyleToNative();
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeToSmallStyle() {
  setStyle(ConfMainWndStyle::small);
  const uint64_t generation = styleGeneration_;
  // Each entry starts from the normal small style, whatever an earlier stay in the small window
  // left behind.
  setSmallStyle(ConfSmallWndStyle::normal);
  // Optional, and called before the first await, so the listener hears of the style before the
  // host does.
  if (styleChangeCallback) styleChangeCallback(style_);
  co_await syncMainWndStyleToNative();
  if (!stillIn(generation)) co_return;
  auto update = windowController_->update(windowOptions(false, 3, 1, QSizeF(200, 144)));
  co_await std::move(update);
  if (!stillIn(generation)) co_return;
  const QRectF visible = co_await manager().getVisibleFrameOfScreen();
  if (!stillIn(generation)) co_return;
  // The size repeats the minimum sent above, and 230 is the width of 200 plus a margin of 30, so
  // these numbers have to change together.
  co_await windowController_->setFrame(QRectF(visible.right() - 230, visible.top() + 50, 200, 144));
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeToShareScreenStyle() {
  setStyle(ConfMainWndStyle::screenShare);
  const uint64_t generation = styleGeneration_;
  setSmallStyle(ConfSmallWndStyle::minimize);
  co_await syncMainWndStyleToNative();
  if (!stillIn(generation)) co_return;
  auto update = windowController_->update(windowOptions(false, 101, 0, QSizeF(200, 40)));
  co_await std::move(update);
  if (!stillIn(generation)) co_return;
  QRectF reference = shareScreenRect;
  // A width of zero means that no shared screen's rectangle is known; the visible frame of the
  // screen then takes its place.
  if (reference.width() == 0) {
    reference = co_await manager().getVisibleFrameOfScreen();
    if (!stillIn(generation)) co_return;
  }
  // The window is 60 high with the tool bar and 40 without; the minimum of 200 x 40 sent above
  // allows both.
  co_await windowController_->setFrame(
      QRectF(reference.right() - 230, reference.top() + 50, 200, showToolBar_ ? 60 : 40));
  if (!stillIn(generation)) co_return;
  // The small content waits for the window's new size before it shows.
  shareModeReady_ = true;
  notifyListeners();
  // Listeners get a second notice only when the arrow was down, so they see readiness first and
  // the arrow after it.
  if (!memberArrow_) {
    memberArrow_ = true;
    notifyListeners();
  }
  auto ask = manager().sendMessage("isShareScreenMsg");
  const channels::EncodableValue blocked = co_await std::move(ask);
  // Only a boolean true shows the toast; an empty reply or one of another type counts as no. No
  // generation check is made after this await, as nothing further touches the window.
  if (const bool* yes = blocked.getIf<bool>(); yes && *yes)
    ToastUtil::show(S().conf_share_main_screen_block_msg_tips());
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeToFullScreenStyle() {
  // No frame is sent and there is only one await, so no generation needs to be noted.
  setStyle(ConfMainWndStyle::fullscreen);
  co_await syncMainWndStyleToNative();
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeToZoomStyle() {
  setStyle(ConfMainWndStyle::zoomed);
  const uint64_t generation = styleGeneration_;
  co_await syncMainWndStyleToNative();
  if (!stillIn(generation)) co_return;
  const QRectF visible = co_await manager().getVisibleFrameOfScreen();
  if (!stillIn(generation)) co_return;
  // Fills the visible area; no minimum or options go with it.
  co_await windowController_->setFrame(visible);
}

// ---- layout tasks ------------------------------------------------------------------------

QCoro::Task<void> ConfWindowStateChangeNotifier::queued(
    std::function<QCoro::Task<void>(uint64_t)> task) {
  // The queue may reach the task after the notifier is gone, so it holds a weak pointer. Once
  // locked, `self` stays in the coroutine's frame until the task ends, which is what lets the
  // tasks below capture a bare `this`.
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = weak_from_this();
  auto done = layoutQueue_->addTask<void>([weak, task]() -> QCoro::Task<void> {
    auto self = weak.lock();
    if (!self || self->isDisposed()) co_return;
    // The generation is read when the task's turn comes, not when it was queued: a style switch
    // during the wait does not cancel the task, one during its run does.
    auto run = task(self->styleGeneration_);
    co_await std::move(run);
  });
  co_await std::move(done);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::changeNormalStyleToStandardSize() {
  auto task = queued([this](uint64_t g) { return _changeNormalStyleToStandardSize(g); });
  co_await std::move(task);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::refreshMaxMinSize() {
  auto task = queued([this](uint64_t g) { return _refreshMaxMinSize(g); });
  co_await std::move(task);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::changeToDefalutSize() {
  auto task = queued([this](uint64_t g) { return _changeToDefalutSize(g); });
  co_await std::move(task);
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeNormalStyleToStandardSize(
    uint64_t generation) {
  auto allowed = [this] {
    return style_ == ConfMainWndStyle::normal || style_ == ConfMainWndStyle::zoomed ||
           style_ == ConfMainWndStyle::fullscreen;
  };
  // Tested once at the start; a style change after that is caught by the generation checks.
  if (!allowed()) co_return;
  const QRectF window = co_await manager().getWindowFrameOnScreen();
  if (!stillIn(generation)) co_return;
  const QRectF screen = co_await manager().getFrameOfScreen();
  if (!stillIn(generation)) co_return;
  const QSizeF minSize = minSizeNow(screen.width());
  // Only a window within 10 of its minimum in both directions is enlarged: with a minimum of 450 x
  // 318, one of 460 x 328 grows, while one of 461 x 318 is left alone.
  if (window.width() > minSize.width() + 10 || window.height() > minSize.height() + 10) co_return;
  const QSizeF max = maxSizeFor(screen.width());
  WindowFrameRequest request;
  // The screen's top counts as its left does: with a top that leaves it
  // out, a window on a screen below another lands on the other screen.
  request.left = screen.left() + (screen.width() - max.width()) / 2;
  // On a 1440 x 900 screen at the origin the maximum is 1224 x 681.5, which gives left 108 and top
  // 109.25.
  request.top = screen.top() + (screen.height() - max.height()) / 2;
  request.width = max.width();
  request.height = max.height();
  request.minSize = minSize;
  auto send = manager().setWindowFrameOnScreen(request);
  co_await std::move(send);
  MeetingLog::info(
      kLayoutTag, MeetingContext::ui,
      "changeNormalStyleSizeToStandard minSize:" + sizeText(minSize) + " toSize:" + sizeText(max));
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_refreshMaxMinSize(uint64_t generation) {
  // These two styles have smaller minimums of their own, which this task would overwrite.
  if (style_ == ConfMainWndStyle::small || style_ == ConfMainWndStyle::screenShare) co_return;
  const QRectF screen = co_await manager().getFrameOfScreen();
  if (!stillIn(generation)) co_return;
  const QRectF window = co_await manager().getWindowFrameOnScreen();
  if (!stillIn(generation)) co_return;
  const QSizeF minSize = minSizeNow(screen.width());
  const double screenRight = screen.left() + screen.width();
  WindowFrameRequest request;
  // The minimum is sent in every case; position and width are filled in only where a branch below
  // changes them.
  request.minSize = minSize;
  // The window is too narrow and would cross the right margin if it grew in place, so it moves
  // left as well. On a screen ending at 1440 with a minimum of 782, a 450 wide window at 900 would
  // need 1712, so it goes to 628. One at 100 needs only 912 and just widens.
  if (screenRight < window.left() + minSize.width() + 30 && window.width() < minSize.width()) {
    request.left = screenRight - minSize.width() - 30;
    request.width = minSize.width();
  } else if (window.width() < minSize.width()) {
    request.width = minSize.width();
  } else if (minSize.width() == 450 && window.width() <= 792 &&
             window.height() <= minSize.height() + 100) {
    // With both panels closed, a window no larger than 792 x 418 is narrowed back to 450; a larger
    // one keeps its width.
    request.width = 450;
    // A window resting on the right margin stays there: at 628 and 782 wide it reaches 1440 with
    // the margin, so its left becomes 960. Elsewhere the left edge stays put.
    if (window.left() + window.width() + 30 >= screenRight) request.left = screenRight - 450 - 30;
  }
  auto send = manager().setWindowFrameOnScreen(request);
  co_await std::move(send);
  MeetingLog::info(
      kLayoutTag, MeetingContext::ui,
      "refreshMaxMinSize minSize:" + sizeText(minSize) + " windowRect:" + rectText(window));
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_changeToDefalutSize(uint64_t generation) {
  const QRectF screen = co_await manager().getFrameOfScreen();
  if (!stillIn(generation)) co_return;
  const QSizeF size = defaultSizeFor(screen.width());
  const QSizeF minSize = minSizeNow(screen.width());
  WindowFrameRequest request;
  request.width = size.width();
  request.height = size.height();
  request.minSize = minSize;
  // Read once, so the same answer decides the frame before the await and the follow-up after it.
  const bool video = isVideoWindow();
  // As for the standard size: both the screen's left and top edges count.
  if (video) {
    request.left = screen.left() + (screen.width() - size.width()) / 2;
    request.top = screen.top() + (screen.height() - size.height()) / 2;
    request.center = true;
  } else {
    // The margins are those of the normal style, but measured from the whole screen, not from its
    // visible area.
    request.left = screen.left() + screen.width() - size.width() - 30;
    request.top = screen.top() + 50;
  }
  auto send = manager().setWindowFrameOnScreen(request);
  co_await std::move(send);
  // Only an audio window has its gallery reset and its right panel reported, and not if the style
  // changed while the frame was being sent. The log line below is written either way.
  if (!video && stillIn(generation)) {
    if (auto content = mainContent()) content->changeGalleryModel("initialdefault");
    if (auto bar = toolBar()) bar->syncRightPanelToNative();
  }
  MeetingLog::info(kLayoutTag, MeetingContext::ui, "changeToDefalutSize size:" + sizeText(size));
}
