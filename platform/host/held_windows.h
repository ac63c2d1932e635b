#pragma once
// Scenarios that end in another window than the one they start in: each
// window they open is held (its picture waits), the one they end in is
// released once it shows what the scenario is about, and the others are
// closed without a picture.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/engine_link.h"

class QObject;

namespace service {
class ScenarioWorld;
}

namespace devhost {

class DevHost;

// From the world's join until the main meeting window shows the meeting: the
// member list, and the video layout after its one-second pause.
inline constexpr int kJoinedSettleMs = 3000;

void hold(DevHost& host, EngineId engine);
void release(DevHost& host, EngineId engine);
// Closes `engine` when it is still open; `unexpected` names a window that
// should have been closed by now, which is then reported.
void closeHeld(DevHost& host, EngineId engine, const char* unexpected = nullptr);

// Calls `done` (on `context`'s thread) once the world counts its own user in
// conference `cid`, or after 15 s, reporting that the join did not come.
void whenJoined(QObject* context, const service::ScenarioWorld* world, int64_t cid,
                std::function<void()> done);

// How long a scenario's state may take to come before its picture is taken
// anyway, and reported.
inline constexpr int kStateCeilingMs = 20000;

// Says in the host's log that the state a scenario waits for, `what`, never
// came ("velacord-host: the scenario's state never came: WHAT"), so that a
// picture taken anyway is known as not the scenario's (scripts/screenshots
// fails such a run).
void reportStateNeverCame(const std::string& what);

// Calls `done(true)` once the window of `engine` shows a view named `view`;
// after `ceilingMs`, or once the engine is gone, reports the state `what` as
// never come and calls `done(false)`.
void whenShown(DevHost& host, EngineId engine, const std::string& view, const std::string& what,
               std::function<void(bool shown)> done, int ceilingMs = kStateCeilingMs);

}  // namespace devhost
