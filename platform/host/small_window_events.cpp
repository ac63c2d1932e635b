#include "platform/host/small_window_events.h"

#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

SmallWindowEvents::SmallWindowEvents(HostApiService& api) {
  for (const char* event : {"update_fullscreen_show", "show_lumshare_webview"}) {
    api.setEventHandler(event, [this, event](EngineId engine, const Front2NAMessage& m,
                                             HostApiService::Completion done) {
      std::string params = m.params.value_or("");
      if (params.size() > kMaxParamsBytes) {
        std::fprintf(stderr, "velacord-host: engine %lld %s too long (%zu bytes)\n",
                     static_cast<long long>(engine), event, params.size());
      } else {
        std::fprintf(stderr, "velacord-host: engine %lld %s %s\n", static_cast<long long>(engine),
                     event, params.c_str());
        if (requests_.size() == kMaxKept) requests_.erase(requests_.begin());
        requests_.push_back({engine, event, std::move(params)});
      }
      done({}, std::nullopt);
    });
  }
}

}  // namespace devhost
