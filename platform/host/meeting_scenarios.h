#pragma once
// The meeting side windows in named states: the screen-share bar of a
// meeting in screen share with a running timer (expanded, collapsed, mini,
// in its last seconds), and the rezizodivi tool bar for a board share, a
// board viewer and an annotated screen share. The host plays the main
// meeting engine's part: it tells the window what that engine would.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"
#include "platform/host/host_scenarios.h"

namespace service {
class ScenarioWorld;
}

namespace devhost {

class HostScenarios;
struct ScenarioContext;

// A step once the main window shows the joined meeting; the window's
// picture waits until it calls `settled`, and is let go this long after.
inline constexpr int kSettledReleaseMs = 600;
using AfterJoin = std::function<void(EngineId engine, std::function<void()> settled)>;

// The main meeting window (--page /ConfMainWindow) joins the world's running
// weekly meeting as the host hands it a meeting chosen elsewhere; `then`
// (when given) plays once the user is in.
void playJoinedMeeting(ScenarioContext& context, AfterJoin then);

void addMeetingScenarios(HostScenarios& scenarios);

// What the main meeting window shows once the user is in a meeting: its
// tool bar and the members beside the content.
ScenarioState inTheMeeting(std::string what = "the main meeting window in the meeting");

// The world's running meeting as the main engine hands it to the share bar
// ("conf_info"); none without a world or that meeting.
std::optional<channels::EncodableMap> sharedMeetingInfo(const service::ScenarioWorld* world);

// Asks the colleague's process of `board` what its board holds until that
// is `want`, every 200 ms and at most `polls` times more; `done` hears what
// it last held (-1 when it cannot tell).
void whenColleagueHolds(ScenarioBoards& boards, const std::string& board, int want, int polls,
                        std::function<void(int held)> done);

// The main engine's "timer_period" for a custom timer of `expiryMs` with
// `leftMs` to go.
channels::EncodableMap timerPeriodParams(int64_t expiryMs, int64_t leftMs, bool running);

}  // namespace devhost
