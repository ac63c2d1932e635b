/*
 * Decides whether the bar is shown in full, collapsed or as a small ball, and asks the host to
 * place the window to match. Pointer and drag events set flags, which updateShowTop weighs: it
 * shows the bar at once but hides it only after a delay. A first hold, started by the first frame
 * and again when the bar is recentred after the ball, suspends that decision. Timer callbacks
 * check a shared token, so they do nothing once dispose has run.
 */
#include "app/meeting/extras/share_bar/desk_top_bar_forms.h"

#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Strict on purpose of the type: a missing key, a 1 or the text "true" all throw. Callers assign
// only after it returns, so a bad message leaves their flag as it was.
bool flagIn(const nlohmann::ordered_json& map, const char* key) {
  const auto it = map.is_object() ? map.find(key) : map.end();
  if (it == map.end() || !it->is_boolean())
    throw DeskTopBarFormError(std::string("\"") + key + "\" is missing or no truth value");
  return it->get<bool>();
}

QCoro::Task<void> placeWindow(WindowFrameRequest request) {
  co_await DesktopChannelManager::instance().setWindowFrameOnScreen(std::move(request));
}

void reportFloatBall(bool enable, int64_t cid) {
  ConfEngineStateUtil::callMeetingMethod(nlohmann::ordered_json{{"enable", enable}},
                                         {ConfFrontEngineType::voipMain}, "floatball_window");
  ZelkScreenShareReport::reportClearScreen(enable ? 1 : 2, cid);
}

}  // namespace

DeskTopBarForms::DeskTopBarForms(DeskTopBarStateChangeNotifier& bar, Hooks hooks)
    : bar_(bar), hooks_(std::move(hooks)) {}

DeskTopBarForms::~DeskTopBarForms() { dispose(); }

void DeskTopBarForms::dispose() {
  resetTimer();
  resetFirstTimer();
  if (hintTimer_) engine::Scheduler::current().cancel(hintTimer_);
  hintTimer_ = 0;
  // Replacing the token lets go of the old one, so the weak copies in earlier callbacks expire and
  // those return before touching this.
  alive_ = std::make_shared<bool>(true);
}

void DeskTopBarForms::redraw() {
  if (hooks_.redraw) hooks_.redraw();
}

void DeskTopBarForms::firstFrameDrawn() {
  engine::detach(DesktopChannelManager::instance().sendPageReady());
  initFirstTimer();
}

void DeskTopBarForms::onShowEvent(const Json& map) {
  isEnter_ = flagIn(map, "enter");
  updateShowTop();
}

void DeskTopBarForms::onMouseInOut(const Json& map) {
  isInside_ = flagIn(map, "inside");
  updateShowTop();
}

void DeskTopBarForms::statusStripEntered() {
  isEnter_ = true;
  // Ends the first hold, as updateShowTop returns at once while it runs. collapsedBarEntered does
  // not do this, so during the hold it only records the flag.
  resetFirstTimer();
  updateShowTop();
}

void DeskTopBarForms::collapsedBarEntered() {
  isEnter_ = true;
  updateShowTop();
}

void DeskTopBarForms::updateShowTop() {
  // Returning here also leaves the one-shot reasons uncleared, so they still count in the next run
  // that gets through.
  if (isDragging_ || firstTimer_) return;
  // Dropping the pending hide first means that a pointer coming back within the delay keeps the
  // bar, and that repeated calls restart the delay instead of stacking timers.
  resetTimer();
  const bool keep = isEnter_ || isInside_ || bar_.isEnterEmoji() || timerPageShown_;
  if (keep && !showTop_) {
    showTop_ = true;
    redraw();
  } else if (!keep && showTop_) {
    std::weak_ptr<bool> alive = alive_;
    hideTimer_ = engine::Scheduler::current().singleShot(kHideDelayMs, [this, alive] {
      if (alive.expired()) return;
      hideTimer_ = 0;
      showTop_ = false;
      redraw();
      engine::detach([]() -> QCoro::Task<void> {
        co_await DesktopChannelManager::instance().closeGlobalFloatPage();
      }());
    });
  }
  // The one-shot reasons keep the bar up for this run only.
  bar_.clearIsEnterEmoji();
  timerPageShown_ = false;
}

void DeskTopBarForms::dragPressed() {
  engine::detach(DesktopChannelManager::instance().sendMessage("start_drag_window", Json::object()));
  ++dragCount_;
  updateDrag(true);
}

void DeskTopBarForms::dragReleased() {
  // Has to come before updateShowTop, which ignores calls while isDragging_ is set.
  updateDrag(false);
  if (hintShown_ && hooks_.dismissHint) hooks_.dismissHint();
  hintShown_ = false;
  updateShowTop();
}

