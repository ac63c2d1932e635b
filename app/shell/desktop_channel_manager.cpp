/*
 * Carries messages between the desktop host and the app, both ways. Host events enter at
 * onDeskEventReceiver once init() has hooked it up; the name picks a branch, a registered native
 * listener or the general front handler, and what is returned is the answer. Requests to the host
 * go through sendMessage, either awaited by the caller or sent by fireAndForget, which drops the
 * host's failures. The float page calls also share a small state, the last page shown with its
 * tag, the last one closed and when, which turns a second click on a button into closing the page.
 */
#include "app/shell/desktop_channel_manager.h"

#include <cmath>
#include <stdexcept>

#include <QtGlobal>

#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/llm_request.h"
#include "app/services/log_util.h"
#include "app/services/reachability.h"
#include "app/shell/app_runtime.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/network_change_util.h"
#include "app/shell/velacord_state_change_util.h"
#include "app/shell/window_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// Float pages of the AI minutes open and close on their own, so they take no
// part in the second-click toggle.
bool isAigcPage(const std::string& page) {
  return page == "conf_aigc_detail" || page == "conf_aigc_more";
}

// An answer that must be a map may come as the map or as its JSON text.
Json mapAnswer(const EncodableValue& answer, const char* event) {
  Json out;
  if (const auto* text = answer.getIf<std::string>()) {
    out = bounded_json::parseOrThrow<Json>(*text);
  } else {
    out = fromEncodable(answer);
  }
  if (!out.is_object()) throw HostAnswerFormatError(std::string(event) + " answered no map");
  return out;
}

std::string requiredText(const Json& p, const char* key) {
  auto value = optText(p, key);
  if (!value) throw HostMessageFormatError(std::string("\"") + key + "\" missing");
  return *value;
}

// Strict about the type: 1 or the text "true" is refused like a missing key, so a wrong message
// fails here and does not pass as false.
bool requiredBool(const Json& p, const char* key) {
  auto it = p.find(key);
  if (it == p.end() || !it->is_boolean()) {
    throw HostMessageFormatError(std::string("\"") + key + "\" is not a truth value");
  }
  return it->get<bool>();
}

double requiredNumber(const Json& p, const char* key) {
  auto it = p.find(key);
  if (it == p.end() || !it->is_number())
    throw HostMessageFormatError(std::string("\"") + key + "\" is not a number");
  return it->get<double>();
}

// Null while no navigator key is set; callers then skip the navigation and still answer the host.
nav::Navigator* pageNavigator() {
  const auto& key = AppRuntime::instance().navigatorKey;
  return key ? nav::Navigator::of(*key) : nullptr;
}

struct PageRequest {
  std::string page;
  Json param;
};

PageRequest pageRequestOf(const std::optional<std::string>& params) {
  const Json p = parseObjectParams(params);
  auto page = p.find("page");
  if (page == p.end() || !page->is_string()) throw HostMessageFormatError("\"page\" is not a text");
  auto param = p.find("param");
  if (param == p.end() || !param->is_object()) {
    throw HostMessageFormatError("\"param\" is not a map");
  }
  return {page->get<std::string>(), *param};
}

// Every engine installs each module's receiver and handler as it starts: a message that finds
// none is the start's fault, and goes to the engine's report.
template <typename Receiver>
void toReceiver(const Receiver& receiver, const NA2FrontMessage& message) {
  if (!receiver) throw std::logic_error("no receiver for " + message.event.value_or(""));
  receiver->onReceiveMsg(message);
}

template <typename Handler, typename... Args>
void toHandler(const Handler& handler, const std::string& event, Args&&... args) {
  if (!handler) throw std::logic_error("no handler for " + event);
  handler(std::forward<Args>(args)...);
}

QCoro::Task<> ignoreAnswer(QCoro::Task<EncodableValue> request) {
  // Requests that do not wait lose the host's failures, as they lose its
  // answers; any other failure is the engine's uncaught error.
  try {
    co_await std::move(request);
  } catch (const HostChannelError&) {
  }
}

}  // namespace

// The values are stored as floating numbers even when they are whole, the form rectFromMap() asks
// for.
Json rectToMap(const QRectF& rect) {
  return Json{{"left", rect.left()},
              {"top", rect.top()},
              {"width", rect.right() - rect.left()},
              {"height", rect.bottom() - rect.top()}};
}

