/*
 * Keeps a sliding window of arrival times, one slot per unwrapped packet number, and turns ranges
 * of it into feedback frames. incoming_packet records an arrival and answers at once if the packet
 * requests feedback; send_periodic_feedbacks reports from window_start on, in as many frames as
 * needed. Both go through maybe_build_feedback_packet, which numbers the frames from one shared
 * counter and, for periodic calls, moves window_start past what it reported. Nothing here locks,
 * so calls on one proxy must not overlap.
 */
#include "livenet/core/feedback/feedback_proxy.h"

#include <algorithm>

#include "platform/rtcbase/logging.h"

namespace zkrtn {

namespace {

constexpr int64_t kMaxSlots = static_cast<int64_t>(PacketArrivalTimeMap::kMaxSlots);

bool holdsArrival(int64_t value) { return value != INT64_MIN && value != INT64_MAX; }

// What adding a packet after `gap` lost ones can add to a frame at most: the open chunk and
// the one it may spill into, a run chunk per 8191 lost, the packet's own chunk and its delta.
size_t worstGrowth(int64_t gap, bool deltas) {
  // Two bytes a chunk: a gap of 10000 with deltas gives 2 * (3 + 1) + 2 = 10.
  return 2 * static_cast<size_t>(3 + gap / static_cast<int64_t>(FeedbackFrame::kMaxRunLength)) +
         (deltas ? 2 : 0);
}

}  // namespace

void PacketArrivalTimeMap::add_packet(int64_t sequence, int64_t arrival_us) {
  if (!added) {
    added = true;
    first_sequence = sequence;
    arrival_times.assign(1, arrival_us);
    return;
  }
  int64_t pos = sequence - first_sequence;
  const auto slots = static_cast<int64_t>(arrival_times.size());
  if (pos < 0) {
    // A late number is dropped if the window would outgrow its limit: with 32763 slots from 100
    // on, 95 just fits (32763 + 5) and 90 does not.
    if (slots - pos > kMaxSlots) return;
    arrival_times.insert(arrival_times.begin(), static_cast<size_t>(-pos), kNoArrival);
    arrival_times.front() = arrival_us;
    first_sequence = sequence;
    return;
  }
  if (pos < slots) {
    arrival_times[static_cast<size_t>(pos)] = arrival_us;
    return;
  }
  if (pos >= kMaxSlots) {
    // r is how many leading slots must go for pos to land on the last allowed index. With 0 and 20
    // recorded, 32769 gives r = 2; skipping empty slots raises it to 20, and pos becomes 32749.
    int64_t r = pos - (kMaxSlots - 1);
    if (r >= slots) {
      arrival_times.clear();
      first_sequence = sequence;
      pos = 0;
    } else {
      // Also drop the empty slots that would lead the window.
      while (r < slots && !holdsArrival(arrival_times[static_cast<size_t>(r)])) ++r;
      drop_front(static_cast<size_t>(r));
      pos -= r;
    }
  }
  arrival_times.insert(arrival_times.end(),
                       static_cast<size_t>(pos) - arrival_times.size(), kNoArrival);
  arrival_times.push_back(arrival_us);
}

bool PacketArrivalTimeMap::has_arrival(int64_t sequence) const {
  if (!added || sequence < first_sequence || sequence >= end_sequence()) return false;
  return holdsArrival(arrival(sequence));
}

void PacketArrivalTimeMap::drop_front(size_t count) {
  count = std::min(count, arrival_times.size());
  arrival_times.erase(arrival_times.begin(), arrival_times.begin() + static_cast<long>(count));
  // Moves with the erase so that the remaining slots keep their numbers; once emptied, the map
  // continues from its old end.
  first_sequence += static_cast<int64_t>(count);
}

FeedbackProxy::FeedbackProxy(const FeedbackConfig* given)
    : config(given ? *given : FeedbackConfig()), interval_us(config.interval_us) {
  RTC_LOG(LS_INFO) << "[Maximum interval between feedback messages (ms): "
                   << config.max_interval_us / 1000 << "]";
}

std::optional<FeedbackProxy::FeedbackList> FeedbackProxy::incoming_packet(
    const ProbePacket& packet) {
  if (packet.arrival_time_us < 0) {
    RTC_LOG(LS_WARNING) << "Arrival time out of bounds: " << packet.arrival_time_us;
    return std::nullopt;
  }
  if (!packet.has_sequence_number) return std::nullopt;
  const int64_t s = unwrapper.unwrap(packet.sequence_number);

  if (periodic_enabled) {
    // A new window: what was reported and is older than the arrival window goes.
    const int64_t limit = packet.arrival_time_us - config.arrival_window_us;
    // Slots may go only when the whole map has been reported. Empty ones hold INT64_MIN and so
    // pass the age test too; with the default window an arrival at 7000000 gives a limit of
    // 2000000.
    if (window_start && *window_start >= arrivals.end_sequence() && limit >= 0) {
      while (!arrivals.arrival_times.empty() && arrivals.first_sequence < s &&
             arrivals.arrival_times.front() <= limit) {
        arrivals.drop_front(1);
      }
    }
    // A late number pulls the start back so that the next periodic round reports it.
    if (!window_start || s < *window_start) window_start = s;
  }

  if (arrivals.has_arrival(s)) return std::nullopt;
  arrivals.add_packet(s, packet.arrival_time_us);
  // add_packet may have refused s or dropped old slots, so the start is lifted to the first slot
  // left.
  if (!window_start || *window_start < arrivals.first_sequence) {
    window_start = arrivals.first_sequence;
  }

  if (packet.has_request && packet.request_count != 0) {
    // A count of 3 on packet 14 asks for 12 to 14; slots before 12 are dropped once the frame
    // exists.
    const int64_t begin = s - packet.request_count + 1;
    auto frame = maybe_build_feedback_packet(packet.request_deltas, begin, s + 1, false);
    if (frame) {
      if (s - packet.request_count >= arrivals.first_sequence) {
        arrivals.drop_front(static_cast<size_t>(begin - arrivals.first_sequence));
      }
      FeedbackList list;
      list.push_back(std::move(frame));
      return list;
    }
  }
  return std::nullopt;
}

std::optional<FeedbackProxy::FeedbackList> FeedbackProxy::send_periodic_feedbacks() {
  if (!window_start) return std::nullopt;
  FeedbackList list;
  const int64_t end = arrivals.end_sequence();
  while (*window_start < end) {
    auto frame = maybe_build_feedback_packet(false, *window_start, end, true);
    if (!frame) break;
    list.push_back(std::move(frame));
  }
  return list;
}

std::unique_ptr<FeedbackFrame> FeedbackProxy::maybe_build_feedback_packet(bool include_deltas,
                                                                          int64_t begin,
                                                                          int64_t end,
                                                                          bool periodic) {
  const int64_t first = arrivals.first_sequence;
  const int64_t last = arrivals.end_sequence();
  const int64_t from = std::clamp(begin, first, last);
  const int64_t to = std::clamp(end, first, last);
  int64_t next = begin;
  std::unique_ptr<FeedbackFrame> frame;
  for (int64_t s = from; s < to; ++s) {
    if (!arrivals.has_arrival(s)) continue;
    const int64_t arrival = arrivals.arrival(s);
    if (!frame) {
      frame = std::make_unique<FeedbackFrame>(true, include_deltas);
      frame->base_sequence_number = static_cast<uint32_t>(begin);
      // Whole ticks of 64000 us: an arrival at 1005000 gives 15, so the frame counts from 960000.
      frame->reference_time = static_cast<int32_t>((arrival % FeedbackFrame::kWrapPeriodUs) /
                                                   FeedbackFrame::kReferenceTickUs);
      frame->last_time_us = int64_t{frame->reference_time} * FeedbackFrame::kReferenceTickUs +
                            FeedbackFrame::kWrapPeriodUs;
      frame->feedback_count = feedback_count++;
    } else if (frame->frame_bytes + worstGrowth(s - next, include_deltas) > kMaxFeedbackBody) {
      // A frame must fit one packet: the rest goes in the next frame.
      break;
    }
    if (!frame->add_received_packet(static_cast<uint32_t>(s), arrival)) break;
    next = s + 1;
  }
  // Numbers lost after the last arrival stay out of the frame, and the next periodic window begins
  // with them, since they may still arrive.
  if (periodic) window_start = next;
  return frame;
}

}  // namespace zkrtn
