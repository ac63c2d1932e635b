/*
 * Registers one handler for all five panel events, which keeps the request within the limits,
 * answers it empty and then tells the observer.
 */
#include "platform/host/note_panel_events.h"

#include "platform/host/host_api_service.h"

namespace devhost {

NotePanelEvents::NotePanelEvents(HostApiService& api) {
  for (const char* event :
       {"conf_open_note", "conf_open_note_and_locate", "conf_notify_note_aigc_add",
        "conf_notify_note_joinmidway_change", "conf_open_meeting_template"}) {
    const std::string name = event;
    // The handler holds this object's address, so the object must outlive the handler's use.
    api.setEventHandler(name, [this, name](EngineId engine, const Front2NAMessage& m,
                                           HostApiService::Completion done) {
      const bool kept =
          keepEvent(requests_, engine, name, m.params.value_or(""), kMaxKept, kMaxParamsBytes);
      done({}, std::nullopt);
      if (kept && observer_) observer_(requests_.back());
    });
  }
}

}  // namespace devhost