// Builds the rectangle from two corners: left 10, top 20, width 300 and height 200 give the
// corners (10, 20) and (310, 220). One missing or whole-numbered value refuses the whole map, so
// 300 fails where 300.0 passes.
QRectF rectFromMap(const Json& map) {
  double v[4];
  const char* keys[] = {"left", "top", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    auto it = map.find(keys[i]);
    // Real numbers only: a whole number (a JSON number without a fraction) is no rectangle value.
    if (it == map.end() || !it->is_number_float()) {
      throw HostAnswerFormatError(std::string("rectangle without a real number \"") + keys[i] +
                                  "\"");
    }
    v[i] = it->get<double>();
  }
  return QRectF(QPointF(v[0], v[1]), QPointF(v[0] + v[2], v[1] + v[3]));
}

DesktopChannelManager& DesktopChannelManager::instance() {
  // Created on first use and never deleted, so the this pointer held by the receiver of init()
  // stays valid until the process ends.
  static DesktopChannelManager* manager = new DesktopChannelManager();
  return *manager;
}

void DesktopChannelManager::init() {
  AppRuntime::api2FrontImpl().deskEventReceiver = [this](const NA2FrontMessage& message) {
    return onDeskEventReceiver(message);
  };
}

Json DesktopChannelManager::buildInfo() {
  Json info = Json::object();
  info["version"] = "25.05.28.1dca76f";
  info["buildTime"] = "2025-05-28 18:22:08";
  info["sdkVersion"] = qVersion();
  info["desktopBranch"] = "release/25_05_sp2";
  info["desktopCommitId"] = "1dca76f";
  info["moduleBranch"] = "release/25_05_sp2";
  info["moduleCommitId"] = "1e8b854";
  info["hardwareBranch"] = "develop";
  info["hardwareCommitId"] = "e155671";
  return info;
}

