#pragma once
// The AI-minutes windows' scenarios of the development host.
#include <string>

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
}  // namespace devhost
