#pragma once
class GlobalFloatingPanelRoutes;

// The annotation menu and the network panels as pop-ups of the floating panel.
void addMeetingExtrasFloatPages(GlobalFloatingPanelRoutes& routes);
