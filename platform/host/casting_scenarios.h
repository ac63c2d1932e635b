#pragma once
// The casting scenarios: the state of the host's scripted audio driver.
namespace devhost {

class HostScenarios;

void addCastingScenarios(HostScenarios& scenarios);

}  // namespace devhost
