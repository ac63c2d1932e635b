#pragma once
// The message cards' scenarios: a card's file list with an upload running,
// one failed and one done, as the user leaves it right after adding files.
namespace devhost {
class HostScenarios;
void addCardScenarios(HostScenarios& scenarios);
}  // namespace devhost
