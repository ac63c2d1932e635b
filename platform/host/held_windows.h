#pragma once
// Scenarios that end in another window than the one they start in: each
// window they open is held (its picture waits), the one they end in is
// released once it shows what the scenario is about, and the others are
// closed without a picture.
#include <cstdint>
#include <functional>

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

}  // namespace devhost
