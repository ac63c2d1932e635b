#include "platform/host/prepare_window_events.h"

#include <nlohmann/json.hpp>

#include "platform/host/called_reply_events.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/multi_window_service.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kPage = "ConfPreparePage";
constexpr WindowFrame kFrame{720, 360, 480, 360};

void answerChange(HostApiService& api, EngineId engine, const Json& change) {
  api.toFrontMessage(engine, NA2FrontMessage{"conf_prepare_change", change.dump()});
}

}  // namespace

PrepareWindowEvents::PrepareWindowEvents(HostApiService& api) {
  HostApiService* service = &api;
  api.setEventHandler("conf_button_click", [this, service](EngineId engine,
                                                           const Front2NAMessage& message,
                                                           HostApiService::Completion done) {
    done(channels::EncodableValue(), std::nullopt);
    const Json params = Json::parse(message.params.value_or(""), nullptr, false);
    if (!params.is_object() || !params.contains("button") || !params["button"].is_number_integer())
      return;
    Devices& d = devices_[engine];
    const int button = params["button"].get<int>();
    if (button == 0) {
      d.mic = !d.mic;
    } else if (button == 2) {
      d.camera = !d.camera;
    } else {
      return;
    }
    answerChange(*service, engine, Json{{"micState", d.mic}, {"cameraState", d.camera}});
  });
  api.setEventHandler("conf_prepare_select_member", [service](EngineId engine,
                                                              const Front2NAMessage&,
                                                              HostApiService::Completion done) {
    done(channels::EncodableValue(), std::nullopt);
    answerChange(*service, engine,
                 Json{{"members", Json::array({{{"uid", 2001}, {"name", "林乔"}},
                                               {{"uid", 2002}, {"name", "Anna Schmidt"}}})},
                      {"memberListText", "林乔、Anna Schmidt"}});
  });
}

void addPrepareWindowScenarios(HostScenarios& scenarios) {
  scenarios.add({"prepare-window",
                 "prepare window (--page ConfPreparePage?meetingInfo=…): at its 480 x 360, the "
                 "host's devices and invitees answered",
                 [](ScenarioContext& c) { playSideWindow(c, kPage, kFrame); }});
}

}  // namespace devhost
