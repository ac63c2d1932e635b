#include "platform/host/wireless_window_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

std::string textOf(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

WirelessWindowEvents::WirelessWindowEvents(HostApiService& api, std::string serverUrl, std::string clientVersion)
    : api_(api), serverUrl_(std::move(serverUrl)), clientVersion_(std::move(clientVersion)) {
  api_.setEventHandler("wireless_event", [this](EngineId engine, const Front2NAMessage& m,
                                                HostApiService::Completion done) {
    const QJsonObject params =
        QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or(""))).object();
    const std::string cmd = params.value("cmd").toString().toStdString();
    const QJsonObject data = params.value("data").toObject();
    commands_.push_back(cmd);
    std::fprintf(stderr, "velacord-host: engine %lld wireless_event %s\n", static_cast<long long>(engine),
                 cmd.c_str());
    channels::EncodableValue answer;
    if (cmd == "show_alert") {
      answer = channels::EncodableValue(textOf({{"result", confirm_ ? 1 : 0}, {"id", data.value("id")}}));
    } else if (cmd == "query_wireless_config") {
      answer = channels::EncodableValue(textOf(
          {{"lum_share", 1}, {"server_url", QString::fromStdString(serverUrl_)}, {"user_name", "dev"}}));
    } else if (cmd == "get_client_info") {
      answer = channels::EncodableValue(textOf({{"client_version", QString::fromStdString(clientVersion_)}}));
    }
    done(std::move(answer), std::nullopt);
    if (onCommand) onCommand(engine, cmd);
  });
}

WirelessWindowEvents::~WirelessWindowEvents() { api_.setEventHandler("wireless_event", nullptr); }

}  // namespace devhost
