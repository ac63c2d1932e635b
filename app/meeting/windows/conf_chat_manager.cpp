/*
 * Owns the chat window from the main engine's side: creates it on the first show, reuses it later
 * and carries messages between it and the IM service. Fetched, pulled and received messages arrive
 * as callbacks and leave as sync_message calls; the window's own requests come in through
 * _onChildWndMessage. What a click does depends on window_, independentMode_, windowShown_ and the
 * focus-loss time, which the window's reports also change. Messages flow once the window exists,
 * starting with the fetch that answers its window_ready.
 */
#include "app/meeting/windows/conf_chat_manager.h"

#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/window_controller.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// Returns the slot by reference, so instance() can fill and resetForTest() can empty the same
// pointer.
std::shared_ptr<ConfChatManager>& held() {
  static std::shared_ptr<ConfChatManager> manager;
  return manager;
}

void info(const std::string& text) {
  MeetingLog::info(ConfChatManager::kTag, MeetingContext::confIM, text);
}

// A placeholder conference counts as none, so nothing is synced for it and its cid is not
// recorded.
std::shared_ptr<Conference> currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  auto conference = service ? service->currentConf : nullptr;
  return conference && !conference->isPlaceholderConf ? conference : nullptr;
}

std::shared_ptr<ZelkMeetingIMService> imService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingIMService>();
}

