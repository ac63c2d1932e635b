/*
 * Opens, moves and closes a single sub-window through a serial queue and pushes meeting state to
 * it as method calls. A show request stores the mode and queues openTask, which creates the window
 * or moves the existing one; a delayed snapshot then gives the page its first data. Afterwards the
 * conference-service callbacks and the login-state listener send changes. Calls from the window
 * return through onWindowMessage, and it is the window_release message, not closeTask, that drops
 * the controller and the listeners. Coroutines hold a strong reference to the manager, while
 * queued lambdas and callbacks hold a weak one.
 */
#include "app/meeting/windows/conf_network_env_check_manager.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/json_params.h"
#include "app/services/local_report.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/multi_window_param.h"
#include "app/shell/window_controller.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// The manager must be owned by a shared_ptr, because shared_from_this and weak_from_this are used
// throughout. A static local is built at first use, so start-up order does not matter.
std::shared_ptr<ConfNetworkEnvCheckManager>& held() {
  static std::shared_ptr<ConfNetworkEnvCheckManager> manager;
  return manager;
}

void info(const std::string& text) {
  MeetingLog::info(ConfNetworkEnvCheckManager::kTag, MeetingContext::ui, text);
}

// Null both without a conference service and without a running conference, so every caller has to
// test it.
std::shared_ptr<Conference> currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf : nullptr;
}

// The own network quality, when the current member has a known one.
std::optional<MemberNetworkStatus> ownQuality() {
  const auto conference = currentConference();
  return conference ? conference->networkStatus() : std::nullopt;
}

// False for a missing status as well as for unKnow; callers then send no net_quality at all.
bool known(const std::optional<MemberNetworkStatus>& status) {
  return status && *status != MemberNetworkStatus::unKnow;
}

// The window counts an unchanged state as logged in.
bool loggedIn(ZelkUserState state) {
  return state == ZelkUserState::loggedin || state == ZelkUserState::noChanged;
}

// The window knows only good and bad; every other known quality is bad.
Json qualityArgs(MemberNetworkStatus status) {
  return {{"netQuality", status == MemberNetworkStatus::good ? "good" : "bad"}};
}

}  // namespace

// The private constructor rules out make_shared, hence the plain new. After resetForTest the next
// call builds a fresh manager.
ConfNetworkEnvCheckManager& ConfNetworkEnvCheckManager::instance() {
  auto& manager = held();
  if (!manager) manager.reset(new ConfNetworkEnvCheckManager());
  return *manager;
}

// The listeners and the method handler go first, while the manager and its window id are still at
// hand. The window itself is not asked to close.
void ConfNetworkEnvCheckManager::resetForTest() {
  auto& manager = held();
  if (manager) {
    manager->stopListening();
    if (manager->netCheckWindowController_)
      MultiWindowManager::setMethodHandler(manager->netCheckWindowController_->windowId(), nullptr);
  }
  manager.reset();
}

// The hooks look up instance() at each call instead of capturing it, so they reach the new manager
// after a reset.
void ConfNetworkEnvCheckManager::installCommands() {
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.networkCheck = [](bool simpleMode) { instance().showNetCheckWindow(simpleMode); };
  hooks.closeNetworkCheck = [] { instance().closeNetCheckWindow(); };
}

// Defined here because the header only forward-declares WindowControllerImpl, and unique_ptr needs
// the complete type to delete it.
ConfNetworkEnvCheckManager::~ConfNetworkEnvCheckManager() = default;

std::optional<int64_t> ConfNetworkEnvCheckManager::windowId() const {
  if (!netCheckWindowController_) return std::nullopt;
  return netCheckWindowController_->windowId();
}

// Centres the window, then lifts it by 80 and, in full mode, moves it 150 to the left. On a 1920 x
// 1040 screen at the origin, full mode gives left 807 - 150 = 657 and top 365.5 - 80 = 285.5;
// simple mode gives 813 and 319.5. Adding the screen's own left and top keeps this right for
// screens that do not start at 0.
QRectF ConfNetworkEnvCheckManager::placement(const QRectF& screen, bool simpleMode) {
  const double w = simpleMode ? kSimpleWidth : kFullWidth;
  const double h = simpleMode ? kSimpleHeight : kFullHeight;
  const double left = screen.left() + (screen.width() - w) / 2 - (simpleMode ? 0 : 150);
  const double top = screen.top() + (screen.height() - h) / 2 - 80;
  return QRectF(left, top, w, h);
}

