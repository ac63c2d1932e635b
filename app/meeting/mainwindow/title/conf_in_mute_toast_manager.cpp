/*
 * Shows a small toast window centred on the screen, reuses it while it is open, and closes it when
 * a timer runs out. A show either re-shows the live window or starts making one, then restarts the
 * timer; the timer's end closes the window or, if it is still being made, leaves a note to close
 * it once it exists. The window object is dropped only when its release message arrives, so a
 * closing window lingers until then or until a new one replaces it. The flags for creating and
 * closing carry this state across the suspended coroutines, which therefore check it again after
 * waiting.
 */
#include "app/meeting/mainwindow/title/conf_in_mute_toast_manager.h"

#include "app/l10n/message_service.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/window_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

std::function<QRectF()>& sharedScreenFrameSource() {
  static std::function<QRectF()> source;
  return source;
}

void info(const std::string& text) {
  MeetingLog::info(ConfInMuteToastManager::kTag, MeetingContext::ui, text);
}

// False when there is no conference service or no current conference, so placement then uses the
// visible screen.
bool sharingScreen() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  const Conference* conference = service ? service->currentConf.get() : nullptr;
  return conference && conference->shareData.shareType == ZelkMeetingShareType::screen;
}

EncodableMap windowOptions(double width) {
  return EncodableMap{
      {"routeName", std::string(ConfInMuteToastManager::kRouteName)},
      {"title", ""},
      {"borderless", false},
      {"releaseWhenClose", true},
      {"hideWhenDeactive", true},
      {"size", EncodableMap{{"width", width}, {"height", ConfInMuteToastManager::kHeight}}},
      // Empty: the frame is set once the window exists.
      {"position", EncodableMap{{"left", ""}, {"top", ""}}},
      {"mac", EncodableMap{{"isPanel", false},
                           {"level", int64_t{4}},
                           {"utility", false},
                           {"hasTitle", false},
                           {"mouseTrackingMode", int64_t{3}},
                           {"hasShadow", true}}},
      {"win", EncodableMap{{"windowOrder", int64_t{0}}}},
  };
}

}  // namespace

ConfInMuteToastManager& ConfInMuteToastManager::instance() {
  static ConfInMuteToastManager manager;
  return manager;
}

void ConfInMuteToastManager::resetForTest() {
  auto& self = instance();
  self.cancelInvisibleTimer();
  self.toastWindow_.reset();
  self.creating_ = false;
  self.closing_ = false;
  self.closeWhenCreated_ = false;
  sharedScreenFrameSource() = nullptr;
}

double ConfInMuteToastManager::widthForCurrentLanguage() {
  const std::string& locale = MessageService::instance().currentLocale();
  // Matches by prefix: "en" and "en_US" both get the English width, while "zh_CN" gets the other
  // one.
  const bool english = locale.rfind("en", 0) == 0;
  return english ? kEnglishWidth : kOtherWidth;
}

// An empty function is accepted: placement then takes the visible frame of the screen.
void ConfInMuteToastManager::setSharedScreenFrameSource(std::function<QRectF()> source) {
  sharedScreenFrameSource() = std::move(source);
}

QCoro::Task<void> ConfInMuteToastManager::show(double width) {
  if (toastWindow_ && !closing_) {
    engine::detach(toastWindow_->show());
  } else if (!creating_) {
    // A window on its way out cannot be shown again: the toast takes a new one.
    engine::detach(_initToastWindow(width));
  }
  // A show while the window is still being made keeps it open.
  closeWhenCreated_ = false;
  ZelkMeetingCommonReport::reportMuteSpeak();
  // Restarting the timer counts the delay from the latest show, so repeated shows keep one toast
  // open instead of an earlier timer closing it early.
  cancelInvisibleTimer();
  hideTimer_ =
      engine::Scheduler::current().singleShot(kHideDelayMs, [] { instance().onHideTimer(); });
  co_return;
}

void ConfInMuteToastManager::cancelInvisibleTimer() {
  if (!hideTimer_) return;
  engine::Scheduler::current().cancel(hideTimer_);
  hideTimer_ = 0;
}

void ConfInMuteToastManager::onHideTimer() {
  // The timer has fired, so its handle is cleared first; zero means that none is pending.
  hideTimer_ = 0;
  if (toastWindow_ && !closing_) {
    closeWindow();
  } else if (creating_) {
    closeWhenCreated_ = true;
  }
}

// Needs a window in place, as it reads the id at once; both callers make sure of that.
void ConfInMuteToastManager::closeWindow() {
  info("close toast window " + std::to_string(toastWindow_->windowId()));
  closing_ = true;
  engine::detach(toastWindow_->close());
}

QCoro::Task<void> ConfInMuteToastManager::_initToastWindow(double width) {
  if ((toastWindow_ && !closing_) || creating_) co_return;
  creating_ = true;
  closeWhenCreated_ = false;
  try {
    auto create = MultiWindowManager::createWindow(windowOptions(width));
    WindowControllerImpl made = co_await std::move(create);
    toastWindow_ = std::make_unique<WindowControllerImpl>(made);
    // The flag spoke of the window just replaced; left set, it would make the new one count as
    // closing.
    closing_ = false;
  } catch (...) {
    // Without this a failed creation would block later shows, which start no window while one is
    // being made.
    creating_ = false;
    throw;
  }
  creating_ = false;
  const int64_t id = toastWindow_->windowId();
  // The id is bound into the handler, so a late message from a replaced window can be told from
  // one of the current window.
  MultiWindowManager::setMethodHandler(id, [id](std::string method, EncodableValue args) {
    return instance()._onChildWndMessage(id, std::move(method), std::move(args));
  });
  if (closeWhenCreated_) {
    closeWhenCreated_ = false;
    closeWindow();
    co_return;
  }

  QRectF area;
  const QRectF shared = sharedScreenFrameSource() ? sharedScreenFrameSource()() : QRectF();
  if (sharingScreen() && shared.width() != 0) {
    area = shared;
  } else {
    auto visible = DesktopChannelManager::instance().getVisibleFrameOfScreen();
    area = co_await std::move(visible);
  }
  // The window may have been closed and released while the host answered.
  if (!toastWindow_ || toastWindow_->windowId() != id || closing_) co_return;
  // Centres the toast in the area: with a left edge of 0, an area width of 1280 and a toast width
  // of 300, the toast starts at (1280 - 300) / 2 = 490.
  const QRectF frame(area.left() + (area.width() - width) / 2,
                     area.top() + (area.height() - kHeight) / 2, width, kHeight);
  // A local copy, since a release message may reset the member while the frame is being set.
  const WindowControllerImpl window = *toastWindow_;
  co_await window.setFrame(frame, true);
}

QCoro::Task<EncodableValue> ConfInMuteToastManager::_onChildWndMessage(int64_t windowId,
                                                                       std::string method,
                                                                       EncodableValue) {
  if (method == "window_release") {
    info("toast window " + std::to_string(windowId) + " released");
    MultiWindowManager::setMethodHandler(windowId, nullptr);
    // The release of a window already replaced leaves the new one alone.
    if (toastWindow_ && toastWindow_->windowId() == windowId) {
      toastWindow_.reset();
      closing_ = false;
    }
  }
  co_return EncodableValue();
}
