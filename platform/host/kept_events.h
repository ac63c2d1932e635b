#pragma once
// The dev host answers some engine events only so that tests can read what
// a real host would have acted on: each is noted in its log and kept, newest
// last, within bounds.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

struct KeptEvent {
  EngineId engine;
  std::string event;
  std::string params;  // JSON text, "" for none
  bool operator==(const KeptEvent&) const = default;
};

// Keeps one event in `kept` as `keepEvents` does, without answering it.
// False when its parameters were too long to keep.
bool keepEvent(std::vector<KeptEvent>& kept, EngineId engine, const std::string& event,
               std::string params, size_t maxKept, size_t maxParamsBytes);

// Answers each of `events` with an empty success and keeps it in `kept`,
// dropping the oldest beyond `maxKept`; parameters over `maxParamsBytes` are
// noted as too long and not kept. `kept` must outlive `api`'s handlers.
void keepEvents(HostApiService& api, std::initializer_list<const char*> events,
                std::vector<KeptEvent>& kept, size_t maxKept, size_t maxParamsBytes);

}  // namespace devhost
