#pragma once
// The casting window's one host message: the custom message "wireless_event"
// whose parameters are the JSON text of {"cmd", "data"}, "data" only when
// set; and the commands sent with it.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/model/booking_records.h"
#include "app/casting/model/casting_host_records.h"
#include "app/casting/model/invite_response_entity.h"
#include "platform/channels/encodable_value.h"

class WirelessEventBuilder {
 public:
  WirelessEventBuilder& setCmd(const std::string& cmd);
  WirelessEventBuilder& setData(nlohmann::ordered_json data);
  const nlohmann::ordered_json& params() const { return params_; }

 private:
  nlohmann::ordered_json params_ = nlohmann::ordered_json::object();
};

class WirelessEvent {
 public:
  static WirelessEventBuilder fromCmd(const std::string& cmd);
  // The host's answer; the host's failures pass through.
  static QCoro::Task<channels::EncodableValue> sendMessage(WirelessEventBuilder builder);
};

// The host's answer to "show_alert"; result 1 is the user's confirmation.
struct ShowAlertResponse {
  std::optional<int64_t> result;
  std::optional<std::string> id;
  static ShowAlertResponse fromJson(const nlohmann::ordered_json& json);
};

class WirelessNativeInfo {
 public:
  // The host's "client_version", "" when it names none. Throws
  // std::runtime_error when the answer is no JSON text of an object.
  static QCoro::Task<std::string> getClientInfo();
  // The commands below expect no answer; a host that fails one reaches the
  // engine's report of uncaught errors.
  static void statusPolling(const StatusPollingResponse& response);
  // "device_status" is always 1.
  static void deviceStatusChange(const std::string& code, int64_t status);
  static void noShareScreenPermission();
  static void closeWindow();
  // The host-drawn window's cast events. "start_connect" status: 1 normal,
  // 4009 no screen-recording right, 4044/4045 passed on from the start.
  static void startConnect(const std::string& code, bool connected, int64_t status);
  // 1 casting to the main box, 2 not casting.
  static void castStateChange(int64_t code);
  static void stopConnect();
  static void exitConnect();
  static void airplayStatusChange();
  // The one calendar event whose room is cast to.
  static void startOCR(const std::vector<std::string>& eventIds);
  // "show_ask_uibc": the box named `name` asks to control the computer; the
  // host's answer, only logged, is given back.
  static QCoro::Task<channels::EncodableValue> showAskUIBCWindow(std::string name);
  // "generic_event": an input event of the box, not awaited.
  static void sendUIBCGenericEvent(const nlohmann::ordered_json& event);
  // "conf_device_status_change": how invited room devices stand now.
  static void confDeviceStatusChange(const ConfDeviceStatusChange& change);
  static void stopOCR();
  static void openItHelp();
  static void stopLoading();
  static void startConnectLoading();
  static void gotoPage(int64_t page);
  // "add_device": the add of the box was declined.
  static void addDevice(const std::string& code);
  // The answer to the host's "remove_device" (no event is sent).
  static nlohmann::ordered_json removeDevice(const std::string& code);
  // The answer to the host's "get_meetingroom_list".
  static GetMeetingRoomListResponse getMeetingRoomList(std::vector<GetMeetingListItem> items);
  // Throws std::runtime_error when the answer is no JSON text of an object.
  static QCoro::Task<QueryWirelessConfig> queryWirelessConfig();
  // Asks the user through the host; each alert has its own id. Throws
  // std::runtime_error when the answer is no JSON text of an object.
  static QCoro::Task<ShowAlertResponse> showAlert(std::string tip);
  // The host's float icon of a running cast.
  static void openWirelessFloatIcon();
  static void closeWirelessFloatIcon();
};
