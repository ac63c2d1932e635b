#include "platform/host/note_panel_events.h"

#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

NotePanelEvents::NotePanelEvents(HostApiService& api) {
  for (const char* event : {"conf_open_note", "conf_open_note_and_locate",
                            "conf_notify_note_joinmidway_change", "conf_open_meeting_template"}) {
    api.setEventHandler(event, [this, event](EngineId engine, const Front2NAMessage& m,
                                             HostApiService::Completion done) {
      std::string params = m.params.value_or("");
      if (params.size() > kMaxParamsBytes) {
        std::fprintf(stderr, "velacord-host: engine %lld %s too long (%zu bytes)\n",
                     static_cast<long long>(engine), event, params.size());
        done({}, std::nullopt);
        return;
      }
      std::fprintf(stderr, "velacord-host: engine %lld %s %s\n", static_cast<long long>(engine),
                   event, params.c_str());
      if (requests_.size() == kMaxKept) requests_.erase(requests_.begin());
      requests_.push_back({engine, event, std::move(params)});
      done({}, std::nullopt);
    });
  }
}

}  // namespace devhost
