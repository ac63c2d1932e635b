#include "platform/host/main_window_scenarios.h"

#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// Once the main window shows the meeting (it has taken its default size
// by then), asks its engine for a window style, as the host does when its
// window changes. The observer stays with the host; it acts once.
void styleOnceShown(WindowEvents& windows, int64_t style) {
  auto done = std::make_shared<bool>(false);
  windows.addMeetingCommandObserver([&windows, style, done](EngineId engine,
                                                            const std::string& command,
                                                            const channels::EncodableValue&) {
    if (*done || command != "show_conf_main_page") return;
    *done = true;
    QTimer::singleShot(0, &windows, [&windows, engine, style] {
      windows.deliverMeetingCommand(
          engine, "conf_main_window_event_change_style",
          channels::EncodableValue(channels::EncodableMap{{"style", style}}));
    });
  });
}

void playSmallMeeting(ScenarioContext& context, const HostScenarios* scenarios, int64_t style) {
  const HostScenario* meeting = scenarios ? scenarios->find("meeting-4") : nullptr;
  if (!context.world || !meeting) {
    std::fprintf(stderr, "velacord-host: the small meeting window needs the scenario world\n");
    return;
  }
  styleOnceShown(context.windows, style);
  meeting->setUp(context);
}

}  // namespace

void addMainWindowScenarios(HostScenarios& scenarios) {
  const HostScenarios* registry = &scenarios;
  // The host's style indexes: 1 small, 3 screen share.
  scenarios.add({"meeting-small",
                 "main meeting window (--page /ConfMainWindow): meeting-4 once the user is in, the "
                 "window made small",
                 [registry](ScenarioContext& c) { playSmallMeeting(c, registry, 1); }});
  scenarios.add({"meeting-small-sharing",
                 "main meeting window (--page /ConfMainWindow): meeting-4 once the user is in, the "
                 "window following the user's own screen sharing",
                 [registry](ScenarioContext& c) { playSmallMeeting(c, registry, 3); }});
}

}  // namespace devhost
