#pragma once
// Meetings of a given size for the main meeting window's member views: the
// world's running meeting with 3, 4 or 10 members in it, cameras on, so the
// RTC stand-in's test pattern runs in their textures; and that meeting of
// three where a colleague starts sharing a screen, a rezizodivi or a
// knowledge page once the user is in; and the meetings of 4 and 10 in
// gallery view, chosen through the title bar's display-mode menu.
namespace devhost {

class HostScenarios;

void addGalleryScenarios(HostScenarios& scenarios);

}  // namespace devhost
