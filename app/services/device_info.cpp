#include "app/services/device_info.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <cstdio>

#include "app/services/api2_host.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr char kNoAddress[] = "无法获取本地 IP 地址";

}  // namespace

DeviceInfo DeviceInfo::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) throw DeviceRecordTypeError("device entry is no map");
  DeviceInfo info;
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
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
      const QHostAddress address = entry.ip();
      if (address.isLoopback() || address.isLinkLocal()) continue;
      const auto protocol = address.protocol();
      if (protocol == QAbstractSocket::IPv4Protocol || protocol == QAbstractSocket::IPv6Protocol)
        co_return address.toString().toStdString();
    }
  }
  co_return kNoAddress;
}
