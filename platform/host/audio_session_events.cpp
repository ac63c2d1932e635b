/*
 * Answers the engines' audio-session requests from two fixed lists of routes instead of real
 * devices. One handler, registered by the constructor, parses the request, chooses by its action
 * number and completes it within the same call, on unreadable input too. A route change only moves
 * input_ or output_, an index into the matching list. The handler keeps `this`, so the object has
 * to outlive the requests.
 */
#include "platform/host/audio_session_events.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

// The audio-session actions by position, as the engines send them.
enum Action : int64_t {
  // These numbers are what the engines send, so they must not be closed up or reordered. Unnamed
  // ones such as 8 fall to the handler's default case.
  kCurrentMode = 2,
  kCurrentOutput = 3,
  kCurrentInput = 4,
  kChangeMode = 5,
  kChangeInputRoute = 6,
  kChangeOutputRoute = 7,
  kAllAudioInputs = 9,
  kAllAudioOutputs = 10,
};

// The engines' mode for a call.
constexpr int64_t kVoiceChatMode = 2;

EncodableValue routeValue(const AudioRoute& route) {
  return EncodableValue(
      EncodableMap{{EncodableValue("deviceId"), EncodableValue(route.deviceId)},
                   {EncodableValue("deviceName"), EncodableValue(route.deviceName)},
                   {EncodableValue("isValid"), EncodableValue(true)},
                   {EncodableValue("portType"), EncodableValue(int64_t{route.portType})}});
}

EncodableValue listValue(const std::vector<AudioRoute>& routes) {
  channels::EncodableList list;
  for (const auto& route : routes) list.push_back(routeValue(route));
  return EncodableValue(std::move(list));
}

// Switches `current` to the route named by "deviceId"; false for none.
bool switchTo(const std::vector<AudioRoute>& routes, const Json& params, size_t& current) {
  // A missing or non-text id, like an unknown one, leaves `current` as it was. Among the outputs,
  // "usb-headphones" sets it to 1.
  const auto id = params.find("deviceId");
  if (id == params.end() || !id->is_string()) return false;
  for (size_t i = 0; i < routes.size(); ++i) {
    if (routes[i].deviceId != id->get<std::string>()) continue;
    current = i;
    return true;
  }
  return false;
}

}  // namespace

// Built once and never changed, so the reference stays valid. Since output_ holds a position,
// reordering the list changes which device a position means.
const std::vector<AudioRoute>& AudioSessionEvents::outputs() {
  static const std::vector<AudioRoute> routes{{"builtin-speaker", "Built-in Speakers", 3},
                                              {"usb-headphones", "USB Headphones", 4}};
  return routes;
}

const std::vector<AudioRoute>& AudioSessionEvents::inputs() {
  static const std::vector<AudioRoute> routes{{"builtin-microphone", "Built-in Microphone", 1},
                                              {"usb-headset-mic", "USB Headset Microphone", 4}};
  return routes;
}

AudioSessionEvents::AudioSessionEvents(HostApiService& api) {
  api.setEventHandler(
      "audio_session_manager_event",
      [this](EngineId engine, const Front2NAMessage& m, HostApiService::Completion done) {
        const Json body = Json::parse(m.params.value_or(""), nullptr, /*allow_exceptions=*/false);
        // find() is used only on an object. The check below tests is_object() first, so `index` is
        // not read for anything else.
        const auto index = body.is_object() ? body.find("actionIndex") : body.end();
        if (!body.is_object() || index == body.end() || !index->is_number_integer()) {
          std::fprintf(stderr, "velacord-host: engine %lld unreadable audio session request\n",
                       static_cast<long long>(engine));
          done({}, std::nullopt);
          return;
        }
        const auto params = body.find("actionParams");
        // Without usable parameters an empty object stands in, and a route change then answers
        // false.
        const Json given = params != body.end() && params->is_object() ? *params : Json::object();
        switch (index->get<int64_t>()) {
          case kCurrentMode:
            done(EncodableValue(kVoiceChatMode), std::nullopt);
            return;
          case kCurrentOutput:
            done(routeValue(currentOutput()), std::nullopt);
            return;
          case kCurrentInput:
            done(routeValue(currentInput()), std::nullopt);
            return;
          case kChangeMode:
            // Accepted without being stored: kCurrentMode goes on answering kVoiceChatMode.
            done(EncodableValue(true), std::nullopt);
            return;
          case kChangeInputRoute:
            done(EncodableValue(switchTo(inputs(), given, input_)), std::nullopt);
            return;
          case kChangeOutputRoute:
            done(EncodableValue(switchTo(outputs(), given, output_)), std::nullopt);
            return;
          case kAllAudioInputs:
            done(listValue(inputs()), std::nullopt);
            return;
          case kAllAudioOutputs:
            done(listValue(outputs()), std::nullopt);
            return;
          default:
            // Monitoring and the other requests need nothing from this host.
            done({}, std::nullopt);
            return;
        }
      });
}

}  // namespace devhost
