#pragma once
// The main meeting window in its small forms: the running meeting of four
// once the user is in, the window made small (200 x 144) or following the
// user's own screen sharing (the 200 x 40 strip), as the host's style
// change asks for it.
namespace devhost {

class HostScenarios;

void addMainWindowScenarios(HostScenarios& scenarios);

}  // namespace devhost
