/*
 * Answers the device window's messages by their "cmd" and logs the page changes it reports. Each
 * message is first completed with an empty result; for three commands a separate event of the same
 * name then goes back to the engine that asked, built by hostEvent from the scripted world's data.
 * A null world is allowed and gives fixed or empty answers.
 */
#include "platform/host/smart_device_events.h"

#include <QLoggingCategory>
#include <nlohmann/json.hpp>

#include "platform/host/host_api_service.h"
#include "platform/host/log_excerpt.h"
#include "platform/service/scenario_world.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// The host's member picker here: the user after the host's own.
Json pickedMembers(const service::ScenarioWorld* world) {
  // Without a world the picked user is 10002, the one after 10001.
  const int64_t self = world ? world->hostUid() : 10001;
  return Json::array({Json{{"imid", std::to_string(self + 1)}, {"state", 0}}});
}

Json suggestedDevices(service::ScenarioWorld* world) {
  if (!world) return Json::array();
  const auto& device = world->roomDevice().device();
  return Json::array(
      {Json{{"code", device.roomCode},
            {"location", "3F"},
            {"name", world->roomDevice().roomName()}}});
}

}  // namespace

// dataJson has to be valid JSON text, since this parse throws on anything else.
std::string SmartDeviceEvents::hostEvent(const std::string& cmd, const std::string& dataJson) {
  return Json{{"cmd", cmd}, {"data", Json::parse(dataJson)}}.dump();
}

SmartDeviceEvents::SmartDeviceEvents(HostApiService& api, service::ScenarioWorld* world)
    : api_(api), world_(world) {
  api_.setEventHandler(kEvent, [this](EngineId engine, const Front2NAMessage& message,
                                      HostApiService::Completion done) {
    // This form of parse does not throw: bad or missing text gives a discarded value, which fails
    // is_object() and leaves cmd empty.
    const Json event = Json::parse(message.params.value_or(""), nullptr, false);
    const bool named = event.is_object() && event.contains("cmd") && event["cmd"].is_string();
    const std::string cmd = named ? event["cmd"].get<std::string>() : "";
    qCInfo(lcHost) << "engine" << engine << "smart-device event" << cmd.c_str();
    done({}, std::nullopt);
    std::string reply;
    if (cmd == "get_suggestion_device") {
      // The list is dumped twice, so that "data" arrives as a string holding JSON text. With no
      // world the window gets "data":"[]", whereas add_members below sends a real array.
      reply = hostEvent("get_suggestion_device_feedback",
                        Json(suggestedDevices(world_).dump()).dump());
    } else if (cmd == "get_suggestion_meeting") {
      reply = hostEvent("get_suggestion_meeting_feedback", Json("[]").dump());
    } else if (cmd == "add_members") {
      reply = hostEvent("add_members_reply", pickedMembers(world_).dump());
    }
    // A command that set no reply ends with the log line and the completion.
    if (!reply.empty()) api_.toFrontMessage(engine, NA2FrontMessage{kEvent, reply});
  });
  // The title bar's colour follows the device window's page; there is no
  // native title bar here.
  api_.setEventHandler("page_change", [](EngineId engine, const Front2NAMessage& message,
                                         HostApiService::Completion done) {
    qCInfo(lcHost).noquote() << "engine" << engine << "device page"
                             << logExcerpt(QString::fromStdString(message.params.value_or("")));
    done({}, std::nullopt);
  });
}

// The first handler captures this, so both are taken out before the object goes.
SmartDeviceEvents::~SmartDeviceEvents() {
  api_.setEventHandler(kEvent, nullptr);
  api_.setEventHandler("page_change", nullptr);
}

}  // namespace devhost
