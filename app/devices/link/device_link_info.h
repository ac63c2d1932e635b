#pragma once
// The state of the current link and the two answers of the device service
// that make it: the device-id lookup and the authorisation.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace device_link {

using Json = nlohmann::ordered_json;

// The engine's one link. Nothing clears it; a new authorisation overwrites
// the token and the ids.
class DeviceLinkInfo {
 public:
  static DeviceLinkInfo& instance();

  // "" while unset.
  std::string authToken() const { return authToken_.value_or(""); }
  void setAuthToken(std::optional<std::string> token) { authToken_ = std::move(token); }
  // Whether a token is held (a link was authorised).
  bool hasAuthToken() const { return authToken_ && !authToken_->empty(); }

  std::optional<std::string> deviceId;
  std::optional<int64_t> agentId;
  std::optional<int64_t> deviceUid;

  // Back to no link (tests).
  void reset() { *this = DeviceLinkInfo(); }

 private:
  std::optional<std::string> authToken_;
};

// The answer of "/sdevice/get_device_id".
struct SmartDeviceInfoBean {
  std::optional<int64_t> code;
  std::optional<std::string> deviceId;
  std::optional<int64_t> agentId;

  // Lenient: numbers and texts are taken for each other; a value that is
  // neither leaves the field absent. LinkAnswerTypeError for a non-object.
  static SmartDeviceInfoBean fromMap(const Json& map);
  // {"code", "device_id", "agent_id"} without absent values.
  Json toJson() const;
};

// The answer of "/gecs/auth/confirm".
struct AuthDeviceInfo {
  std::optional<int64_t> code;
  std::optional<int64_t> deviceUid;
  std::optional<std::string> authToken;

  static AuthDeviceInfo fromJson(const Json& map);
  // {"code", "device_uid", "auth_token"} without absent values.
  Json toJson() const;
};

}  // namespace device_link