EncodableMap frameMap(const QRectF& r) {
  return {{"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}};
}

// The mode goes out twice: in the route's query for the page, and in the native options for the
// window. releaseWhenClose is false because show() expects a closed window to be there for reuse.
EncodableMap windowOptions(bool independent, const QRectF& frame) {
  const std::string route =
      std::string(ConfChatManager::kRouteName) + "?independent=" + (independent ? "true" : "false");
  EncodableMap options{
      {"routeName", route},
      {"title", S().conf_chat()},
      {"borderless", false},
      {"releaseWhenClose", false},
      {"hideWhenDeactive", !independent},
      {"size",
       EncodableMap{{"width", ConfChatManager::kWidth}, {"height", ConfChatManager::kHeight}}},
  };
  if (independent) {
    options["mac"] = EncodableMap{{"isPanel", false},
                                  {"utility", true},
                                  {"hasTitle", true},
                                  {"level", int64_t{24}},
                                  {"hasShadow", true}};
    options["win"] =
        EncodableMap{{"windowOrder", int64_t{-1}}, {"setfocus", int64_t{1}}, {"toolWin", false}};
    // Kept hidden until forceWindwoToCenterInScreen has the window style, place and show itself.
    options["hide"] = true;
    options["resizable"] = true;
    options["movable"] = true;
    options["absolute"] = false;
  } else {
    options["mac"] = EncodableMap{{"isPanel", false},
                                  {"level", int64_t{0}},
                                  {"utility", true},
                                  {"hasTitle", true},
                                  {"mouseTrackingMode", int64_t{3}},
                                  {"hasShadow", true}};
    options["win"] = EncodableMap{
        {"windowOrder", int64_t{-2}}, {"transparent", int64_t{1}}, {"setfocus", int64_t{1}}};
  }
  options["position"] = EncodableMap{{"left", frame.left()}, {"top", frame.top()}};
  return options;
}

// Horizontally centred on the anchor, its bottom edge on the anchor's top.
QRectF popupFrame(const QRectF& view, const QRectF& referRect) {
  // referRect is relative to the view. With the view at (100, 50) and an anchor at (500, 700) that
  // is 40 wide, the popup is centred on x = 620 and its bottom edge lies at y = 750.
  return QRectF(
      view.left() + referRect.left() + referRect.width() / 2 - ConfChatManager::kWidth / 2,
      view.top() + referRect.top() - ConfChatManager::kHeight, ConfChatManager::kWidth,
      ConfChatManager::kHeight);
}

QRectF centredFrame(const QRectF& view, const QRectF& screen, const QRectF& referRect,
                    bool isSharingScreen) {
  const double w = ConfChatManager::kWidth, h = ConfChatManager::kHeight;
  const double margin = ConfChatManager::kScreenMargin;
  // While sharing, referRect is used as it stands: the view's origin is not added and the result
  // is not held to a screen. An area starting at 0 and 1000 wide gives a left edge of (1000 - w) /
  // 2.
  if (isSharingScreen)
    return QRectF(referRect.left() + (referRect.width() - w) / 2,
                  referRect.top() + (referRect.height() - h) / 2, w, h);
  // Held on the view's screen, which need not start at the origin.
  const double x = std::min(std::max(view.left() + (view.width() - w) / 2, screen.left() + margin),
                            screen.left() + screen.width() - w - margin);
  // On a screen whose left edge is 1920, x is at least 1920 + margin. The upper bound is applied
  // last, so it wins on a screen too small for the window and both margins.
  const double y = std::min(std::max(view.top() + (view.height() - h) / 2, screen.top() + margin),
                            screen.top() + screen.height() - h - margin);
  return QRectF(x, y, w, h);
}

}  // namespace

// The slot is filled before registration because the service is handed the owning pointer.
// Registration is tried only on creation, so the IM service should be available by the first call.
ConfChatManager& ConfChatManager::instance() {
  auto& manager = held();
  if (!manager) {
    manager.reset(new ConfChatManager());
    if (auto im = imService()) im->registerListener(manager);
  }
  return *manager;
}

// The handler goes first, while window_ can still give its id.
void ConfChatManager::resetForTest() {
  auto& manager = held();
  if (manager && manager->window_)
    MultiWindowManager::setMethodHandler(manager->window_->windowId(), nullptr);
  manager.reset();
}

ConfChatManager::~ConfChatManager() = default;

std::optional<int64_t> ConfChatManager::windowId() const {
  if (!window_) return std::nullopt;
  return window_->windowId();
}

void ConfChatManager::selectChatButton(bool selected) {
  if (auto& main = ConfEngineStateUtil::instance().voipMain)
    main->updateButtonSelectStatus(ConfButton::chat, selected);
}

// Creates the window, shows the existing one again or swallows the click. referRect is the anchor
// of the popup, or the area to centre on while the screen is shared.
QCoro::Task<void> ConfChatManager::show(QRectF referRect, bool forceIndependent,
                                        bool isSharingScreen) {
  const auto keep = shared_from_this();
  ZelkMeetingIMReport::reportMeetingChatClick();
  if (!independentMode_ && (!window_ || !windowShown_)) {
    // Clicking the chat button while the popup is open takes its focus, and window_close records
    // the time. That click then arrives within kToggleMs with canShowOnClick_ still false from the
    // last show, so it closes the popup instead of reopening it. A click after kToggleMs opens it.
    if (engine::now() - lastLossFocusTime_ > kToggleMs) canShowOnClick_ = true;
    if (!canShowOnClick_) {
      // The click that hid the popup by taking its focus closes it, once.
      canShowOnClick_ = true;
      if (window_) {
        // A copy, because window_release may reset window_ during the wait.
        const WindowControllerImpl window = *window_;
        co_await window.close();
      }
      co_return;
    }
  }
  auto& desktop = DesktopChannelManager::instance();
  const QRectF view = co_await desktop.getViewFrameOnScreen();
  const QRectF screen = co_await desktop.getFrameOfScreen();
  // A view smaller than the chat window in either direction cannot hold the popup, so the window
  // is made separate even when not asked for.
  const bool separate = forceIndependent || view.width() < kWidth || view.height() < kHeight;
  const QRectF centred = centredFrame(view, screen, referRect, isSharingScreen);
  const bool reused = window_ != nullptr;
  if (!reused) {
    // Must be set before _initIMWindow, which reads it for the window options and again to decide
    // on centring.
    independentMode_ = separate;
    QRectF frame = centred;
    if (!separate) {
      canShowOnClick_ = false;
      frame = popupFrame(view, referRect);
    }
    // Not awaited, so the lines below may run while window_ is still empty.
    engine::detach(_initIMWindow(frame, isSharingScreen));
  } else {
    const WindowControllerImpl window = *window_;
    // A window already separate is shown where it is, so a place the user moved it to is kept.
    if (independentMode_) {
      engine::detach(window.show());
      selectChatButton(false);
    } else if (separate) {
      // Turns an existing popup into a separate window: it is moved first, then told to restyle
      // and centre itself. independentMode_ is not set here but follows from the window's
      // window_style_change.
      if (isSharingScreen) {
        co_await window.setFrame(centred, true);
      } else {
        co_await window.setFrame(QRectF(screen.left(), screen.top(), kWidth, kHeight), true);
      }
      co_await forceWindwoToCenterInScreen(centred, isSharingScreen);
    } else {
      selectChatButton(true);
      co_await window.setFrame(popupFrame(view, referRect), false);
      engine::detach(window.show());
      canShowOnClick_ = false;
    }
  }
  const auto conference = currentConference();
  const int64_t cid = conference ? conference->cid : 0;
  // A reused window still holds another meeting's messages.
  if (reused && lastConfCid_ != 0 && lastConfCid_ != cid) {
    // Going from cid 7 to 9 fetches again, and so does going from 7 to no conference, which counts
    // as 0. A new window skips this because its window_ready brings the first fetch.
    if (auto im = imService()) {
      engine::detach(im->fetchMsg());
      im->reportReadAck();
    }
  }
  lastConfCid_ = cid;
  windowShown_ = true;
  if (!independentMode_) selectChatButton(true);
}

// "center" set to true makes the window take its centring path instead of moving itself up from
// where it is. Without a window this does nothing.
QCoro::Task<void> ConfChatManager::forceWindwoToCenterInScreen(QRectF rect, bool isAbsoulte) {
  if (!window_) co_return;
  const int64_t id = window_->windowId();
  EncodableMap args{{"center", true},
                    {"isNeedForceCenter", true},
                    {"absolute", isAbsoulte},
                    {"hostScreenFrame", frameMap(rect)}};
  co_await MultiWindowManager::invokeSubWindowMethod(id, "window_independt", std::move(args));
}

QCoro::Task<void> ConfChatManager::_initIMWindow(QRectF frame, bool isSharingScreen) {
  const auto keep = shared_from_this();
  // One creation at a time: a second show while the plugin answers makes no
  // second window.
  if (window_ || creating_) co_return;
  creating_ = true;
  std::optional<WindowControllerImpl> made;
  try {
    made = co_await MultiWindowManager::createWindow(windowOptions(independentMode_, frame));
  } catch (...) {
    // Cleared on failure as well, otherwise no later show() could create a window.
    creating_ = false;
    throw;
  }
  creating_ = false;
  window_ = std::make_unique<WindowControllerImpl>(*made);
  const int64_t id = made->windowId();
  info("chat window " + std::to_string(id) + " created");
  // Weak, so the registered handler does not keep the manager alive. The id is captured to tell
  // this window's calls from those of a later one.
  std::weak_ptr<ConfChatManager> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      id, [weak, id](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->_onChildWndMessage(id, std::move(method), std::move(args));
      });
  // A separate window is made hidden and shows itself once told its style.
  if (independentMode_ && id > 0) co_await forceWindwoToCenterInScreen(frame, isSharingScreen);
}

