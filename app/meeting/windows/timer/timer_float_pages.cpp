/*
 * Registers two float pages by name, each with a builder that makes a new widget: the timer
 * display from its JSON arguments, and the timer set-up page.
 */
#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/windows/timer/zelk_meeting_setup_timer_widget.h"
#include "app/meeting/windows/timer/zelk_meeting_timer_widget.h"
#include "app/meeting/windows/windows_float_pages.h"

void addMeetingTimerFloatPages(GlobalFloatingPanelRoutes& routes) {
  constexpr auto object = GlobalFloatingPanelRoutes::Arguments::object;
  routes.add(
      "conf_template_timer", object,
      [](const nlohmann::ordered_json& a) -> QWidget* { return new ZelkMeetingTimerWidget(a); },
      {R"("floatPage": true, "timerMap": the timer ({"expiry": its end, not 0, "ttl": ms left,)"
       R"( "running", "ringing": true or false, ...}), "opUserName": who set it)",
       R"({"floatPage":true,"timerMap":{"expiry":1735689900000,"ttl":300000,"running":false,)"
       R"("ringing":false},"opUserName":"Ann"})"});
  // The arguments are ignored, so the set-up page opens with its own defaults: 3 minutes and no
  // chime.
  routes.add("conf_setup_timer_page", object, [](const nlohmann::ordered_json&) -> QWidget* {
    return new ZelkMeetingSetupTimerWindow;
  });
}
