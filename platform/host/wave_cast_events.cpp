/*
 * Answers an engine's wave-cast requests from three plain values: whether listening is supported,
 * whether it is on, and how many delegates are registered. The constructor puts one handler per
 * event name on the API service. All of them come from the same factory, which picks its branch by
 * the name. The handlers hold this object, so the destructor takes them off again, and the service
 * must outlive it.
 */
#include "platform/host/wave_cast_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

// Both the constructor and the destructor walk this list. Names are matched letter by letter with
// the branches below, so the spelling must agree in both places.
constexpr const char* kEvents[] = {"isSurportWaveCast", "startWaveListen",  "stopWaveListen",
                                   "isWaveListening",   "registerDelegate", "unregisterDelegate",
                                   "resetWaveListen"};

}  // namespace

WaveCastEvents::WaveCastEvents(HostApiService& api, std::optional<bool> supported)
    : api_(api), supported_(supported.value_or(qgetenv("VELACORD_WAVE_CAST_SUPPORTED") == "1")) {
  const auto answer = [this](const std::string& event) {
    return [this, event](EngineId engine, const Front2NAMessage&, HostApiService::Completion done) {
      channels::EncodableValue result;
      if (event == "isSurportWaveCast") {
        result = channels::EncodableValue(supported_);
      } else if (event == "startWaveListen") {
        // Without support a start leaves the flag off and answers false.
        listening_ = supported_;
        result = channels::EncodableValue(listening_);
      } else if (event == "stopWaveListen" || event == "resetWaveListen") {
        listening_ = false;
        result = channels::EncodableValue(true);
      } else if (event == "isWaveListening") {
        result = channels::EncodableValue(listening_);
      } else if (event == "registerDelegate") {
        ++delegates_;
      } else if (event == "unregisterDelegate") {
        // An unmatched unregister leaves the count at zero.
        if (delegates_ > 0) --delegates_;
      }
      std::fprintf(stderr, "velacord-host: engine %lld %s\n", static_cast<long long>(engine),
                   event.c_str());
      done(std::move(result), std::nullopt);
    };
  };
  for (const char* event : kEvents) api_.setEventHandler(event, answer(event));
}

WaveCastEvents::~WaveCastEvents() {
  for (const char* event : kEvents) api_.setEventHandler(event, nullptr);
}

void WaveCastEvents::sendCode(EngineId engine, const std::string& castCode) {
  const QJsonObject params{{"cast_code", QString::fromStdString(castCode)}};
  api_.toFrontMessage(engine,
                      NA2FrontMessage{"recv_wave_cast_info",
                                      QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString()});
}

}  // namespace devhost
