#pragma once
// What the dev host takes from the main meeting window's content area: the
// interview-space and code-assessment panels it is asked to show or hide
// ("open_interview_space", "open_coding_pannel"), noted in its log and kept,
// and the audio-device changes it can announce, a device gone being an
// empty name.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

class MainContentEvents {
 public:
  // The requests kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // A request's parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 4096;

  explicit MainContentEvents(HostApiService& api);

  // (engine, event, parameters as JSON text), oldest first.
  struct PanelRequest {
    EngineId engine;
    std::string event;
    std::string params;
  };
  const std::vector<PanelRequest>& panelRequests() const { return panelRequests_; }

  // Tells an engine that its input (microphone) or output (speaker) device
  // is now `name`; "" when the device is gone.
  void announceAudioDevice(EngineId engine, bool input, const std::string& name);

 private:
  HostApiService& api_;
  std::vector<PanelRequest> panelRequests_;
};

}  // namespace devhost