// The first matching name wins, and an empty value is the answer where a branch has nothing to
// say. A parameter that a branch requires and does not find leaves here as an exception to whoever
// delivered the message.
EncodableValue DesktopChannelManager::onDeskEventReceiver(const NA2FrontMessage& message) {
  if (!message.event) return {};
  const std::string& name = *message.event;
  const auto& params = message.params;
  Api2FrontImpl& front = AppRuntime::api2FrontImpl();

  if (name == "open_front_page") {
    const PageRequest request = pageRequestOf(params);
    if (auto* navigator = pageNavigator()) navigator->pushNamed(request.page, request.param);
    return {};
  }
  if (name == "get_build_info") return toEncodable(buildInfo());
  if (name == "replace_front_page") {
    const PageRequest request = pageRequestOf(params);
    if (auto* navigator = pageNavigator()) {
      navigator->pushNamedAndRemoveUntil(request.page, request.param);
    }
    return {};
  }
  if (name == "network_change_notify") {
    const Json p = parseParams(params);
    if (p.is_object()) {
      // Params that are no map, or a map without the status, are passed over without an error; the
      // same goes for the branch below.
      if (auto status = optInt(p, "net_status")) NetworkChangeUtil::broadCastNetWorkChange(*status);
    }
    return {};
  }
  if (name == "velacord_state_change_notify") {
    const Json p = parseParams(params);
    if (p.is_object()) {
      if (auto status = optInt(p, "velacord_status")) {
        shell::VelacordStateChangeUtil::broadCastVelacordStateChange(*status);
      }
    }
    return {};
  }
  if (name == "smart_device_event") {
    parseParams(params);
    toReceiver(front.smartDeviceReceiver, message);
    return {};
  }
  if (name == "dc_content_changed" || name == "drop_down_visible_change" ||
      name == "dc_outside_click" || name == "dc_browser_event" || name == "dc_card_max_width") {
    toReceiver(front.dynamicCardReceiver, message);
    return {};
  }
  if (name == "close_window_action") return DesktopEventBroadcast::fireWindowCloseEvent();
  if (name == "meeting_feedback_submit") {
    if (parseParams(params).is_null()) throw HostMessageFormatError("feedback without parameters");
    return {};
  }
  if (name == "member_update_event" || name == "conference_update_event" ||
      name == "add_member_reply") {
    // The service is optional: without it the message is dropped, where toReceiver() would throw.
    if (front.conferenceService) front.conferenceService->onReceiveMsg(message);
    return {};
  }
  if (name == "getAllAIGCList") {
    return allAigcDataProvider ? allAigcDataProvider() : EncodableValue();
  }
  if (name == "wireless_event")
    return DesktopEventBroadcast::fireWirelessEvent(parseParams(params));
  if (name == "global_float_page_close") {
    onGlobalFloatPageClose(requiredText(parseObjectParams(params), "page"));
    return {};
  }
  if (name == "input_audio_device_change_event") {
    DeviceChangeEventUtil::inputAudioDeviceChangeEvent(
        requiredText(parseObjectParams(params), "deviceName"));
    return {};
  }
  if (name == "output_audio_device_change_event") {
    DeviceChangeEventUtil::outputAudioDeviceChangeEvent(
        requiredText(parseObjectParams(params), "deviceName"));
    return {};
  }
  if (name == "output_audio_volume_event") {
    const Json p = parseObjectParams(params);
    const bool isMute = requiredBool(p, "isMute");
    const double volume = requiredNumber(p, "volume");
    // A muted speaker is reported with volume 0 whatever the host sent: isMute true with volume 60
    // arrives as 0. The volume is still required in that case, as both were read first.
    DeviceChangeEventUtil::speakerVolumeEvent(isMute, isMute ? 0.0 : volume);
    return {};
  }
  if (name == "recv_wave_cast_info") {
    toHandler(waveCastInfoHandler, name, requiredText(parseObjectParams(params), "cast_code"));
    return {};
  }
  if (name == "window_manager_event") {
    WindowManager::onWindowManagerEvent(params.value_or(""));
    return {};
  }
  if (name == "microphone_mute_event") {
    DeviceChangeEventUtil::microphoneMuteEvent(requiredBool(parseObjectParams(params), "isMute"));
    return {};
  }
  // This branch returns the front handler's answer to the host; the last lines of the method call
  // the same handler and drop it.
  if (name == "download_image") return front.toFrontMessageProc(message);
  if (name == "request_llm") {
    // Nobody waits for it: a failure is the engine's uncaught error.
    engine::detach(LLM_request::instance().naRequest(parseObjectParams(params)));
    return {};
  }
  if (name == "update_work_status" || name == "work_status_page_switch") {
    toReceiver(front.workStatusSyncReceiver, message);
    return {};
  }
  if (name == "network_changed") {
    const Json p = parseObjectParams(params);
    ZelkNetworkConnection::instance().updateNetworkStatus(intOr(p, "networkStatus", 2),
                                                          intOr(p, "netType", -1));
    return {};
  }
  if (name == "message_filter_change") {
    front.handleMessageFilterEvent(params);
    return {};
  }

  // Asked after the names above, so a listener registered for one of those is not reached from
  // here.
  if (DesktopEventBroadcast::isNativeEventExist(name)) {
    return DesktopEventBroadcast::fireNativeEvent(name, params);
  }
  front.toFrontMessageProc(message);
  return {};
}

void DesktopChannelManager::onGlobalFloatPageClose(const std::string& page) {
  engine::detach(closeGlobalFloatPage());
  // Nothing is open any more; the tag stays for the re-open rule.
  lastShownFloatPage = "blank";
  lastClosedFloatPage = page;
  // Together with the page name this starts the 300 ms in which showGlobalFloatPage() takes a
  // request for the same page as the second click. The AI minutes pages leave the time alone,
  // since they have no such toggle.
  if (!isAigcPage(page)) lastLossFocusTime = engine::now();
  ConfEngineStateUtil::instance().voipMain->resetButtonSelectedStatus();
}

// The strings come by value because the coroutine may go on after the caller's own ones are gone;
// a reference could dangle across the wait.
QCoro::Task<EncodableValue> DesktopChannelManager::sendMessage(std::string event,
                                                               std::optional<std::string> params) {
  co_return co_await sendHostEvent(std::move(event), std::move(params));
}

