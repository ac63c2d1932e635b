#pragma once
// The incoming-call window (--page CalledMainWindow) as the dev host rings
// it: once the page is ready the host sends the ringing conference as
// "conf_called_change", a call of 2, 3 or 13 members or a meeting.
namespace devhost {

class HostScenarios;

void addCalledWindowScenarios(HostScenarios& scenarios);

}  // namespace devhost
