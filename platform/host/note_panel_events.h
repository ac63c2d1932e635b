#pragma once
// The document panels of the main meeting window as the dev host takes
// them: the AI notes ("conf_open_note", "conf_open_note_and_locate", with
// the new-item notice "conf_notify_note_aigc_add" and the join-mid-way
// notice "conf_notify_note_joinmidway_change") and the
// meeting template ("conf_open_meeting_template"). The host renders them;
// here each request is noted in the log and kept, and an observer (what the
// dev host draws of the notes) hears each one kept.
#include <cstddef>
#include <functional>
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
  // Hears each request once it is kept and answered; one observer at a time.
  void setObserver(std::function<void(const Request&)> observer) { observer_ = std::move(observer); }

 private:
  std::vector<Request> requests_;
  std::function<void(const Request&)> observer_;
};

}  // namespace devhost
