/*
 * Estimates packet loss on a path from what the receiver reports. on_sent_packet files packets in
 * history under their unwrapped numbers, process_feedback looks the reported numbers up there and
 * turns the matches into samples, and lost sums those samples up. None of this takes a lock, so
 * calls have to come one at a time. Asking for the loss is not a plain read: lost also trims or
 * clears the samples.
 */
#include "livenet/core/feedback/feedback_adapter.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "livenet/core/packet/frames/feedback_frame.h"
#include "livenet/core/packet/packet.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {

namespace {

constexpr int64_t kHistoryUs = 60000000;
constexpr int64_t kLateReportUs = 15000000;
constexpr int64_t kSilenceUs = 90000000;
constexpr int64_t kSampleAgeUs = 30000000;
constexpr size_t kKeptSamples = 100;
constexpr size_t kRecentReports = 3;
constexpr int64_t kReportSpreadUs = 15000000;
constexpr size_t kRecentSamples = 9;

// The cast to uint32_t keeps a negative percent from spreading its sign bits into the sample
// count. 5 percent of 200 samples is 200 in the high half and 5 in the low one.
int64_t pack(int32_t percent, size_t samples) {
  return (static_cast<int64_t>(samples) << 32) | static_cast<uint32_t>(percent);
}

}  // namespace

std::vector<FeedbackSample> PacketsFeedback::lost_with_send_info() const {
  std::vector<FeedbackSample> lost;
  for (const auto& sample : samples) {
    // on_sent_packet stores INT64_MAX as the receive time, and it stays in the sample unless the
    // report says the packet arrived.
    if (sample.receive_time_us == INT64_MAX) lost.push_back(sample);
  }
  return lost;
}

int FeedbackAdapter::on_sent_packet(const SentPacket& packet) {
  const int64_t s = unwrapper.unwrap(packet.packet_number);
  const int64_t now = rtc::TimeMicros();
  // Goes from the lowest number up and stops at the first entry young enough, so a report that
  // comes over 60 seconds after the send may find nothing.
  while (!history.empty() && now - history.begin()->second.created_us > kHistoryUs) {
    history.erase(history.begin());
  }
  if (history.count(s)) return 0;
  const bool inserted =
      history.emplace(s, PacketFeedback{now, s, packet.send_time_us, packet.size, INT64_MAX})
          .second;
  if (!inserted) {
    RTC_LOG(LS_ERROR) << "[node_id:" << node_name << "][seq:" << s
                      << "][packet_number:" << packet.packet_number << "][insert fail]";
    return -1;
  }
  // The first send starts the silence clock, so a peer that never reports still reaches the 100
  // percent case in lost.
  if (last_sent_us == 0) last_heard_us = now;
  last_sent_us = now;
  return 0;
}

int FeedbackAdapter::on_receive_pkg(const Packet& packet, int64_t receive_time_us) {
  std::vector<BaseFrame*> frames;
  for (const auto& frame : packet.frames) {
    // This check is what makes the cast to FeedbackFrame in the other overload valid.
    if (frame->type == FRAME_FEEDBACK) frames.push_back(frame.get());
  }
  return on_receive_pkg(frames, receive_time_us);
}

int FeedbackAdapter::on_receive_pkg(const std::vector<BaseFrame*>& frames,
                                    int64_t receive_time_us) {
  // A packet counts as a sign of life even when it holds no feedback frame.
  last_heard_us = rtc::TimeMicros();
  for (BaseFrame* base : frames) {
    const auto& frame = static_cast<const FeedbackFrame&>(*base);
    if (frame.status_count == 0) continue;
    process_feedback(frame, receive_time_us);
    if (feedback.samples.empty()) continue;
    feedback.feedback_time_us = receive_time_us;
    const auto acked = history.find(last_acked_sequence);
    if (acked != history.end()) feedback.last_acked_send_time_us = acked->second.send_time_us;
  }
  return 0;
}

