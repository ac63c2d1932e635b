#pragma once
// The receiving side of the loss feedback: records when each tracked packet arrived and builds
// the feedback frames that report, for a range of packet numbers, which arrived.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "livenet/core/feedback/sequence_unwrapper.h"
#include "livenet/core/packet/frames/feedback_frame.h"

namespace zkrtn {

struct FeedbackConfig {
  int64_t arrival_window_us = 5000000;
  int64_t min_interval_us = 500000;
  int64_t max_interval_us = 2500000;
  int64_t interval_us = 1000000;
  double fraction = 0.05;
};

// Arrival times by packet number, for a window of at most 32768 numbers.
class PacketArrivalTimeMap {
 public:
  static constexpr int64_t kNoArrival = INT64_MIN;
  static constexpr size_t kMaxSlots = 32768;

  void add_packet(int64_t sequence, int64_t arrival_us);
  bool has_arrival(int64_t sequence) const;
  int64_t arrival(int64_t sequence) const { return arrival_times[sequence - first_sequence]; }
  int64_t end_sequence() const { return first_sequence + static_cast<int64_t>(arrival_times.size()); }
  // Drops `count` slots from the front.
  void drop_front(size_t count);

  std::deque<int64_t> arrival_times;
  int64_t first_sequence = 0;
  bool added = false;
};

class FeedbackProxy {
 public:
  struct ProbePacket {
    int64_t arrival_time_us = 0;
    int64_t size = 0;
    uint32_t sequence_number = 0;
    bool has_sequence_number = false;
    bool request_deltas = false;
    int32_t request_count = 0;
    bool has_request = false;
  };
  using FeedbackList = std::vector<std::unique_ptr<FeedbackFrame>>;

  // The largest feedback body that fits a fresh 1500-byte connection packet behind its header
  // and the frame's own two-byte header.
  static constexpr size_t kMaxFeedbackBody = 1500 - 16 - 2;

  explicit FeedbackProxy(const FeedbackConfig* config = nullptr);

  std::optional<FeedbackList> incoming_packet(const ProbePacket& packet);
  std::optional<FeedbackList> send_periodic_feedbacks();
  std::unique_ptr<FeedbackFrame> maybe_build_feedback_packet(bool include_deltas, int64_t begin,
                                                             int64_t end, bool periodic);

  std::string node_name;
  FeedbackConfig config;
  SequenceUnwrapper unwrapper;
  std::optional<int64_t> window_start;
  PacketArrivalTimeMap arrivals;
  uint8_t feedback_count = 0;
  int64_t interval_us;
  bool periodic_enabled = true;
  int64_t last_feedback_us = 0;
};

}  // namespace zkrtn
