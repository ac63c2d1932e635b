/*
 * Fills the route table by passing it to one registration function per area. Names must be unique
 * across the areas: a second add of the same name raises, which ends the registration before the
 * remaining areas have joined.
 */
#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_popup_view.h"
#include "app/meeting/bars/bars_float_pages.h"
#include "app/meeting/content/members/conf_member_rename_dialog.h"
#include "app/meeting/extras/extras_float_pages.h"
#include "app/meeting/windows/dial/conf_desktop_dial_page.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_menus.h"
#include "app/meeting/windows/windows_float_pages.h"

void registerGlobalFloatingPanelPages(GlobalFloatingPanelRoutes& routes) {
  addMeetingBarsFloatPages(routes);
  addMeetingExtrasFloatPages(routes);
  addMeetingDetailFloatPage(routes);
  addMeetingTimerFloatPages(routes);
  addRezizOdiviMenuFloatPage(routes);
  addMeetingDialFloatPage(routes);
  addMeetingContentFloatPages(routes);
  addAigcFloatPages(routes);
}
