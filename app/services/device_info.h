#pragma once
// What the host tells about the computer.
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>
#include <string>

class DeviceInfo {
 public:
  // The host's system information as a map; empty when it answers nothing.
  static QCoro::Task<nlohmann::ordered_json> systemInfos();
  // The first address of the network interfaces that is not a loopback one,
  // IPv4 first; "" (and a log line) when there is none.
  static QCoro::Task<std::string> getLocalIP();
};
