#pragma once
// The small records the casting window exchanges with the host, a device of
// a smart-device message, and the failure of the calendar location lookup.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/casting/model/receiver_device_info.h"
#include "app/services/locations.h"

// The envelope of a host casting command; "data" is as given, null when absent.
struct WirelessEventParams {
  std::optional<std::string> cmd;
  nlohmann::ordered_json data;

  static WirelessEventParams fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
};

// The data of the host event "status_polling".
struct StatusPollingResponse {
  std::string cast_code;
  int64_t device_status = 0;
  nlohmann::ordered_json toJson() const;
};

// The second casting page's request to add a box.
struct AddDeviceRequest {
  std::optional<std::string> cast_code;
  std::optional<bool> retry;
  static AddDeviceRequest fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

// The host-drawn window's "start_connect".
struct StartConnectRequestParam {
  std::optional<std::string> cast_code;
  std::optional<std::vector<std::string>> other_code;
  std::optional<int64_t> mode;
  std::optional<int64_t> start_type;
  std::optional<std::string> main_meeting_name;
  std::optional<std::vector<std::string>> other_meeting_name;
  std::optional<int64_t> hardware_meeting;
  std::optional<int64_t> cast_code_type;
  // Read only when the code was typed (cast_code_type other than 4).
  std::optional<bool> exist_manual_cast;
  std::optional<bool> share_audio;
  // Lists only when given as lists: null items skipped, others as text.
  static StartConnectRequestParam fromJson(const nlohmann::ordered_json& json);
  // Absent members left out.
  nlohmann::ordered_json toJson() const;
};

// The host-drawn window's "init_context", answered with the same record.
struct InitContextParam {
  std::optional<bool> net_status;
  std::optional<bool> cast_status;
  std::optional<int64_t> remote_count;
  std::optional<bool> show_guide;
  std::optional<std::string> cast_code;
  std::optional<bool> exec_connect;
  std::optional<int64_t> wave_ability;
  std::optional<bool> showShareAudio;
  static InitContextParam fromJson(const nlohmann::ordered_json& json);
  // All eight members, absent ones as null.
  nlohmann::ordered_json toJson() const;
};

// The host's "status_polling" and "remove_status_polling".
struct StatusPollingRequest {
  std::optional<std::string> cast_code;
  static StatusPollingRequest fromJson(const nlohmann::ordered_json& json);
};

// The host's lookup of a cast code or room text; "tid" is echoed back.
struct SearchRequest {
  std::optional<std::string> key;
  std::optional<std::string> tid;
  std::optional<std::string> scene;
  static SearchRequest fromJson(const nlohmann::ordered_json& json);
};

// The answer to the host's lookup: "code" 1 found (or nothing looked up),
// 0 failed; absent members left out.
struct SearchResponse {
  std::optional<int64_t> code;
  std::optional<std::vector<cast_receiver::DeviceInfo>> infos;
  std::optional<std::string> key;
  std::optional<std::string> tid;
  nlohmann::ordered_json toJson() const;
};

// The host's own usage report: {"action", "body": {"data": {"rep_id",
// "rep_type", "rep_params"}}}; a "body" or "data" that is no object reads as
// an empty one, and the body's data drops (and logs) null parameters.
struct ReportDataRequest {
  std::optional<std::string> action;
  report_body::Data data;
  static ReportDataRequest fromJson(const nlohmann::ordered_json& json);
};

// The host's casting configuration.
struct QueryWirelessConfig {
  std::optional<int64_t> lum_share;
  std::optional<std::string> server_url;
  std::optional<std::string> user_name;
  static QueryWirelessConfig fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};

// One device of a smart-device message.
struct DeviceItem {
  std::optional<std::string> name;
  std::optional<std::string> location;
  std::optional<std::string> code;
  // Throws DeviceItemFormatError unless "code", "location" and "name" are texts.
  static DeviceItem fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
};

class DeviceItemFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by the calendar location lookup when the reply's code is not 200.
class SearchLocationException : public std::runtime_error {
 public:
  SearchLocationException(int64_t code, std::string message);
  int64_t code;
  std::string message;
  // "SearchLocationException{code: …, message: …}"
  std::string toString() const;
};
