#pragma once
// Meetings of a given size for the main meeting window's member views: the
// world's running meeting with 3, 4 or 10 members in it, cameras on, so the
// RTC stand-in's test pattern runs in their textures; and that meeting of
// three where a colleague starts sharing a screen, a rezizodivi or a
// knowledge page once the user is in; and the meetings of 4 and 10 in
// gallery view, chosen through the title bar's display-mode menu.
#include "platform/host/meeting_scenarios.h"

namespace devhost {

class HostScenarios;
struct ScenarioContext;

void addGalleryScenarios(HostScenarios& scenarios);

// meeting-`members` (3, 4 or 10), then `then` once the meeting has settled
// in the main window: its members, media and layout in, the user's camera on.
void playRunningMeetingOf(ScenarioContext& context, int members, AfterJoin then);

}  // namespace devhost
