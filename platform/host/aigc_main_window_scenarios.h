#pragma once
// The main meeting window's AI-minutes tool-bar button and screenshot
// button in each of their states, and the bar with minutes written
// (--scenario meeting-aigc-...).
namespace devhost {
class HostScenarios;
void addAigcMainWindowScenarios(HostScenarios& scenarios);
}  // namespace devhost