void DeskTopBarForms::updateDrag(bool dragging) {
  if (isDragging_ == dragging) return;
  isDragging_ = dragging;
  redraw();
  if (showsHideAnimation()) showMiniToolTips();
}

void DeskTopBarForms::showMiniToolTips() {
  if (hintTimer_) engine::Scheduler::current().cancel(hintTimer_);
  std::weak_ptr<bool> alive = alive_;
  hintTimer_ = engine::Scheduler::current().singleShot(kHintDelayMs, [this, alive] {
    if (alive.expired()) return;
    hintTimer_ = 0;
    LogUtil::info("ConfToolBar", "now _showConfAISummaryGuideMini");
    const QRectF rect = hooks_.hideControlRect ? hooks_.hideControlRect() : QRectF();
    // An earlier hint is taken down before a new one appears, so two never overlap.
    if (hintShown_ && hooks_.dismissHint) hooks_.dismissHint();
    hintShown_ = false;
    // The drag may have ended during the wait.
    if (!isDragging_) return;
    if (hooks_.showMiniHint) hooks_.showMiniHint(rect.translated(50, 0));
    hintShown_ = true;
  });
}

void DeskTopBarForms::enableMiniMode(bool enable) {
  const Conference* conference = bar_.conference();
  const int64_t cid = conference ? conference->cid : 0;
  if (enable) {
    MeetingLog::info(DeskTopBarStateChangeNotifier::kTag, MeetingContext::ui, "_enableMiniMode");
    miniMode_ = true;
    redraw();
    // The ball takes its place before the main engine hears of it.
    engine::detach([](int64_t cid) -> QCoro::Task<void> {
      const QRectF visible = co_await DesktopChannelManager::instance().getVisibleFrameOfScreen();
      WindowFrameRequest request;
      request.left = visible.right() - kMiniSide;
      request.top = 80;
      request.width = kMiniSide;
      request.height = kMiniSide;
      request.animate = true;
      engine::detach(placeWindow(std::move(request)));
      reportFloatBall(true, cid);
    }(cid));
    return;
  }
  // Both flags change before the redraw, so a size reported because of it is no longer ignored and
  // leads to recentring instead of keeping the ball's place.
  needResetPosition_ = true;
  miniMode_ = false;
  redraw();
  reportFloatBall(false, cid);
}

void DeskTopBarForms::floatBallPressed() {
  engine::detach(DesktopChannelManager::instance().sendMessage("start_drag_window",
                                                               Json{{"isMiniMode", true}}));
}

void DeskTopBarForms::sizeReported(QSizeF size) {
  if (miniMode_) return;
  // Waits for the full bar: while it is collapsed, sizes take the path below and the request for
  // recentring stays pending.
  if (showTop_ && needResetPosition_) {
    resetWindowPosition(size);
    initFirstTimer();
    needResetPosition_ = false;
    return;
  }
  // The host keeps the window at the top edge where it stands.
  WindowFrameRequest request;
  request.left = -1;
  request.top = 0;
  request.width = size.width();
  request.height = size.height();
  engine::detach(placeWindow(std::move(request)));
}

void DeskTopBarForms::resetWindowPosition(QSizeF size) {
  // The size is a parameter, not a capture: parameters are copied into the coroutine's frame,
  // while captures would die with the temporary lambda at the first suspension.
  engine::detach([](QSizeF size) -> QCoro::Task<void> {
    const QRectF visible = co_await DesktopChannelManager::instance().getVisibleFrameOfScreen();
    WindowFrameRequest request;
    // Centres within the visible frame: with left 100, width 1600 and a bar of 600, the result is
    // 100 + 500 = 600.
    request.left = visible.left() + (visible.width() - size.width()) / 2;
    request.top = 0;
    request.width = size.width();
    request.height = size.height();
    co_await placeWindow(std::move(request));
  }(size));
}

void DeskTopBarForms::initFirstTimer() {
  resetFirstTimer();
  std::weak_ptr<bool> alive = alive_;
  firstTimer_ = engine::Scheduler::current().singleShot(kFirstHoldMs, [this, alive] {
    if (alive.expired()) return;
    // Cleared before the call below, which would otherwise take the hold as still running and
    // return.
    firstTimer_ = 0;
    updateShowTop();
  });
}

void DeskTopBarForms::resetFirstTimer() {
  if (firstTimer_) engine::Scheduler::current().cancel(firstTimer_);
  firstTimer_ = 0;
}

void DeskTopBarForms::resetTimer() {
  // Zero stands for no timer, so a second call cancels nothing.
  if (hideTimer_) engine::Scheduler::current().cancel(hideTimer_);
  hideTimer_ = 0;
}
