#pragma once
// The prepare window's requests as the dev host takes them: a device toggle
// ("conf_button_click" with the microphone or the camera) switches that
// device and the invite button ("conf_prepare_select_member") picks two
// colleagues; each answer is a "conf_prepare_change" to the window.
#include <map>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;
class HostScenarios;

class PrepareWindowEvents {
 public:
  explicit PrepareWindowEvents(HostApiService& api);

 private:
  struct Devices {
    bool mic = false;
    bool camera = false;
  };
  std::map<EngineId, Devices> devices_;
};

// The prepare window (--page "ConfPreparePage?meetingInfo=…") at its 480 x 360.
void addPrepareWindowScenarios(HostScenarios& scenarios);

}  // namespace devhost