QCoro::Task<EncodableValue> DesktopChannelManager::sendMessage(std::string event, Json params) {
  std::optional<std::string> text = toJsonText(params);
  co_return co_await sendMessage(std::move(event), std::move(text));
}

void DesktopChannelManager::fireAndForget(const std::string& event,
                                          std::optional<std::string> params) {
  engine::detach(ignoreAnswer(sendMessage(event, std::move(params))));
}

// Fails with HostAnswerFormatError when the answer is no map or one of its four values is not a
// real number; the three frame getters below behave the same way.
QCoro::Task<QRectF> DesktopChannelManager::getViewFrameOnScreen() {
  co_return rectFromMap(
      mapAnswer(co_await sendMessage("get_view_frame_on_screen"), "get_view_frame_on_screen"));
}

QCoro::Task<QRectF> DesktopChannelManager::getWindowFrameOnScreen() {
  co_return rectFromMap(
      mapAnswer(co_await sendMessage("get_window_frame_on_screen"), "get_window_frame_on_screen"));
}

QCoro::Task<QRectF> DesktopChannelManager::getFrameOfScreen() {
  co_return rectFromMap(
      mapAnswer(co_await sendMessage("get_frame_of_screen"), "get_frame_of_screen"));
}

QCoro::Task<QRectF> DesktopChannelManager::getVisibleFrameOfScreen() {
  co_return rectFromMap(mapAnswer(co_await sendMessage("get_visible_frame_of_screen"),
                                  "get_visible_frame_of_screen"));
}

QCoro::Task<void> DesktopChannelManager::setWindowFrameOnScreen(WindowFrameRequest request) {
  // Fields that were not given are left out of the map, so the host can tell them from a zero.
  // animate and page are sent each time.
  Json p = Json::object();
  if (request.left) p["left"] = *request.left;
  if (request.top) p["top"] = *request.top;
  auto size = [&request](double value) {
    // With wholeSize the value is rounded up and sent as a whole number, 300.2 as 301; left and
    // top are sent as they are.
    return request.wholeSize ? Json(static_cast<int64_t>(std::ceil(value))) : Json(value);
  };
  if (request.width) p["width"] = size(*request.width);
  if (request.height) p["height"] = size(*request.height);
  if (request.minSize) {
    p["minSize"] = Json{{"width", request.minSize->width()}, {"height", request.minSize->height()}};
  }
  if (request.center) p["center"] = true;
  p["animate"] = request.animate;
  p["page"] = request.page;
  co_await sendMessage("set_window_frame_on_screen", std::move(p));
}

// Serves as a toggle: when a page was reported closed and the same page is asked for within 300
// ms, the request counts as the second click on its button and the page stays closed. Closed at
// 1000 and asked for at 1120, nothing is sent; asked for at 1400, it opens.
QCoro::Task<EncodableValue> DesktopChannelManager::showGlobalFloatPage(std::string page, Json param,
                                                                       QRectF rect,
                                                                       FloatPageOptions options) {
  std::string tag;
  if (param.is_object()) {
    if (auto it = param.find("tag"); it != param.end() && it->is_string()) tag = *it;
  }
  if (!isAigcPage(page)) {
    const int64_t elapsed = engine::now() - lastLossFocusTime;
    LogUtil::info("lastLossFocusTime",
                  "lastLossFocusTime-float: " + std::to_string(elapsed) + ", " + page + ", " + tag);
    // Exactly 300 ms still counts as the second click; after that the closed page is forgotten.
    if (elapsed > 300) lastClosedFloatPage = "blank";
    bool justClosed = page == lastClosedFloatPage && lastClosedFloatPage != "blank";
    // Several menus share this page name and differ in their tag: after more_menu was closed, a
    // quick click for record_menu has to open its menu and not be swallowed.
    if (page == "common_conf_menu") justClosed = justClosed && tag == floatPageTag;
    if (justClosed) {
      // Cleared, so that a third click opens the page even within the same 300 ms. The caller gets
      // true although no request went to the host.
      lastClosedFloatPage = "blank";
      floatPageTag = "";
      co_return EncodableValue(true);
    }
  }
  // Recorded before the request goes out, so a close event that arrives during the wait finds the
  // page and tag already in place.
  floatPageTag = tag;
  lastShownFloatPage = page;
  updateSelectionStatus(tag, page);
  if (options.listenMethods) {
    // Old listeners are removed even when no new handler comes, so a previous page's handler does
    // not answer events of this one.
    for (const auto& name : *options.listenMethods) DesktopEventBroadcast::clearNativeEvent(name);
    if (options.handler) {
      DesktopEventBroadcast::registerNativeEvents(*options.listenMethods, options.handler);
    }
  }
  Json p = Json::object();
  p["page"] = page;
  p["param"] = std::move(param);
  p["modal"] = options.modal;
  p["keyWindow"] = options.keyWindow;
  p["mac_windowLevel"] = options.windowLevel;
  p["show"] = options.show;
  p["rect"] = rectToMap(rect);
  co_return co_await sendMessage("show_global_float_page", std::move(p));
}

