// The meeting set-up of the runtime sits with the shell, above the meeting
// channel, which itself stands on the services that the rest of the runtime
// serves.
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/shell/app_runtime.h"

void AppRuntime::initMeetingMain() {
  if (isMeetingMainInitialized) return;
  isMeetingMainInitialized = true;
  ZelkMeetingChannel::instance();
  for (const auto& step : meetingMainSetUpSteps()) step();
}