// Every value is a string, flags included. Without a conference the result is still complete: cid
// is the text "null", meeting_source "-1", anonymous "0" and mediaStatus empty.
Json ConfNetworkEnvCheckManager::confInfo() {
  const auto conference = currentConference();
  const MemberPtr self = conference ? conference->currentMember() : nullptr;
  Json data = Json::object();
  data["cid"] = conference ? std::to_string(conference->cid) : "null";
  data["meeting_source"] =
      conference && conference->meetingSource ? wireValue(*conference->meetingSource) : "-1";
  data["front"] = "1";
  data["anonymous"] = self && self->isAnonymous ? "1" : "0";
  data["mediaStatus"] = self ? self->mediaStatus.value_or("") : "";
  return data;
}

// The mode travels in the route's query, so the page knows it from creation, before any message
// arrives.
EncodableMap ConfNetworkEnvCheckManager::windowOptions(const QRectF& frame, bool simpleMode) {
  const auto conference = currentConference();
  const bool sharesScreen =
      conference && conference->shareData.shareType == ZelkMeetingShareType::screen;
  Json options = floatingPanelOptions(
      std::string(kRouteName) + "?isSimpleMode=" + (simpleMode ? "true" : "false"), frame,
      sharesScreen);
  // Assigning replaces the whole "win" entry, including one floatingPanelOptions may have set.
  options["win"] = {{"windowOrder", -1}};
  return std::get<EncodableMap>(toEncodable(options));
}

void ConfNetworkEnvCheckManager::showNetCheckWindow(bool simpleMode) {
  // The open reads the mode when it runs: a later request queued behind an
  // earlier one decides both.
  isSimpleMode_ = simpleMode;
  // A weak reference keeps a waiting request from prolonging the manager's life; if the manager is
  // gone, the request ends without effect.
  std::weak_ptr<ConfNetworkEnvCheckManager> weak = weak_from_this();
  taskQueue_.addTask<void>([weak]() -> QCoro::Task<void> {
    if (auto self = weak.lock()) co_await self->openTask();
  });
}

void ConfNetworkEnvCheckManager::closeNetCheckWindow() {
  std::weak_ptr<ConfNetworkEnvCheckManager> weak = weak_from_this();
  taskQueue_.addTask<void>([weak]() -> QCoro::Task<void> {
    if (auto self = weak.lock()) co_await self->closeTask();
  });
}

// Creating is left to the queue: as opens never overlap, a second one cannot find the controller
// still null and make another window. The strong reference held here keeps the manager alive
// across each co_await.
QCoro::Task<void> ConfNetworkEnvCheckManager::openTask() {
  const auto keep = shared_from_this();
  const QRectF screen = co_await DesktopChannelManager::instance().getVisibleFrameOfScreen();
  // Copied once, so that the frame and the route agree even if another request changes the mode
  // while the window is being created.
  const bool simpleMode = isSimpleMode_;
  const QRectF frame = placement(screen, simpleMode);
  if (!netCheckWindowController_) {
    const WindowControllerImpl made =
        co_await MultiWindowManager::createWindow(windowOptions(frame, simpleMode));
    netCheckWindowController_ = std::make_unique<WindowControllerImpl>(made);
    const int64_t id = made.windowId();
    info("network check window " + std::to_string(id) + " created");
    std::weak_ptr<ConfNetworkEnvCheckManager> weak = weak_from_this();
    // The handler carries the id of its own window, which lets onWindowMessage tell a late call of
    // an earlier window from one of the present window.
    MultiWindowManager::setMethodHandler(
        id, [weak, id](std::string method, EncodableValue) -> QCoro::Task<EncodableValue> {
          auto self = weak.lock();
          if (!self) co_return EncodableValue();
          co_return co_await self->onWindowMessage(id, std::move(method));
        });
    startListening();
  } else {
    const WindowControllerImpl window = *netCheckWindowController_;
    co_await window.setFrame(frame);
  }
  const WindowControllerImpl window = *netCheckWindowController_;
  // The data waits for the new page; it is not part of the open request.
  engine::detach(sendDataLater());
  ReportData report;
  report.repId = "20003.9.81";
  report.repParams = Json{{"source", isSimpleMode_ ? "1" : "2"}};
  report.repType = "click";
  LocalReport::uploadLocalReportWithNewFormat(report);
  co_await window.show();
}

