/*
 * Answers volume and mute requests from one stored pair of values and reports the pair to the
 * connected engines when it changes. The constructor registers four handlers on the api: two
 * answer from the pair, and two acknowledge, check their parameters, store and then call report().
 * The handlers hold this object's address, so it must live as long as the api can call them.
 */
#include "platform/host/output_volume_events.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableValue;

// Missing, malformed or non-object parameters all become an empty object, so callers need only
// look for their key.
Json paramsOf(const Front2NAMessage& message) {
  const Json params = Json::parse(message.params.value_or(""), nullptr, false);
  return params.is_object() ? params : Json::object();
}

}  // namespace

OutputVolumeEvents::OutputVolumeEvents(DevHost& host, HostApiService& api,
                                       std::function<void(double volume)> onVolumeSet)
    : host_(host), api_(api), onVolumeSet_(std::move(onVolumeSet)) {
  api.setEventHandler("getOutputVolume",
                      [this](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        done(EncodableValue(volume_), std::nullopt);
                      });
  api.setEventHandler("getOutputMute",
                      [this](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        done(EncodableValue(muted_), std::nullopt);
                      });
  api.setEventHandler("setOutputVolume", [this](EngineId, const Front2NAMessage& message,
                                                HostApiService::Completion done) {
    done(EncodableValue(), std::nullopt);
    const Json params = paramsOf(message);
    const auto given = params.find("volume");
    if (given == params.end() || !given->is_number()) return;
    const double volume = std::clamp(given->get<double>(), 0.0, 1.0);
    // A mute lasts only while the volume stays at 0: muted at 0.5, a set to 0.3 unmutes and a set
    // to 0 keeps the mute.
    const bool muted = muted_ && volume <= 0;
    // As the system: only a change is reported.
    if (volume != volume_ || muted != muted_) {
      volume_ = volume;
      muted_ = muted;
      report();
    }
    // Runs even when the value equals the stored one and nothing was reported; it gets the clamped
    // volume.
    if (onVolumeSet_) onVolumeSet_(volume);
  });
  api.setEventHandler("setOutputMute", [this](EngineId, const Front2NAMessage& message,
                                              HostApiService::Completion done) {
    done(EncodableValue(), std::nullopt);
    const Json params = paramsOf(message);
    const auto given = params.find("mute");
    if (given == params.end() || !given->is_boolean() || given->get<bool>() == muted_) return;
    muted_ = given->get<bool>();
    report();
  });
}

void OutputVolumeEvents::report() {
  const std::string change = Json{{"isMute", muted_}, {"volume", volume_}}.dump();
  for (EngineId id : host_.engines()) {
    const EngineLink* link = host_.engine(id);
    if (link && link->isConnected())
      api_.toFrontMessage(id, NA2FrontMessage{"output_audio_volume_event", change});
  }
}

}  // namespace devhost