QCoro::Task<EncodableValue> DesktopChannelManager::closeGlobalFloatPage() {
  // Started first and not waited for, so a host failure in telling the parent does not keep the
  // close request from being sent.
  fireAndForget(
      "call_float_page_parent_method",
      toJsonText(Json{{"method", "float_page_mouse_inout"}, {"param", Json{{"inside", false}}}}));
  co_return co_await sendMessage("close_global_float_page");
}

QCoro::Task<EncodableValue> DesktopChannelManager::callFloatPageParentMethod(std::string method,
                                                                             Json param) {
  Json p{{"method", method}, {"param", std::move(param)}};
  co_return co_await sendMessage("call_float_page_parent_method", std::move(p));
}

QCoro::Task<EncodableValue> DesktopChannelManager::callGlobalFloatPageMethod(std::string method,
                                                                             Json param) {
  Json p{{"method", method}, {"param", std::move(param)}};
  co_return co_await sendMessage("call_global_float_page_method", std::move(p));
}

QCoro::Task<EncodableValue> DesktopChannelManager::activeGlobalFloatPage() {
  co_return co_await sendMessage("active_global_float_page");
}

void DesktopChannelManager::showToolTip(const std::string& tips, const QRectF& rect) {
  fireAndForget("show_tooltip", toJsonText(Json{{"tips", tips}, {"rect", rectToMap(rect)}}));
}

void DesktopChannelManager::hideToolTip() { fireAndForget("hide_tooltip"); }

void DesktopChannelManager::floatWidgetHitTest(const std::string& tag, bool add, const Json& rect) {
  // The rectangle is already JSON here and goes on as the caller built it, where showToolTip()
  // converts a QRectF.
  fireAndForget("float_widget_hit_test",
                toJsonText(Json{{"tag", tag}, {"add", add}, {"rect", rect}}));
}

void DesktopChannelManager::startDragWindow() { fireAndForget("start_drag_window"); }
void DesktopChannelManager::showCursor() { fireAndForget("show_cursor"); }
void DesktopChannelManager::hideCursor() { fireAndForget("hide_cursor"); }
void DesktopChannelManager::activeCurrentApp() { fireAndForget("active_current_app"); }
void DesktopChannelManager::closeWindow() { fireAndForget("close_window"); }

QCoro::Task<void> DesktopChannelManager::openURL(std::string url) {
  LogUtil::info("open url", url);
  Json p{{"url", url}};
  co_await sendMessage("open_url", std::move(p));
}

QCoro::Task<void> DesktopChannelManager::sendPageReady() {
  const auto& page = currentPagePath();
  // The key is sent also without a current page, with null as its value. Both arms are made Json
  // so that the conditional has one type.
  Json p{{"pageName", page ? Json(*page) : Json(nullptr)}};
  co_await sendMessage("page_ready", std::move(p));
}

QCoro::Task<QPointF> DesktopChannelManager::getMouseLocation() {
  const Json p = mapAnswer(co_await sendMessage("get_mouse_location"), "get_mouse_location");
  auto x = p.find("x"), y = p.find("y");
  // A point may come in whole numbers, unlike a rectangle: x 10 and y 20.5 are both taken.
  if (x == p.end() || y == p.end() || !x->is_number() || !y->is_number()) {
    throw HostAnswerFormatError("get_mouse_location answered no point");
  }
  co_return QPointF(x->get<double>(), y->get<double>());
}

