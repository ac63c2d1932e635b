#pragma once
// Starting states of the work-status window ("/WorkStatusPage"): once its
// page is ready, the host plays the user's taps and its own messages, and
// holds the window's picture until the last step has settled.
namespace devhost {

class HostScenarios;

void addWorkStatusScenarios(HostScenarios& scenarios);

}  // namespace devhost
