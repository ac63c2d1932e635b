#pragma once
class GlobalFloatingPanelRoutes;

// The menus of the meeting window's bars as pop-ups of the floating panel.
void addMeetingBarsFloatPages(GlobalFloatingPanelRoutes& routes);
