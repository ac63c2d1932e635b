#include "app/casting/logic/wireless_event.h"

#include <stdexcept>

#include "app/casting/link/wireless_socket.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/convert_utils.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

std::string textOf(const Json& json) { return bounded_json::dump(json); }

// Nobody waits for it: a host that refuses it fails it as the engine's uncaught error.
QCoro::Task<void> sendIgnoringAnswer(WirelessEventBuilder builder) {
  co_await WirelessEvent::sendMessage(std::move(builder));
}

// The host's answer to `cmd` as a JSON object; a text that is no JSON object
// fails the call.
QCoro::Task<Json> askForObject(std::string cmd, WirelessEventBuilder ask) {
  const channels::EncodableValue answer = co_await WirelessEvent::sendMessage(std::move(ask));
  const auto* text = answer.getIf<std::string>();
  LogUtil::info("QZWirelessEvent", cmd + "::" + (text ? *text : std::string("(no text)")));
  Json reply = text ? bounded_json::parse<Json>(*text) : Json(Json::value_t::discarded);
  if (!reply.is_object()) throw std::runtime_error(cmd + ": the host's answer is no JSON object");
  co_return reply;
}

}  // namespace

WirelessEventBuilder& WirelessEventBuilder::setCmd(const std::string& cmd) {
  params_["cmd"] = cmd;
  return *this;
}

WirelessEventBuilder& WirelessEventBuilder::setData(Json data) {
  params_["data"] = std::move(data);
  return *this;
}

WirelessEventBuilder WirelessEvent::fromCmd(const std::string& cmd) {
  WirelessEventBuilder builder;
  builder.setCmd(cmd);
  return builder;
}

QCoro::Task<channels::EncodableValue> WirelessEvent::sendMessage(WirelessEventBuilder builder) {
  const std::string params = textOf(builder.params());
  LogUtil::info("QZWirelessEvent", "sendMessage::params=" + params);
  // Named, not a temporary of the co_await's expression, which gcc 12 may destroy twice.
  Front2NAMessage message{"front_msg_type_custom", "wireless_event", params};
  co_return co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
}

QCoro::Task<std::string> WirelessNativeInfo::getClientInfo() {
  QCoro::Task<Json> asked = askForObject("get_client_info", WirelessEvent::fromCmd("get_client_info"));
  const Json info = co_await std::move(asked);
  const auto version = info.find("client_version");
  co_return version != info.end() && version->is_string() ? version->get<std::string>() : "";
}

void WirelessNativeInfo::statusPolling(const StatusPollingResponse& response) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("status_polling").setData(response.toJson())));
}

void WirelessNativeInfo::deviceStatusChange(const std::string& code, int64_t status) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("device_status_change")
                                        .setData({{"cast_code", code}, {"status", status}, {"device_status", 1}})));
}

QCoro::Task<channels::EncodableValue> WirelessNativeInfo::showAskUIBCWindow(std::string name) {
  auto asked = WirelessEvent::sendMessage(WirelessEvent::fromCmd("show_ask_uibc").setData({{"castName", name}}));
  channels::EncodableValue answer = co_await std::move(asked);
  const auto* text = answer.getIf<std::string>();
  LogUtil::info("QZWirelessEvent", "showAskUIBCWindow::" + (text ? *text : std::string("(no text)")));
  co_return answer;
}

void WirelessNativeInfo::sendUIBCGenericEvent(const Json& event) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("generic_event").setData(event)));
}

void WirelessNativeInfo::confDeviceStatusChange(const ConfDeviceStatusChange& change) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("conf_device_status_change").setData(change.toJson())));
}

void WirelessNativeInfo::noShareScreenPermission() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("no_share_screen_permission")));
}

void WirelessNativeInfo::closeWindow() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("close_window")));
  WirelessSocket::instance().destory();
}

void WirelessNativeInfo::startConnect(const std::string& code, bool connected, int64_t status) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("start_connect")
                                        .setData({{"cast_code", code}, {"code", connected}, {"status", status}})));
}

void WirelessNativeInfo::castStateChange(int64_t code) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("cast_state_change").setData({{"code", code}})));
}

void WirelessNativeInfo::stopConnect() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("stop_connect").setData({{"code", true}})));
}

void WirelessNativeInfo::exitConnect() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("exit_connect")));
}

void WirelessNativeInfo::airplayStatusChange() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("airplay_status_change").setData({{"status", true}})));
}

void WirelessNativeInfo::startOCR(const std::vector<std::string>& eventIds) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("start_ocr").setData(Json(eventIds))));
}

void WirelessNativeInfo::stopOCR() { engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("stop_ocr"))); }

void WirelessNativeInfo::openItHelp() { engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("open_IThelp"))); }

void WirelessNativeInfo::stopLoading() { engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("stop_loading"))); }

void WirelessNativeInfo::startConnectLoading() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("startConnect_loading")));
}

void WirelessNativeInfo::gotoPage(int64_t page) {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("goto_page").setData({{"page", page}})));
}

void WirelessNativeInfo::addDevice(const std::string& code) {
  engine::detach(sendIgnoringAnswer(
      WirelessEvent::fromCmd("add_device").setData({{"cast_code", code}, {"code", false}, {"add_status", false}})));
}

Json WirelessNativeInfo::removeDevice(const std::string& code) { return {{"cast_code", code}, {"code", true}}; }

GetMeetingRoomListResponse WirelessNativeInfo::getMeetingRoomList(std::vector<GetMeetingListItem> items) {
  return GetMeetingRoomListResponse{std::move(items)};
}

QCoro::Task<QueryWirelessConfig> WirelessNativeInfo::queryWirelessConfig() {
  QCoro::Task<Json> asked = askForObject("query_wireless_config", WirelessEvent::fromCmd("query_wireless_config"));
  const Json reply = co_await std::move(asked);
  co_return QueryWirelessConfig::fromJson(reply);
}

ShowAlertResponse ShowAlertResponse::fromJson(const Json& json) {
  ShowAlertResponse r;
  r.result = ConvertUtils::memberAsT<int64_t>(json, "result");
  r.id = ConvertUtils::memberAsT<std::string>(json, "id");
  return r;
}

QCoro::Task<ShowAlertResponse> WirelessNativeInfo::showAlert(std::string tip) {
  static int64_t alerts = 0;
  const std::string id = std::to_string(++alerts);
  QCoro::Task<Json> asked =
      askForObject("show_alert", WirelessEvent::fromCmd("show_alert").setData({{"tip", tip}, {"id", id}}));
  const Json reply = co_await std::move(asked);
  co_return ShowAlertResponse::fromJson(reply);
}

void WirelessNativeInfo::openWirelessFloatIcon() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("open_wireless_float_icon")));
}

void WirelessNativeInfo::closeWirelessFloatIcon() {
  engine::detach(sendIgnoringAnswer(WirelessEvent::fromCmd("close_wireless_float_icon")));
}
