#pragma once
// The main meeting window's AI-minutes tool-bar button and screenshot
// button in each of their states (--scenario meeting-aigc-...).
namespace devhost {
class HostScenarios;
void addAigcMainWindowScenarios(HostScenarios& scenarios);
}  // namespace devhost