// Only asks the window to close. Controller, handler and listeners stay until window_release
// arrives. The local copy of the controller remains usable if that message resets the member
// during the await.
QCoro::Task<void> ConfNetworkEnvCheckManager::closeTask() {
  const auto keep = shared_from_this();
  if (!netCheckWindowController_) co_return;
  const WindowControllerImpl window = *netCheckWindowController_;
  co_await window.close();
}

// Sends the current state after every open, for a reused window too. Quality is left out while
// unknown; the other three messages always go.
QCoro::Task<void> ConfNetworkEnvCheckManager::sendDataLater() {
  const auto keep = shared_from_this();
  co_await engine::delay(kDataDelayMs);
  // The window there is now takes it, one that replaced a closed one too.
  if (!netCheckWindowController_) co_return;
  send("conf_info", confInfo());
  if (const auto quality = ownQuality(); known(quality)) send("net_quality", qualityArgs(*quality));
  send("qecore_state", {{"qecoreState", loggedIn(VelacordStateChangeUtil::currentUserState())}});
  send("tekl_sdk_regist_state",
       {{"onRegistState", ZelkTeklSdkWrapper::instance().sdkRegisterState == 1}});
}

// Does not wait for the reply, and drops the message when there is no window, so listeners may
// call it without checking first.
void ConfNetworkEnvCheckManager::send(const std::string& method, Json args) {
  if (!netCheckWindowController_) return;
  engine::detach(MultiWindowManager::invokeSubWindowMethod(netCheckWindowController_->windowId(),
                                                           method, toEncodable(args)));
}

// Answers each call with an empty value; only the side effects count. After a release windowId()
// is nullopt, which equals no id, so calls arriving later are ignored too.
QCoro::Task<EncodableValue> ConfNetworkEnvCheckManager::onWindowMessage(int64_t windowId,
                                                                        std::string method) {
  const auto keep = shared_from_this();
  // Calls of a window already replaced change nothing.
  if (windowId != this->windowId()) co_return EncodableValue();
  // The close is queued, not run at once, so it waits for an open still in progress.
  if (method == "close_window") {
    closeNetCheckWindow();
  } else if (method == "window_release") {
    stopListening();
    MultiWindowManager::setMethodHandler(windowId, nullptr);
    netCheckWindowController_.reset();
    info("network check window " + std::to_string(windowId) + " released");
  }
  co_return EncodableValue();
}

// The flag keeps a repeated call from registering twice. The login listener is kept in a member
// because stopListening needs the same reference to remove it.
void ConfNetworkEnvCheckManager::startListening() {
  if (listening_) return;
  listening_ = true;
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(shared_from_this());
  std::weak_ptr<ConfNetworkEnvCheckManager> weak = weak_from_this();
  loginStateListener_ = makeListener<void(ZelkUserState)>([weak](ZelkUserState state) {
    auto self = weak.lock();
    if (!self) return;
    self->send("qecore_state", {{"qecoreState", loggedIn(state)}});
  });
  VelacordStateChangeUtil::velacordStateChangeListener().add(loginStateListener_);
}

void ConfNetworkEnvCheckManager::stopListening() {
  if (!listening_) return;
  listening_ = false;
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->unregisterListener(this);
  if (loginStateListener_)
    VelacordStateChangeUtil::velacordStateChangeListener().removeFirst(loginStateListener_);
  loginStateListener_.reset();
}

// Reads the own quality again instead of using netStatus, since the change may concern another
// member. If good was sent, another member's change sends nothing; a turn to unKnow is remembered
// but not sent, so a return to good is sent again. The remembered value outlives the window, and a
// new window relies on the delayed snapshot for its first quality.
void ConfNetworkEnvCheckManager::onConferenceMemberChanged(
    Conference&, const MemberPtr&, std::optional<DeviceState>, std::optional<std::string>,
    std::optional<bool>, std::optional<MemberNetworkStatus> netStatus) {
  if (!netStatus) return;
  const auto quality = ownQuality();
  if (quality == lastNetStatus_) return;
  lastNetStatus_ = quality;
  if (known(quality)) send("net_quality", qualityArgs(*quality));
}

// True only with a running conference whose audioMediaStatus is 0; no conference counts as false.
void ConfNetworkEnvCheckManager::onSdkAudioMediaStateChanged() {
  const auto conference = currentConference();
  send("media_server_state",
       {{"mediaServerState", conference && conference->audioMediaStatus == 0}});
}
