/*
 * Handles two share events alike: each goes through keepEvent into messages_, is answered with an
 * empty completion, and is then passed to heard_.
 */
#include "platform/host/share_flow_events.h"

#include "platform/host/host_api_service.h"

namespace devhost {

ShareFlowEvents::ShareFlowEvents(HostApiService& api, std::function<void(const Message&)> heard)
    : heard_(std::move(heard)) {
  for (const char* event : {"multimedia_success", "update_share_status"}) {
    const std::string name = event;
    api.setEventHandler(name, [this, name](EngineId engine, const Front2NAMessage& m,
                                           HostApiService::Completion done) {
      // Missing parameters count as an empty text, which still reaches heard_.
      const std::string params = m.params.value_or("");
      keepEvent(messages_, engine, name, params, kMaxKept, kMaxParamsBytes);
      done({}, std::nullopt);
      // What is too long to keep is not acted on either.
      if (heard_ && params.size() <= kMaxParamsBytes) heard_({engine, name, params});
    });
  }
}

}  // namespace devhost
