#pragma once
// The computer as the host and the network interfaces describe it, and the
// media-device entry of the audio and camera lists.
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

  // Each network interface's name and numeric addresses, in the system's
  // order; throws std::system_error when the interfaces cannot be listed.
  // Replaceable, so that tests can give a computer of their own.
  using Interfaces = std::vector<std::pair<std::string, std::vector<std::string>>>;
  static std::function<Interfaces()>& interfaceLister();
};