QCoro::Task<int64_t> DesktopChannelManager::getWindowScreenId() {
  const EncodableValue answer = co_await sendMessage("get_window_screen_id");
  // Whole numbers come in two widths, so both are tested. Any other answer, an empty one included,
  // gives 0 and no error.
  if (answer.is<int32_t>() || answer.is<int64_t>()) co_return answer.longValue();
  co_return 0;
}

QCoro::Task<bool> DesktopChannelManager::isAppOnline() {
  const EncodableValue answer = co_await sendMessage("app_online_status");
  const auto* online = answer.getIf<bool>();
  // No default here: an answer of another type must not be read as offline.
  if (!online) throw HostAnswerFormatError("app_online_status answered no truth value");
  co_return *online;
}

// Marks the button that belongs to the float page being shown. The shared menu is told apart by
// its tag, while the other pages go by the current engine type, because the same page can belong
// to a button on more than one bar.
void DesktopChannelManager::updateSelectionStatus(const std::string& tag, const std::string& page) {
  ConfEngineStateUtil& sync = ConfEngineStateUtil::instance();
  const auto engine = ConfEngineStateUtil::_currentEngineInfo()._engineType;
  using E = ConfFrontEngineType;
  // The tag alone decides here and the engine type is not asked. A tag outside this list marks
  // nothing.
  if (page == "common_conf_menu") {
    if (tag == "more_menu") {
      sync.voipMain->updateButtonSelectStatus(ConfButton::more, true);
    } else if (tag == "more_menu_desktop_bar") {
      sync.deskTopBar->updateButtonSelectStatus(ConfDeskTopBarButton::more, true);
    } else if (tag == "agic_menu_desktop_bar") {
      sync.deskTopBar->updateButtonSelectStatus(ConfDeskTopBarButton::aigc, true);
    } else if (tag == "record_menu") {
      sync.voipMain->updateArrowSelectStatus(ConfButton::record);
    }
    return;
  }
  if (page == "conf_emoji_selector") {
    if (engine == E::voipMain) sync.voipMain->updateButtonSelectStatus(ConfButton::face, true);
    // Here the selector clears the mark on the more button and marks none of its own.
    if (engine == E::deskTopBar) {
      sync.deskTopBar->updateButtonSelectStatus(ConfDeskTopBarButton::more, false);
    }
    return;
  }
  // One page and the button it belongs to on each of the three bars; an empty entry means that bar
  // has none for it, and nothing is marked there.
  struct Row {
    const char* page;
    std::optional<ConfButton> main;
    std::optional<ConfDeskTopBarButton> bar;
    std::optional<ConfPrepareButton> prepare;
  };
  static const Row rows[] = {
      {"conf_audio_menu", ConfButton::microphone, ConfDeskTopBarButton::microphone,
       ConfPrepareButton::microphoneMenu},
      {"conf_camera_menu", ConfButton::camera, ConfDeskTopBarButton::camera,
       ConfPrepareButton::cameraMenu},
      {"conf_share_menu", ConfButton::share, ConfDeskTopBarButton::share, std::nullopt},
      {"conf_record_menu", ConfButton::record, ConfDeskTopBarButton::record, std::nullopt},
      {"conf_manage_menu", ConfButton::member, ConfDeskTopBarButton::member, std::nullopt},
      {"conf_annotate_menu", std::nullopt, ConfDeskTopBarButton::annotate, std::nullopt},
      {"conf_speaker_menu", std::nullopt, std::nullopt, ConfPrepareButton::speakerMenu},
  };
  for (const Row& row : rows) {
    if (page != row.page) continue;
    // The engine has one type at a time, so at most one of these three runs: conf_audio_menu marks
    // microphone on the main or desktop bar and microphoneMenu in enterPrepare, while
    // conf_annotate_menu marks nothing in voipMain.
    if (engine == E::voipMain && row.main) sync.voipMain->updateArrowSelectStatus(*row.main);
    if (engine == E::deskTopBar && row.bar) sync.deskTopBar->updateArrowSelectStatus(*row.bar);
    if (engine == E::enterPrepare && row.prepare) {
      sync.enterPrepare->updateArrowSelectStatus(*row.prepare);
    }
    return;
  }
}
