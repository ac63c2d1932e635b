/*
 * Carries the casting window's commands in both directions. Page commands reach the handler that
 * the constructor registers, which records and answers them and then calls onCommand; host
 * commands leave through sendToWindow, and their replies end in answers_ and onAnswer. The
 * HostApiService must outlive this object, as the destructor still calls it.
 */
#include "platform/host/wireless_window_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <nlohmann/json.hpp>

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
    // Absent or malformed params become an empty object, so cmd is "" and the event is still
    // recorded and answered.
    const QJsonObject params =
        QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or(""))).object();
    const std::string cmd = params.value("cmd").toString().toStdString();
    const QJsonObject data = params.value("data").toObject();
    commands_.push_back(cmd);
    std::fprintf(stderr, "velacord-host: engine %lld wireless_event %s\n", static_cast<long long>(engine),
                 cmd.c_str());
    channels::EncodableValue answer;
    if (cmd == "show_alert") {
      // The question's id goes back with the result: id 7, confirmed, gives {"id":7,"result":1}.
      answer = channels::EncodableValue(textOf({{"result", confirm_ ? 1 : 0}, {"id", data.value("id")}}));
    } else if (cmd == "query_wireless_config") {
      answer = channels::EncodableValue(textOf(
          {{"lum_share", 1}, {"server_url", QString::fromStdString(serverUrl_)}, {"user_name", "dev"}}));
    } else if (cmd == "get_client_info") {
      answer = channels::EncodableValue(textOf({{"client_version", QString::fromStdString(clientVersion_)}}));
    }
    done(std::move(answer), std::nullopt);
    if (onCommand)
      onCommand(engine, false, cmd, params.value("data").isObject() ? textOf(data) : "");
  });
}

void WirelessWindowEvents::sendToWindow(EngineId engine, const std::string& cmd, const std::string& data) {
  // In the order given, as the host's window writes it.
  nlohmann::ordered_json params{{"cmd", cmd}};
  if (!data.empty()) params["data"] = nlohmann::ordered_json::parse(data, nullptr, false);
  if (onCommand) onCommand(engine, true, cmd, data);
  api_.toFrontMessage(engine, NA2FrontMessage{"wireless_event", params.dump()},
                      [this, alive = std::weak_ptr<bool>(alive_), engine,
                       cmd](const channels::EncodableValue& reply) {
                        // The reply may come after destruction, so nothing of `this` may be
                        // touched before this check.
                        if (alive.expired()) return;
                        const auto* text = reply.getIf<std::string>();
                        // A reply that is not a string is kept as "", so each reply heard adds one
                        // entry.
                        answers_.emplace_back(cmd, text ? *text : std::string());
                        if (onAnswer) onAnswer(engine, cmd, answers_.back().second);
                      });
}

// The handler captures `this`, so it must not stay registered once the members are gone.
WirelessWindowEvents::~WirelessWindowEvents() { api_.setEventHandler("wireless_event", nullptr); }

}  // namespace devhost
