#pragma once
// The small records the casting window exchanges with the host, a device of
// a smart-device message, and the failure of the calendar location lookup.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
