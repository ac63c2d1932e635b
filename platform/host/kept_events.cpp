/*
 * Logs engine events to stderr and keeps them in a bounded list owned by the caller; the
 * registered handlers pass each event through the same function, then answer it.
 */
#include "platform/host/kept_events.h"

#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

bool keepEvent(std::vector<KeptEvent>& kept, EngineId engine, const std::string& event,
               std::string params, size_t maxKept, size_t maxParamsBytes) {
  if (params.size() > maxParamsBytes) {
    std::fprintf(stderr, "velacord-host: engine %lld %s too long (%zu bytes)\n",
                 static_cast<long long>(engine), event.c_str(), params.size());
    return false;
  }
  std::fprintf(stderr, "velacord-host: engine %lld %s %s\n", static_cast<long long>(engine),
               event.c_str(), params.c_str());
  // The oldest entry goes before the new one is added, so the list never exceeds the bound: with
  // 256 kept, the 257th event pushes out the first.
  if (kept.size() >= maxKept) kept.erase(kept.begin());
  kept.push_back({engine, event, std::move(params)});
  return true;
}

void keepEvents(HostApiService& api, std::initializer_list<const char*> events,
                std::vector<KeptEvent>& kept, size_t maxKept, size_t maxParamsBytes) {
  for (const char* event : events) {
    const std::string name = event;
    api.setEventHandler(name, [&kept, name, maxKept, maxParamsBytes](
                                  EngineId engine, const Front2NAMessage& m,
                                  HostApiService::Completion done) {
      // The result is ignored: an event too long to keep still gets its empty success.
      keepEvent(kept, engine, name, m.params.value_or(""), maxKept, maxParamsBytes);
      done({}, std::nullopt);
    });
  }
}

}  // namespace devhost
