/*
 * Takes two window requests through one handler body that records, answers and then passes on each
 * of them, in that order.
 */
#include "platform/host/small_window_events.h"

#include "platform/host/host_api_service.h"

namespace devhost {

SmallWindowEvents::SmallWindowEvents(HostApiService& api, std::function<void(const Request&)> heard)
    : heard_(std::move(heard)) {
  for (const char* event : {"update_fullscreen_show", "show_lumshare_webview"}) {
    const std::string name = event;
    api.setEventHandler(name, [this, name](EngineId engine, const Front2NAMessage& m,
                                           HostApiService::Completion done) {
      // A request without parameters becomes one with an empty text, so it too is kept and passed
      // to heard_.
      const std::string params = m.params.value_or("");
      keepEvent(requests_, engine, name, params, kMaxKept, kMaxParamsBytes);
      done({}, std::nullopt);
      // What is too long to keep is not acted on either.
      if (heard_ && params.size() <= kMaxParamsBytes) heard_({engine, name, params});
    });
  }
}

}  // namespace devhost
