#include "platform/host/kept_events.h"

#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

void keepEvents(HostApiService& api, std::initializer_list<const char*> events,
                std::vector<KeptEvent>& kept, size_t maxKept, size_t maxParamsBytes) {
  for (const char* event : events) {
    const std::string name = event;
    api.setEventHandler(name, [&kept, name, maxKept, maxParamsBytes](
                                  EngineId engine, const Front2NAMessage& m,
                                  HostApiService::Completion done) {
      std::string params = m.params.value_or("");
      if (params.size() > maxParamsBytes) {
        std::fprintf(stderr, "velacord-host: engine %lld %s too long (%zu bytes)\n",
                     static_cast<long long>(engine), name.c_str(), params.size());
      } else {
        std::fprintf(stderr, "velacord-host: engine %lld %s %s\n", static_cast<long long>(engine),
                     name.c_str(), params.c_str());
        if (kept.size() >= maxKept) kept.erase(kept.begin());
        kept.push_back({engine, name, std::move(params)});
      }
      done({}, std::nullopt);
    });
  }
}

}  // namespace devhost
