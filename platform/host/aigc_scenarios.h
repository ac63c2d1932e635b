#pragma once
// The AI-minutes windows' scenarios of the development host.
#include <nlohmann/json.hpp>

#include <string>

namespace service {
class ScenarioWorld;
}

namespace devhost {
class HostScenarios;
void addAigcScenarios(HostScenarios& scenarios);

// The meeting held in the room of the meeting-room AI window's scenarios, in
// the window's language.
struct RoomMeeting {
  std::string confName;
  std::string roomName;
};
RoomMeeting roomMeeting(bool en);

// A running meeting's minutes ("sync_message"'s list) and caption history
// ("subtitle_load"'s page): the world's colleagues speak in them, named in
// the window's language (by their uids without a world).
nlohmann::ordered_json aigcMinutes(const service::ScenarioWorld* world, bool en);
nlohmann::ordered_json subtitleHistory(const service::ScenarioWorld* world, bool en);
}  // namespace devhost