// Serves the window's requests and takes in its state reports. Without an IM service the message
// calls do nothing, while the style, close and release reports still take effect.
QCoro::Task<EncodableValue> ConfChatManager::_onChildWndMessage(int64_t windowId,
                                                                std::string method,
                                                                EncodableValue args) {
  const auto keep = shared_from_this();
  // Calls of a window already replaced change nothing.
  if (!window_ || window_->windowId() != windowId) co_return EncodableValue();
  auto im = imService();
  const Json params = fromEncodable(args);
  if (method == "window_ready") {
    if (im) {
      // Awaited so that the read report follows the fetch.
      co_await im->fetchMsg();
      im->reportReadAck();
    }
  } else if (method == "send_message") {
    // The window's text; a message without one fails.
    const auto text = optText(params, "msg");
    if (!text) throw HostMessageFormatError("send_message without its text");
    ZelkMeetingIMReport::reportMsgSend(false);
    if (im) co_await im->sendMsg(*text);
  } else if (method == "pull_load_msg") {
    if (im) co_await im->pullToLoadMsg();
  } else if (method == "report_read_ack") {
    if (im) im->reportReadAck();
  } else if (method == "window_style_change") {
    const auto value = optBool(params, "independent");
    if (!value) throw HostMessageFormatError("window_style_change without its flag");
    // From here on show() skips the click toggle for a separate window; a false value brings it
    // back.
    independentMode_ = *value;
    if (independentMode_) selectChatButton(false);
  } else if (method == "window_close") {
    // The time feeds the toggle check in show(). window_ is kept, so the next show() reuses the
    // window.
    lastLossFocusTime_ = engine::now();
    windowShown_ = false;
    selectChatButton(false);
  } else if (method == "window_release") {
    forgetWindow();
  }
  co_return EncodableValue();
}

// The handler is removed before the reset, which would lose the id. independentMode_ may stay as
// it was, because show() sets it anew when it creates a window.
void ConfChatManager::forgetWindow() {
  if (window_) MultiWindowManager::setMethodHandler(window_->windowId(), nullptr);
  window_.reset();
  windowShown_ = false;
}

// The id is read before the wait, so the call does not depend on window_ staying set.
QCoro::Task<void> ConfChatManager::_syncToIMWindow(EncodableValue data) {
  if (!window_ || !currentConference()) co_return;
  const int64_t id = window_->windowId();
  co_await MultiWindowManager::invokeSubWindowMethod(id, "sync_message", std::move(data));
}

namespace {

// Null entries are left out; the window fails a whole sync over one entry that is not a map.
Json messageList(const Conference& conference) {
  Json list = Json::array();
  for (const auto& message : conference.messageList)
    if (message) list.push_back(message->toJson());
  return list;
}

}  // namespace

// On "fetch" the window replaces its list, jumps to the end unless the user has scrolled up, and
// sends report_read_ack back.
void ConfChatManager::onFetchMsgFinish() {
  const auto conference = currentConference();
  if (!conference || !window_) return;
  engine::detach(
      _syncToIMWindow(toEncodable(Json{{"type", "fetch"}, {"list", messageList(*conference)}})));
}

// Sends the whole list, not just the older messages, since the window replaces what it has. "pull"
// causes no jump, so the reader's place is not lost to one.
void ConfChatManager::onPullMoreMsgFinish() {
  const auto conference = currentConference();
  if (!conference || !window_) return;
  engine::detach(
      _syncToIMWindow(toEncodable(Json{{"type", "pull"}, {"list", messageList(*conference)}})));
}

// Sends the one message for the window to append. With no window it is dropped here, not queued; a
// window created later starts from a fetch.
void ConfChatManager::onConferenceMessageReceive(
    const std::shared_ptr<ConferenceMessage>& message) {
  if (!message || !currentConference() || !window_) return;
  // Each inner pair begins with a string, so nlohmann builds an object here and not an array.
  engine::detach(_syncToIMWindow(toEncodable(Json{{"type", "recv"}, {"msg", message->toJson()}})));
}
