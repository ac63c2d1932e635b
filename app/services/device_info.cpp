/*
 * Reads device entries from JSON, asks the host for its system information, and picks a local IP
 * address from the machine's interfaces. The address search goes through a replaceable lister,
 * which by default walks getifaddrs and groups the results by interface. Malformed records and
 * host answers are thrown as errors, whereas a failed interface listing is printed and turned into
 * a fixed text.
 */
#include "app/services/device_info.h"

#include <ifaddrs.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "app/services/api2_host.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

// Returned as an ordinary result, so a caller can tell failure from an address only by comparing
// or parsing the text.
constexpr char kNoAddress[] = "无法获取本地 IP 地址";

// getifaddrs lists one entry per address; the addresses are grouped under
// their interface in the order the interfaces first appear.
DeviceInfo::Interfaces systemInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) throw std::system_error(errno, std::generic_category(), "getifaddrs");
  DeviceInfo::Interfaces interfaces;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    const std::string name = entry->ifa_name ? entry->ifa_name : "";
    auto it = std::find_if(interfaces.begin(), interfaces.end(),
                           [&](const auto& i) { return i.first == name; });
    // The interface is recorded before its address is examined, so one without any IP address
    // still appears, with an empty list.
    if (it == interfaces.end()) it = interfaces.insert(interfaces.end(), {name, {}});
    const sockaddr* address = entry->ifa_addr;
    // getifaddrs may give an entry without an address, so the null test has to come before
    // sa_family is read.
    if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) continue;
    it->second.push_back(QHostAddress(address).toString().toStdString());
  }
  freeifaddrs(list);
  return interfaces;
}

}  // namespace

// Hands out a reference: assigning to it changes what later getLocalIP calls use, for the whole
// process.
std::function<DeviceInfo::Interfaces()>& DeviceInfo::interfaceLister() {
  static std::function<Interfaces()> lister = systemInterfaces;
  return lister;
}

DeviceInfo DeviceInfo::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) throw DeviceRecordTypeError("device entry is no map");
  DeviceInfo info;
  // A missing or null name leaves "" in place; only a present value of another type is an error.
  if (auto name = json.find("name"); name != json.end() && !name->is_null()) {
    if (!name->is_string()) throw DeviceRecordTypeError("device name is no text");
    info.name = name->get<std::string>();
  }
  if (auto id = json.find("id"); id != json.end()) info.id = *id;
  return info;
}

QCoro::Task<nlohmann::ordered_json> DeviceInfo::systemInfos() {
  Front2NAMessage ask{"front_msg_type_custom", "event_feedback_system_info", "{}"};
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
  // Stands in for a null answer, which therefore yields an empty object instead of an exception.
  std::string text = "{}";
  if (const auto* t = answer.getIf<std::string>()) {
    text = *t;
  } else if (!answer.isNull()) {
    throw HostAnswerTypeError("event_feedback_system_info answered a " +
                              hostValueTypeName(answer) + ", not a String");
  }
  std::printf("系统信息 %s\n", text.c_str());
  auto info = bounded_json::parseOrThrow<nlohmann::ordered_json>(text);
  if (!info.is_object()) throw HostAnswerTypeError("event_feedback_system_info is no JSON map");
  co_return info;
}

QCoro::Task<std::string> DeviceInfo::getLocalIP() {
  Interfaces interfaces;
  try {
    interfaces = interfaceLister()();
  } catch (const std::exception& e) {
    std::printf("获取本地 IP 地址出错：%s\n", e.what());
    co_return kNoAddress;
  }
  for (const auto& [name, addresses] : interfaces) {
    for (const std::string& text : addresses) {
      const QHostAddress address(QString::fromStdString(text));
      // Text that does not parse gives a null address and is skipped too. The first survivor wins,
      // in lister order, whether it is IPv4 or IPv6.
      if (address.isNull() || address.isLoopback() || address.isLinkLocal()) continue;
      const auto protocol = address.protocol();
      if (protocol == QAbstractSocket::IPv4Protocol || protocol == QAbstractSocket::IPv6Protocol)
        co_return address.toString().toStdString();
    }
  }
  co_return kNoAddress;
}
