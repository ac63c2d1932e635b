#pragma once
// The AI-minutes windows' scenarios of the development host.
namespace devhost {
class HostScenarios;
void addAigcScenarios(HostScenarios& scenarios);
}  // namespace devhost
