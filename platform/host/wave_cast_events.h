#pragma once
// The host's side of ultrasonic wave-cast listening: no microphone decoder
// runs here, so the hardware counts as unable to listen unless a scenario
// says otherwise; listening is a flag the requests turn on and off, and a
// scenario or a test hands an engine a heard code on demand.
#include <optional>
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

class WaveCastEvents {
 public:
  // Without `supported`: true only when VELACORD_WAVE_CAST_SUPPORTED is "1".
  explicit WaveCastEvents(HostApiService& api, std::optional<bool> supported = std::nullopt);
  ~WaveCastEvents();

  void setSupported(bool supported) { supported_ = supported; }
  bool listening() const { return listening_; }
  int delegates() const { return delegates_; }
  // "recv_wave_cast_info" {"cast_code": code} to the engine.
  void sendCode(EngineId engine, const std::string& castCode);

 private:
  HostApiService& api_;
  bool supported_;
  bool listening_ = false;
  int delegates_ = 0;
};

}  // namespace devhost
