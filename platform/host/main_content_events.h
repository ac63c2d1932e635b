#pragma once
// What the dev host takes from the main meeting window's content area: the
// interview-space and code-assessment panels it is asked to show or hide
// ("open_interview_space", "open_coding_pannel") and the audio-device
// notices it is sent ("audio_device_exception"), noted in its log and kept,
// and the audio-device changes it can announce, a device gone being an
// empty name.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace devhost {

class HostApiService;
class WindowEvents;

class MainContentEvents {
 public:
  // The requests kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // A request's parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 4096;

  // With `windows`, the meeting commands it hears are searched for the
  // audio-device notices.
  explicit MainContentEvents(HostApiService& api, WindowEvents* windows = nullptr);

  // (engine, event, parameters as JSON text), oldest first.
  using PanelRequest = KeptEvent;
  const std::vector<PanelRequest>& panelRequests() const { return panelRequests_; }
  // (engine, parameters) of each "audio_device_exception", oldest first.
  const std::vector<std::pair<EngineId, channels::EncodableValue>>& audioDeviceExceptions() const {
    return *audioDeviceExceptions_;
  }

  // Tells an engine that its input (microphone) or output (speaker) device
  // is now `name`; "" when the device is gone.
  void announceAudioDevice(EngineId engine, bool input, const std::string& name);

 private:
  HostApiService& api_;
  std::vector<PanelRequest> panelRequests_;
  // Shared with the command observer, which may outlive this object.
  std::shared_ptr<std::vector<std::pair<EngineId, channels::EncodableValue>>>
      audioDeviceExceptions_ =
          std::make_shared<std::vector<std::pair<EngineId, channels::EncodableValue>>>();
};

}  // namespace devhost
