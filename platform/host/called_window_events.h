#pragma once
// The incoming-call window (--page CalledMainWindow) as the dev host rings
// it: once the page is ready the host sends the ringing conference as
// "conf_called_change", a call of 2, 3 or 13 members or a meeting; then, on
// request, accepts it, declines it from the host's side or reports the
// window closed. The incoming-call scenarios of the main meeting window
// (--page /ConfMainWindow) have the world ring the user instead.
namespace devhost {

class HostScenarios;

void addCalledWindowScenarios(HostScenarios& scenarios);

}  // namespace devhost
