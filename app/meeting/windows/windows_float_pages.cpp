/*
 * Registers the meeting detail card under "conf_share_detail", with a builder that turns the page
 * arguments into the widget, a description of those arguments and a sample.
 */
#include "app/meeting/windows/windows_float_pages.h"

#include <stdexcept>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/windows/zelk_meeting_detail_widget.h"

void addMeetingDetailFloatPage(GlobalFloatingPanelRoutes& routes) {
  routes.add("conf_share_detail", GlobalFloatingPanelRoutes::Arguments::object,
             [](const nlohmann::ordered_json& arguments) {
               try {
                 // Bad arguments surface as a route error that names the page, such as
                 // conf_share_detail: "is_anonymous" is not a truth value. Other exception types
                 // pass through unchanged.
                 return ZelkMeetingDetailWidget::fromArguments(arguments);
               } catch (const std::invalid_argument& e) {
                 throw FloatingPanelRouteError(std::string("conf_share_detail: ") + e.what());
               }
             },
             {R"("detail": the meeting ({"subject", "display_time", "location", "pin",)"
              R"( "invitation_url", "invitation_pstn": [text], ...}), "is_anonymous": true or)"
              R"( false)",
              R"({"detail":{"subject":"Weekly sync","display_time":"10:00-11:00",)"
              R"("location":"Room 3F","pin":"912 345 678",)"
              R"("invitation_url":"https://example.com/j/912345678"},"is_anonymous":false})"});
}
