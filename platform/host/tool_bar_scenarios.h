#pragma once
// The main meeting window's tool bar under the service's idle warning: the
// weekly meeting joined as "meeting-joined" does, after which the service
// finds it idle and asks whether to keep it, so the hang-up reminder counts
// down above the bar.
namespace devhost {

class HostScenarios;

void addToolBarScenarios(HostScenarios& scenarios);

}  // namespace devhost
