#include "platform/host/note_panel_events.h"

namespace devhost {

NotePanelEvents::NotePanelEvents(HostApiService& api) {
  keepEvents(api,
             {"conf_open_note", "conf_open_note_and_locate", "conf_notify_note_joinmidway_change",
              "conf_open_meeting_template"},
             requests_, kMaxKept, kMaxParamsBytes);
}

}  // namespace devhost
