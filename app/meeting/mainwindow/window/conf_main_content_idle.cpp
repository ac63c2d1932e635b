// The idle hang-up reminder: the server found the meeting idle and will end
// it; the content area counts down the seconds it gave on a clock that wall
// time steps do not move, and ends the meeting for everybody at 0.
#include <algorithm>
#include <charconv>
#include <chrono>

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "platform/engine/uncaught_errors.h"

namespace {

void info(MeetingContext context, const std::string& text) {
  MeetingLog::info(ConfMainContentStateChangeNotifier::kTag, context, text);
}

std::function<int64_t()>& idleClock() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t idleNowMs() {
  if (idleClock()) return idleClock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A count of seconds as the server writes it: decimal digits only; one
// beyond what a 64-bit integer holds does not read.
std::optional<int64_t> wholeSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Digits only: from_chars takes a sign, and "-0" would read as no wait at all.
  if (text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || value < 0) return std::nullopt;
  return value;
}

}  // namespace

// ---- idle countdown ---------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::setIdleClock(std::function<int64_t()> clock) {
  idleClock() = std::move(clock);
}

void ConfMainContentStateChangeNotifier::setIdleShouldCancel(bool value) {
  if (value == idleShouldCancel_) return;
  info(MeetingContext::normal, std::string("msg: idleShouldCancel changed, new:") +
                                   (value ? "true" : "false") +
                                   " old:" + (idleShouldCancel_ ? "true" : "false"));
  idleShouldCancel_ = value;
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::onIdleShouldCancel(const std::string& actionWaitTime,
                                                            const std::string& meetingIdleTime) {
  showIdleToast(actionWaitTime, meetingIdleTime);
}

void ConfMainContentStateChangeNotifier::showIdleToast(const std::string& actionWaitTime,
                                                       const std::string& meetingIdleTime) {
  if (isDisposed()) return;
  const auto wait = wholeSeconds(actionWaitTime);
  const auto idle = wholeSeconds(meetingIdleTime);
  // Read as 0, such a wait would end the meeting for everybody at once.
  if (!wait) {
    MeetingLog::error(kTag, MeetingContext::normal,
                      "idle reminder ignored: unreadable actionWaitTime=\"" + actionWaitTime +
                          "\" meetingIdleTime=\"" + meetingIdleTime + "\"");
    return;
  }
  // The server ends the meeting after the wait all the same: the reminder
  // still shows, without a length of idleness it cannot tell.
  if (!idle)
    MeetingLog::error(kTag, MeetingContext::normal,
                      "idle reminder: unreadable meetingIdleTime=\"" + meetingIdleTime + "\"");
  Conference* c = conference();
  if (c && c->shareData.shareType != ZelkMeetingShareType::none)
    engine::detach(handleShareAction(MultimediaStatusSelfAction::cancel_share));
  stopIdleTimer();
  if (auto window = windowState_.lock()) {
    engine::detach([](std::shared_ptr<ConfWindowStateChangeNotifier> window) -> QCoro::Task<void> {
      co_await window->showMainPage();
      if (window->isDisposed()) co_return;
      co_await window->changeMainWndStyle(ConfMainWndStyle::normal);
    }(window));
  }
  updateShareSatus(RequestStatus::normal);
  idleMinutes = idle ? std::to_string(*idle / 60) : "";
  idleActionWaitTime = actionWaitTime;
  idleRemainSeconds = actionWaitTime;
  idleStartSeconds = engine::now() / 1000;
  idleWaitSeconds_ = *wait;
  idleStartMs_ = idleNowMs();
  setIdleShouldCancel(true);
  if (auto panel = std::dynamic_pointer_cast<ConfMemberListViewModel>(memberPanel_.lock()))
    panel->setButtonEnable(false);
  startIdleTimer();
}

void ConfMainContentStateChangeNotifier::startIdleTimer() {
  stopIdleTimer();
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = weak_from_this();
  idleTimer_ = engine::Scheduler::current().repeating(1000, [weak] {
    if (auto self = weak.lock()) self->_updateDurationTime();
  });
}

void ConfMainContentStateChangeNotifier::stopIdleTimer() {
  if (!idleTimer_) return;
  engine::Scheduler::current().cancel(idleTimer_);
  idleTimer_ = 0;
}

void ConfMainContentStateChangeNotifier::_updateDurationTime() {
  if (isDisposed()) {
    stopIdleTimer();
    return;
  }
  // Whole seconds gone on the idle clock; a clock that went back counts none.
  const int64_t elapsed = std::max<int64_t>(0, (idleNowMs() - idleStartMs_) / 1000);
  const int64_t remaining = idleWaitSeconds_ - elapsed;
  if (remaining >= 0) idleRemainSeconds = std::to_string(remaining);
  if (remaining < 1) {
    stopIdleTimer();
    info(MeetingContext::end, "idle countdown ended: hang up for all");
    if (auto bar = toolBar_.lock()) bar->hangupAll();
  }
  notifyListeners();
}
