#pragma once
// The computer as the host and the network interfaces describe it, and the
// media-device entry of the audio and camera lists.
#include <string>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// A device list entry whose member has another type than the entry's.
class DeviceRecordTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DeviceInfo {
  std::string name;               // "" when the host gives none
  nlohmann::ordered_json id;      // the host's identifier, as it comes

  // DeviceRecordTypeError for a "name" that is no text.
  static DeviceInfo fromJson(const nlohmann::ordered_json& json);

  // The host's system information ("event_feedback_system_info").
  static QCoro::Task<nlohmann::ordered_json> systemInfos();
  // The first non-loopback, non-link-local address, or the failure text.
  static QCoro::Task<std::string> getLocalIP();
};
