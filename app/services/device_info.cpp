#include "app/services/device_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "app/services/api2_host.h"
#include "app/services/convert_utils.h"
#include "app/services/dynamics_config_reads.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"

QCoro::Task<nlohmann::ordered_json> DeviceInfo::systemInfos() {
  Front2NAMessage ask{"front_msg_type_custom", "event_feedback_system_info", "{}"};
  const channels::EncodableValue answer =
      co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
  nlohmann::ordered_json map = nlohmann::ordered_json::object();
  if (const std::string* text = answer.getIf<std::string>()) {
    if (text->empty()) co_return map;
    try {
      map = nlohmann::ordered_json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
      throw FormatError(std::string("event_feedback_system_info is not JSON: ") + e.what());
    }
  } else if (!answer.isNull()) {
    map = encodableToJson(answer);
  }
  if (!map.is_object()) throw HostAnswerTypeError("event_feedback_system_info is not a map");
  co_return map;
}

QCoro::Task<std::string> DeviceInfo::getLocalIP() {
  ifaddrs* list = nullptr;
  std::string v4, v6;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP)) continue;
      char text[INET6_ADDRSTRLEN] = {};
      if (a->ifa_addr->sa_family == AF_INET && v4.empty()) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                  sizeof text);
        v4 = text;
      } else if (a->ifa_addr->sa_family == AF_INET6 && v6.empty()) {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text,
                  sizeof text);
        v6 = text;
      }
    }
    freeifaddrs(list);
  }
  std::string address = v4.empty() ? v6 : v4;
  if (address.empty()) LogUtil::waring("DeviceInfo", "getLocalIP: no network address");
  co_return address;
}
