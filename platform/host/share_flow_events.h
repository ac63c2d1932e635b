#pragma once
// What the dev host takes from the main meeting window's share flow: the
// outcome of the user's own share ("multimedia_success") and another
// member's share status ("update_share_status"), noted in its log and kept
// for the screen-share bar and the knowledge-share web view that a real
// host would drive.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/kept_events.h"

namespace devhost {

class HostApiService;

class ShareFlowEvents {
 public:
  // The messages kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // Parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 16384;

  // `heard` takes each message that is kept, as it comes (the user's own
  // board opens on one).
  // (engine, event, parameters as JSON text), oldest first.
  using Message = KeptEvent;

  explicit ShareFlowEvents(HostApiService& api,
                           std::function<void(const Message&)> heard = nullptr);
  const std::vector<Message>& messages() const { return messages_; }

 private:
  std::vector<Message> messages_;
  std::function<void(const Message&)> heard_;
};

}  // namespace devhost
