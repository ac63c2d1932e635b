#pragma once
// The document panels of the main meeting window as the dev host takes
// them: the AI notes ("conf_open_note", "conf_open_note_and_locate", with
// the join-mid-way notice "conf_notify_note_joinmidway_change") and the
// meeting template ("conf_open_meeting_template"). The host would render
// them; here each request is noted in the log and kept.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace devhost {

class HostApiService;

class NotePanelEvents {
 public:
  using Request = KeptEvent;
  // The requests kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // Parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 16384;

  explicit NotePanelEvents(HostApiService& api);

  // Oldest first.
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::vector<Request> requests_;
};

}  // namespace devhost
