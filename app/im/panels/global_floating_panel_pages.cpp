#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/bars/bars_float_pages.h"

void registerGlobalFloatingPanelPages(GlobalFloatingPanelRoutes& routes) {
  addMeetingBarsFloatPages(routes);
}
