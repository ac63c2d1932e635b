#pragma once
class GlobalFloatingPanelRoutes;

// The meeting detail card as a pop-up of the floating panel.
void addMeetingDetailFloatPage(GlobalFloatingPanelRoutes& routes);

// The meeting timer's display and set-up panels.
void addMeetingTimerFloatPages(GlobalFloatingPanelRoutes& routes);
