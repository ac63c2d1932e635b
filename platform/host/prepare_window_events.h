#pragma once
// The prepare window's requests as the dev host takes them: a device toggle
// ("conf_button_click" with the microphone or the camera) switches that
// device and the invite button ("conf_prepare_select_member") picks two of
// the world's colleagues; each answer is a "conf_prepare_change" to the
// window.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/host/engine_id.h"

namespace service {
class ScenarioWorld;
}

namespace devhost {

class HostApiService;
class HostScenarios;

class PrepareWindowEvents {
 public:
  // `world` names the people picked; null without one (they go by uid).
  explicit PrepareWindowEvents(HostApiService& api,
                               const service::ScenarioWorld* world = nullptr);

  // The route the host opens the prepare window with: "ConfPreparePage" (or
  // with "?mode=0") names a new meeting, "?mode=2" the world's weekly meeting
  // to join, "?mode=1" a meeting code to type; the host fills in
  // "meetingInfo" and "currentUser", naming the invitees and the meeting as
  // `world` does in its language. Other routes, and one that already
  // carries its meetingInfo, are returned as they are.
  static std::string launchRoute(const std::string& page,
                                 const service::ScenarioWorld* world = nullptr);
  // The answer to the invite button: two of the world's colleagues, Qiao Lin
  // and Anna Schmidt, named in the world's language.
  static nlohmann::ordered_json pickedMembers(const service::ScenarioWorld* world);
  // The conference a prepare window's route names to join: the "cid" of its
  // "meetingInfo"; none for a new meeting, a code to type or another route.
  static std::optional<int64_t> conferenceToJoin(const std::string& route);

 private:
  struct Devices {
    bool mic = false;
    bool camera = false;
  };
  std::map<EngineId, Devices> devices_;
};

// The prepare window (--page "ConfPreparePage?mode=N") at its 480 x 360, and
// with its enter button pressed.
void addPrepareWindowScenarios(HostScenarios& scenarios);

}  // namespace devhost
