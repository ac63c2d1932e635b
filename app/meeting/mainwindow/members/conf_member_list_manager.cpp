/*
 * Creates, places, feeds and closes a small member-list window that runs in another engine. show()
 * starts a creation, or moves and refreshes the window already there; the first data travels in
 * the route, later data in "sync_message" calls. Messages from the window return through a handler
 * bound to its id and can ask for data or end the window. The coroutines share window_, open_ and
 * creating_ and may interleave at a co_await, so window_ is checked again or copied around such
 * points.
 */
#include "app/meeting/mainwindow/members/conf_member_list_manager.h"

#include <QUrl>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/window_controller.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

std::shared_ptr<ConfMemberListManager>& held() {
  static std::shared_ptr<ConfMemberListManager> manager;
  return manager;
}

void info(const std::string& text) {
  MeetingLog::info(ConfMemberListManager::kTag, MeetingContext::ui, text);
}

// A placeholder conference counts as none, so callers get null for it just as for a missing
// service or meeting.
std::shared_ptr<Conference> currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  auto conference = service ? service->currentConf : nullptr;
  return conference && !conference->isPlaceholderConf ? conference : nullptr;
}

MultiWindowParam windowParam(const Json& data, const QRectF& place) {
  MultiWindowParam param;
  // The data travels in the route's query: encoded, so "&", "#" or "%" in a
  // meeting name reach the window intact.
  const QByteArray text = QByteArray::fromStdString(bounded_json::dump(data));
  // "{" becomes %7B and a quote %22, so the receiver has to decode the value before parsing it as
  // JSON.
  param.routeName = std::string(ConfMemberListManager::kRouteName) +
                    "?data=" + QUrl::toPercentEncoding(QString::fromUtf8(text)).toStdString();
  param.title = "";
  param.borderless = false;
  param.releaseWhenClose = false;
  param.hideWhenDeactive = true;
  param.showCloseBtn = false;
  param.size = SizeParam{ConfMemberListManager::kWidth, ConfMemberListManager::kHeight};
  param.position = PositionParam{place.left(), place.top()};
  MacParam mac;
  mac.isPanel = false;
  mac.level = 0;
  mac.utility = true;
  mac.hasTitle = true;
  mac.mouseTrackingMode = 3;
  mac.hasShadow = true;
  param.mac = mac;
  return param;
}

}  // namespace

ConfMemberListManager& ConfMemberListManager::instance() {
  auto& manager = held();
  if (!manager) {
    // The private constructor rules out make_shared, yet a shared_ptr must own the object:
    // shared_from_this() and the listener registration depend on it. Registration is tried only in
    // this creating call.
    manager.reset(new ConfMemberListManager());
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->registerListener(manager);
  }
  return *manager;
}

// A coroutine that holds `keep` lets the old manager live until it ends; the next instance()
// builds a new one.
void ConfMemberListManager::resetForTest() {
  auto& manager = held();
  if (manager && manager->window_)
    MultiWindowManager::setMethodHandler(manager->window_->windowId(), nullptr);
  manager.reset();
}

ConfMemberListManager::~ConfMemberListManager() = default;

std::optional<int64_t> ConfMemberListManager::windowId() const {
  if (!window_) return std::nullopt;
  return window_->windowId();
}

// Null members are skipped and an unset name becomes "", so both keys are present even for an
// empty conference.
Json ConfMemberListManager::dataOf(const Conference& conference) {
  Json members = Json::array();
  for (const auto& member : conference.joinedMembers)
    if (member) members.push_back(member->toJson());
  Json data = Json::object();
  data["name"] = conference.confName.value_or("");
  data["members"] = std::move(members);
  return data;
}

QRectF ConfMemberListManager::placement(const QRectF& screen) {
  // On a 1920 x 1080 screen at (0, 0): left = (1920 - 352) / 2 = 784, top = (1080 - 194) / 2 - 100
  // = 343. Adding the screen's own origin keeps the window on a second screen.
  return QRectF(screen.left() + (screen.width() - kWidth) / 2,
                screen.top() + (screen.height() - kHeight) / 2 - 100, kWidth, kHeight);
}

