/*
 * Keeps one controller for a secondary window and drives it through asynchronous host calls.
 * Showing creates the window or reuses the held one, and messages from the window then trigger
 * data pushes, style changes and the final release. The controller is dropped only on the release
 * message, not when closing is requested. State can change at each wait, so the coroutines hold
 * the manager alive and work on a copy of the controller.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_manager.h"

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_peers.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/aigc_content_records.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/window_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// Shared ownership is required because the coroutines call shared_from_this.
std::shared_ptr<ConfAigcManager>& held() {
  static std::shared_ptr<ConfAigcManager> manager;
  return manager;
}

void info(const std::string& text) {
  MeetingLog::info(ConfAigcManager::kTag, MeetingContext::aigc, text);
}

}  // namespace

ConfAigcManager& ConfAigcManager::instance() {
  auto& manager = held();
  // The constructor is private, so make_shared could not reach it.
  if (!manager) manager.reset(new ConfAigcManager());
  return *manager;
}

void ConfAigcManager::resetForTest() {
  auto& manager = held();
  // The handler goes first, while the controller can still tell the window's id.
  if (manager && manager->windowController_)
    MultiWindowManager::setMethodHandler(manager->windowController_->windowId(), nullptr);
  manager.reset();
}

void ConfAigcManager::installActions(std::weak_ptr<ConfToolBarStateChangeNotifier> toolBar) {
  instance().toolBar_ = std::move(toolBar);
  auto& minutes = ConfToolBarMinutesActions::installed();
  // Each action looks the manager up when it runs rather than capturing it, so it still works
  // after the instance has been replaced.
  minutes.showAigcWindow = [] { engine::detach(instance().show()); };
  minutes.closeAigcWindow = [] { engine::detach(instance().close()); };
  minutes.syncDataToAIGCWindow = [] { instance().syncDataToAIGCWindow(); };
}

void ConfAigcManager::uninstallActions() {
  auto& minutes = ConfToolBarMinutesActions::installed();
  minutes.showAigcWindow = nullptr;
  minutes.closeAigcWindow = nullptr;
  minutes.syncDataToAIGCWindow = nullptr;
  // Uses held() because instance() would create a manager just to clear it.
  if (held()) held()->toolBar_.reset();
}

// On a screen of 1920 by 1080 at the origin the left is (1920 - 1028) / 2 = 446 and the top 1080 -
// 120 = 960. For QRectF, bottom() is exactly top plus height, unlike QRect.
QRectF ConfAigcManager::placement(const QRectF& screen) {
  return QRectF(screen.left() + (screen.width() - kWidth) / 2, screen.bottom() - kBottomOffset,
                kWidth, kHeight);
}

MultiWindowParam ConfAigcManager::creationParam(const QRectF& screen) {
  const QRectF at = placement(screen);
  MultiWindowParam p;
  p.routeName = kRouteName;
  p.title = "";
  p.borderless = false;
  p.releaseWhenClose = true;
  p.hideWhenDeactive = false;
  p.movable = true;
  p.size = SizeParam{kWidth, kHeight};
  p.position = PositionParam{at.left(), at.top()};
  p.mac = MacParam{.isPanel = false,
                   .level = 3,
                   .utility = true,
                   .hasTitle = true,
                   .sharingType = std::nullopt,
                   .mouseTrackingMode = 3,
                   .hasShadow = true};
  p.win = WinParam{.windowOrder = -1, .transparent = std::nullopt, .windowFilter = 1};
  return p;
}

std::optional<int64_t> ConfAigcManager::windowId() const {
  if (!windowController_) return std::nullopt;
  return windowController_->windowId();
}

QCoro::Task<void> ConfAigcManager::show() {
  const auto keep = shared_from_this();
  const QRectF screen = co_await DesktopChannelManager::instance().getFrameOfScreen();
  // Tested after the wait, so two early calls can both get here without a window; creating_ then
  // lets only one of them create it.
  if (!windowController_) {
    // The window shows itself once made; this call does not wait for it.
    engine::detach(_initAigcWindow(screen));
    co_return;
  }
  // A copy, because a release message during the waits below resets windowController_.
  const WindowControllerImpl window = *windowController_;
  // Back to where it was made: a frame 40 below the screen's bottom would
  // leave the window off every screen, and the host takes a frame that is
  // not absolute in screen points too.
  if (!independent_) co_await window.setFrame(placement(screen));
  co_await window.show();
}

QCoro::Task<void> ConfAigcManager::_initAigcWindow(QRectF screen) {
  const auto keep = shared_from_this();
  // One window at most: a creation under way is not started again.
  if (windowController_ || creating_) co_return;
  // Set before the first wait, so that a second call sees it.
  creating_ = true;
  std::optional<WindowControllerImpl> made;
  try {
    made = co_await MultiWindowManager::createWindowWithParam(creationParam(screen));
  } catch (...) {
    // Without this a failed creation would block every later attempt. The error still travels on
    // to whoever runs the task.
    creating_ = false;
    throw;
  }
  creating_ = false;
  windowController_ = std::make_unique<WindowControllerImpl>(*made);
  const int64_t id = made->windowId();
  info("[Aigc Window] created " + std::to_string(id));
  // A weak pointer, so the registered handler does not keep the manager alive. The id is captured
  // to tell this window's calls from those of a later one.
  std::weak_ptr<ConfAigcManager> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      id, [weak, id](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->_onWindowMessage(id, std::move(method), std::move(args));
      });
}

// Every message is answered with an empty value, unknown methods included.
QCoro::Task<EncodableValue> ConfAigcManager::_onWindowMessage(int64_t windowId, std::string method,
                                                              EncodableValue args) {
  const auto keep = shared_from_this();
  // A released window's late calls change nothing.
  if (windowId != this->windowId()) co_return EncodableValue();
  if (method == "window_ready") {
    // The first content goes out only now, when the window says it can take it.
    syncDataToAIGCWindow();
  } else if (method == "window_release") {
    forgetWindow();
  } else if (method == "window_style_change") {
    const EncodableValue* flag = nullptr;
    if (const auto* map = args.getIf<EncodableMap>()) flag = map->find(EncodableValue("independent"));
    // A missing or non-boolean flag leaves independent_ as it was. While it is true, show() does
    // not move the window back to its dock.
    if (flag && flag->is<bool>()) {
      independent_ = flag->as<bool>();
    } else {
      MeetingLog::error(kTag, MeetingContext::aigc, "window_style_change without a true or false independent");
    }
  } else if (method == "window_close") {
    // The bar switched off closes the window in the screen-share style.
    if (auto toolBar = toolBar_.lock()) toolBar->switchAigc(false);
  }
  co_return EncodableValue();
}

// The id is needed for both the handler and the log, so the controller is reset last. A second
// call does nothing.
void ConfAigcManager::forgetWindow() {
  if (!windowController_) return;
  MultiWindowManager::setMethodHandler(windowController_->windowId(), nullptr);
  info("[Aigc Window] released " + std::to_string(windowController_->windowId()));
  windowController_.reset();
}

// Sends the whole list each time, not a difference. Null entries are skipped, and without the AIGC
// service the list goes out empty. Without a conference or a window nothing is sent.
void ConfAigcManager::syncDataToAIGCWindow() {
  const auto conference = ZelkMeetingBaseService::currentConf();
  if (!conference) return;
  Json list = Json::array();
  if (auto service = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>()) {
    for (const auto& item : service->aigcContentList)
      if (item) list.push_back(item->toJson());
  }
  if (!windowController_) return;
  const Json message{{"conf_begin_time", conference->beginTime}, {"list", std::move(list)}};
  engine::detach(MultiWindowManager::invokeSubWindowMethod(windowController_->windowId(),
                                                           "sync_message", toEncodable(message)));
}

QCoro::Task<void> ConfAigcManager::close() {
  const auto keep = shared_from_this();
  info("[Aigc Window] close " +
       (windowController_ ? std::to_string(windowController_->windowId()) : std::string("null")));
  // The log line above is written even when there is no window to close.
  if (!windowController_) co_return;
  // Forgotten only when the window reports its release.
  const WindowControllerImpl window = *windowController_;
  co_await window.close();
}
