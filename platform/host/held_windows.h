#pragma once
// Scenarios that end in another window than the one they start in: each
// window they open is held (its picture waits), the one they end in is
// released once it shows what the scenario is about, and the others are
// closed without a picture.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/engine_link.h"

class QObject;

namespace service {
class ScenarioWorld;
}

namespace devhost {

class DevHost;
class WindowEvents;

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

// A scenario's own state is still coming this long after its first window
// is ready only when it will not come: the longest scripts (a board drawn on
// by both sides, AI minutes with their steps) reach theirs well within it,
// and the host gives up on its picture a while later.
inline constexpr int kScenarioStateCeilingMs = 45000;

// The picture of every window whose page gets ready from now on waits until
// one of them shows each of `views` (views by their object names, as
// whenShown asks); then that window is released, and the others are closed
// without a picture once it has written its own (its engine is gone). After
// `ceilingMs` without it, the state `what` is reported as never come and
// they are all released. `done` hears whether it came.
void holdUntilStateShown(DevHost& host, WindowEvents& windows, std::vector<std::string> views,
                         std::string what, std::function<void(bool reached)> done = nullptr,
                         int ceilingMs = kScenarioStateCeilingMs);

}  // namespace devhost