int FeedbackAdapter::process_feedback(const FeedbackFrame& frame, int64_t receive_time_us) {
  constexpr int64_t kPeriod = FeedbackFrame::kWrapPeriodUs;
  const int64_t reference =
      int64_t{frame.reference_time} * FeedbackFrame::kReferenceTickUs + kPeriod;
  // The first report ties the peer's time scale to the local one: the base becomes its arrival
  // time, and later reports move the base by the change in reference.
  if (last_reference_us == INT64_MIN || last_reference_us == INT64_MAX) {
    receive_base_us = receive_time_us;
  } else {
    // The nearest reading of the change across the wrap.
    int64_t d = reference - last_reference_us;
    if (std::llabs(d - kPeriod) < std::llabs(d)) {
      d -= kPeriod;
    } else if (std::llabs(d + kPeriod) < std::llabs(d)) {
      // A change of two ticks minus a full period comes closer to zero with the period added, so
      // it counts as two ticks forward.
      d += kPeriod;
    }
    // Such a step back would make the base negative, so it starts again from the arrival time.
    if (d < -receive_base_us) {
      RTC_LOG(LS_WARNING) << "[node_id:" << node_name
                          << "][Unexpected feedback timestamp received.]";
      receive_base_us = receive_time_us;
    } else {
      receive_base_us += d;
    }
  }
  last_reference_us = reference;

  // Taken before the loop adds samples, so it is the report time of the newest sample from earlier
  // frames.
  const int64_t fallback =
      feedback.samples.empty() ? receive_time_us : feedback.samples.back().report_time_us;
  int64_t offset = 0;
  std::vector<int64_t> failures;
  for (const auto& entry : frame.all_packets) {
    // The same unwrapper numbers sent packets and reports, since both must arrive at the same
    // history key.
    const int64_t s = unwrapper.unwrap(entry.sequence_number);
    last_acked_sequence = std::max(last_acked_sequence, s);
    const auto found = history.find(s);
    if (found == history.end()) {
      failures.push_back(s);
      continue;
    }
    // A copy, because the entry may be erased below while the sample still needs its fields.
    const PacketFeedback sent = found->second;
    int64_t receive_time = sent.receive_time_us;
    if (entry.received) {
      offset += int64_t{entry.delta} * FeedbackFrame::kDeltaTickUs;
      receive_time = receive_base_us + offset;
      // Reported once received; a packet still missing may be reported later.
      history.erase(found);
    }
    // A loss reported over 15 seconds after the send is filed under the earlier report time, so
    // that old news does not pass for a fresh report. Sent at 10 s and reported missing at 26 s,
    // it gets the fallback, as 10 + 15 is less than 26.
    const int64_t report_time =
        entry.received || sent.send_time_us + kLateReportUs >= receive_time_us ? receive_time_us
                                                                              : fallback;
    feedback.samples.push_back({s, sent.send_time_us, sent.size, receive_time, report_time});
  }
  if (!failures.empty()) {
    std::ostringstream list;
    for (int64_t s : failures) list << s << ",";
    RTC_LOG(LS_ERROR) << "[node_id:" << node_name << "][fails_count:" << failures.size()
                      << "][fails:" << list.str() << "][Failed to lookup]";
  }
  return 0;
}

int64_t FeedbackAdapter::lost() {
  const int64_t now = rtc::TimeMicros();
  if (last_sent_us == 0) return pack(0, 0);
  auto& samples = feedback.samples;
  if (last_heard_us > 0 && now - last_heard_us > kSilenceUs) {
    samples.clear();
    return pack(100, 0);
  }
  if (samples.empty()) return pack(0, 0);
  size_t old = 0;
  // Both conditions must hold: of 150 samples that are all a minute old the newest 100 stay, while
  // 150 fresh ones all stay.
  while (samples.size() - old > kKeptSamples && samples[old].report_time_us < now - kSampleAgeUs) {
    ++old;
  }
  samples.erase(samples.begin(), samples.begin() + static_cast<long>(old));

  const size_t total = samples.size();
  const size_t lostCount = feedback.lost_with_send_info().size();
  // The cast cuts off the fraction, so 1 lost in 200 is 0.5 percent and counts as no loss.
  const auto loss = static_cast<int32_t>(static_cast<float>(lostCount) /
                                         static_cast<float>(total) * 100.0f);
  if (loss == 0) return pack(0, total);

  // When the last few reports hold no loss, the loss before them is history.
  std::vector<int64_t> reports;  // newest first
  size_t walked = 0;
  // Walks back over up to three distinct report times. With reports at 10, 12, 14 and 16 s of four
  // samples each and a loss only in the first, the walk covers 12 clean samples, the four older
  // ones are dropped and the result is 0 percent of 12.
  for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
    const bool known =
        std::find(reports.begin(), reports.end(), it->report_time_us) != reports.end();
    if (!known) {
      if (reports.size() >= kRecentReports) break;
      // Compared with the oldest time taken so far, so the limit is on the gap between
      // neighbouring reports, not on the whole span.
      if (!reports.empty() && reports.back() - it->report_time_us > kReportSpreadUs) break;
      reports.push_back(it->report_time_us);
    }
    if (it->receive_time_us == INT64_MAX) return pack(loss, total);
    ++walked;
  }
  // Nine clean samples or fewer are too little to overrule the measured loss.
  if (reports.empty() || walked <= kRecentSamples) return pack(loss, total);
  const int64_t oldest = reports.back();
  size_t drop = 0;
  while (drop < samples.size() && samples[drop].report_time_us < oldest) ++drop;
  // Removed for good, so the old loss does not come back on the next call.
  samples.erase(samples.begin(), samples.begin() + static_cast<long>(drop));
  RTC_LOG(LS_WARNING) << "[node_id:" << node_name << "]"
                      << "no packet loss in last " << reports.size()
                      << " feedbacks. total samples prev:" << total << " new:" << samples.size();
  return pack(0, samples.size());
}

}  // namespace zkrtn
