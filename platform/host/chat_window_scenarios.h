#pragma once
// The in-meeting chat window's scenarios of the development host.
namespace devhost {
class HostScenarios;
void addChatWindowScenarios(HostScenarios& scenarios);
}  // namespace devhost
