#include "app/meeting/windows/windows_float_pages.h"

#include <stdexcept>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/windows/zelk_meeting_detail_widget.h"

void addMeetingDetailFloatPage(GlobalFloatingPanelRoutes& routes) {
  routes.add("conf_share_detail", GlobalFloatingPanelRoutes::Arguments::object,
             [](const nlohmann::ordered_json& arguments) {
               try {
                 return ZelkMeetingDetailWidget::fromArguments(arguments);
               } catch (const std::invalid_argument& e) {
                 throw FloatingPanelRouteError(std::string("conf_share_detail: ") + e.what());
               }
             });
}
