#pragma once
// The host message "smart_device_event": {"cmd", "data"} from the device
// window to the host, which expects no answer. A message without data has
// no "data" key.
#include <nlohmann/json.hpp>
#include <string>

namespace device_link {

using Json = nlohmann::ordered_json;

class SmartEventBuilder {
 public:
  SmartEventBuilder& setCmd(const std::string& cmd);
  SmartEventBuilder& setData(Json value);
  // One key of the builder's own data object, which becomes the data.
  SmartEventBuilder& addDataParams(const std::string& key, Json value);

  const Json& params() const { return params_; }

 private:
  Json params_ = Json::object();
  Json data_ = Json::object();
};

class SmartDeviceEvent {
 public:
  static SmartEventBuilder fromCmd(const std::string& cmd);
  // Sends type "front_msg_type_custom", event "smart_device_event", the
  // params' JSON text as parameters. A host failure is logged.
  static void sendMessage(const SmartEventBuilder& builder);
};

}  // namespace device_link
