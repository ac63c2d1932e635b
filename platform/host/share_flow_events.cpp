#include "platform/host/share_flow_events.h"

#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

ShareFlowEvents::ShareFlowEvents(HostApiService& api) {
  for (const char* event : {"multimedia_success", "update_share_status"}) {
    const std::string name = event;
    api.setEventHandler(name, [this, name](EngineId engine, const Front2NAMessage& m,
                                           HostApiService::Completion done) {
      std::string params = m.params.value_or("");
      if (params.size() > kMaxParamsBytes) {
        std::fprintf(stderr, "velacord-host: engine %lld %s too long (%zu bytes)\n",
                     static_cast<long long>(engine), name.c_str(), params.size());
        done({}, std::nullopt);
        return;
      }
      std::fprintf(stderr, "velacord-host: engine %lld %s %s\n", static_cast<long long>(engine),
                   name.c_str(), params.c_str());
      if (messages_.size() == kMaxKept) messages_.erase(messages_.begin());
      messages_.push_back({engine, name, std::move(params)});
      done({}, std::nullopt);
    });
  }
}

}  // namespace devhost
