#pragma once
#include "platform/host/meeting_scenarios.h"

// The main meeting window in its small forms: the running meeting of four
// once the user is in, the window made small (200 x 144) or following the
// user's own screen sharing (the 200 x 40 strip), as the host's style
// change asks for it.
namespace devhost {

class HostScenarios;
struct ScenarioContext;

void addMainWindowScenarios(HostScenarios& scenarios);

// meeting-4 with AI minutes offered for video meetings but not started, and
// `then` (when given) once it has settled in the main window; false, with a
// line on stderr, without the scenario world or its configuration.
bool playMeetingOfferingMinutes(ScenarioContext& context, AfterJoin then = nullptr);

}  // namespace devhost
