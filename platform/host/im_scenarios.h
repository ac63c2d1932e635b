#pragma once
// The messaging window's scenarios: a long pinned list, folded behind the
// expand tile or expanded.
namespace devhost {
class HostScenarios;
void addImScenarios(HostScenarios& scenarios);
}  // namespace devhost