// `conference` matters only when a window is to be created; an existing window is refreshed from
// the service's current conference instead.
QCoro::Task<void> ConfMemberListManager::show(std::shared_ptr<Conference> conference) {
  const auto keep = shared_from_this();
  const QRectF screen = co_await DesktopChannelManager::instance().getFrameOfScreen();
  if (!window_) {
    engine::detach(_initIMWindow(std::move(conference)));
  } else {
    // Works on a copy, since forgetWindow() may destroy window_ while the call is awaited.
    const WindowControllerImpl window = *window_;
    co_await window.setFrame(placement(screen), true);
    co_await _syncMsgListToIMWindow();
  }
  // Still null while a creation waits for the plugin. In that case open_, set below, makes
  // _initIMWindow show the window when it arrives.
  if (window_) {
    const WindowControllerImpl window = *window_;
    engine::detach(window.show());
  }
  open_ = true;
}

QCoro::Task<void> ConfMemberListManager::_initIMWindow(std::shared_ptr<Conference> conference) {
  const auto keep = shared_from_this();
  if (window_ || creating_) co_return;
  // Set before the first co_await, so a second call returns at the guard above instead of starting
  // another creation.
  creating_ = true;
  std::optional<WindowControllerImpl> made;
  try {
    const QRectF screen = co_await DesktopChannelManager::instance().getFrameOfScreen();
    const Json data =
        conference ? dataOf(*conference) : Json{{"name", ""}, {"members", Json::array()}};
    if (!window_) {
      auto create = MultiWindowManager::createWindowWithParam(windowParam(data, placement(screen)));
      made = co_await std::move(create);
    }
  } catch (...) {
    // Without this reset a failed creation would block later ones; the error still goes on to the
    // caller.
    creating_ = false;
    throw;
  }
  creating_ = false;
  if (!made) co_return;
  window_ = std::make_unique<WindowControllerImpl>(*made);
  const int64_t id = made->windowId();
  info("member list window " + std::to_string(id) + " created");
  // The handler holds the manager weakly, so a registered handler doesn't keep it alive; after its
  // end, calls get an empty value.
  std::weak_ptr<ConfMemberListManager> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      id, [weak, id](std::string method, EncodableValue) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->_onChildWndMessage(id, std::move(method));
      });
  // The plugin makes new windows hidden: one still wanted is shown now.
  if (open_) co_await made->show();
}

// Without a current conference nothing is sent and the window keeps what it shows. No member is
// touched after the co_await, so no `keep` is needed here.
QCoro::Task<void> ConfMemberListManager::_syncMsgListToIMWindow() {
  const auto conference = currentConference();
  if (!window_ || !conference) co_return;
  const int64_t id = window_->windowId();
  co_await MultiWindowManager::invokeSubWindowMethod(id, "sync_message",
                                                     toEncodable(dataOf(*conference)));
}

QCoro::Task<EncodableValue> ConfMemberListManager::_onChildWndMessage(int64_t windowId,
                                                                      std::string method) {
  const auto keep = shared_from_this();
  // Calls of a window already replaced change nothing.
  if (!window_ || window_->windowId() != windowId) co_return EncodableValue();
  if (method == "pull_load") {
    co_await _syncMsgListToIMWindow();
  } else if (method == "window_close") {
    const WindowControllerImpl window = *window_;
    // Forgetting comes before the awaited close: a message arriving meanwhile fails the id check
    // above, and a new show() creates a fresh window.
    forgetWindow();
    co_await window.close();
  } else if (method == "window_release") {
    forgetWindow();
  }
  co_return EncodableValue();
}

void ConfMemberListManager::forgetWindow() {
  // The handler is looked up by the window's id, so it has to go before window_ is reset.
  if (window_) MultiWindowManager::setMethodHandler(window_->windowId(), nullptr);
  window_.reset();
  open_ = false;
}

void ConfMemberListManager::onJoinedMemberChanged() {
  if (open_) engine::detach(_syncMsgListToIMWindow());
}

void ConfMemberListManager::onLeaveConfRoom(int64_t cid) {
  auto conference = currentConference();
  if (!conference || conference->cid != cid || !conference->currentMember()) return;
  // The conference was found through the service, so the service exists at this point.
  ZelkMeetingModuleCenter::shared().conferenceService().updateOfflineMember(
      conference->currentMember()->uid);
}
