// The connection's measuring steps of the periodic check: sampled feedback losses and the
// periodic feedback, the ping-loss histogram with the quality class, and the 3 s summary.
#include <algorithm>
#include <sstream>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/connection.h"
#include "livenet/p2p/port.h"
#include "platform/rtcbase/logging.h"

namespace cricket {

namespace {

// The kind of a context, from its offset to the local node id.
const char* ContextKind(uint32_t context, uint64_t local_node_id) {
  // Unsigned subtraction leaves the kind in the top two bits and wraps if needed. With a local id
  // of 7, context 7 is "audio-rx" and 1073741831, which is 7 + 2^30, is "audio-tx".
  switch (context - static_cast<uint32_t>(local_node_id)) {
    case 0u: return "audio-rx";
    case 1u << 30: return "audio-tx";
    case 2u << 30: return "video-rx";
    case 3u << 30: return "video-tx";
    default: return "unknown";
  }
}

}  // namespace

void Connection::SampleLossAndSendFeedback(int64_t now) {
  last_loss_sample_ms_ = now;
  if (SampleFeedbackLoss(send_lost_, send_feedback_adapter_->lost())) {
    // Assigned rather than just set, so a connection that is not selected clears the flag and
    // posts nothing.
    state_report_pending_ = selected_;
    if (selected_) PostStateReport();
  }

  zkrtn::FeedbackProxy& proxy = *feedback_proxy_;
  if (!proxy.periodic_enabled || now * 1000 - proxy.last_feedback_us < proxy.interval_us) return;
  // Stamped before the proxy is asked, so an empty answer also waits a full interval.
  proxy.last_feedback_us = now * 1000;
  std::optional<zkrtn::FeedbackProxy::FeedbackList> feedback = proxy.send_periodic_feedbacks();
  if (!feedback || feedback->empty()) return;

  std::vector<zkrtn::FeedbackFrame::ReceivedPacket> fresh;
  // The receive loss is worked out from this side's own feedback: packets it mentions are entered
  // as sent, then the same frames are fed in as if received. An entry added in the preceding round
  // is skipped, unless its received flag has changed.
  for (const auto& frame : *feedback) {
    for (const auto& entry : frame->all_packets) {
      const bool known = std::any_of(reported_packets_.begin(), reported_packets_.end(),
                                     [&](const zkrtn::FeedbackFrame::ReceivedPacket& p) {
                                       return p.sequence_number == entry.sequence_number &&
                                              p.received == entry.received;
                                     });
      if (known) continue;
      recv_feedback_adapter_->on_sent_packet(zkrtn::SentPacket{entry.sequence_number, now * 1000, 0});
      fresh.push_back(entry);
    }
  }
  reported_packets_ = std::move(fresh);

  std::vector<zkrtn::BaseFrame*> frames;
  // Borrowed for now: the adapter reads the frames while `feedback` still owns them, and they are
  // released for sending only afterwards.
  for (auto& frame : *feedback) frames.push_back(frame.get());
  recv_feedback_adapter_->on_receive_pkg(frames, now * 1000);
  SampleFeedbackLoss(recv_lost_, recv_feedback_adapter_->lost());

  for (auto& frame : *feedback) frame.release();  // now in `frames`
  // Each frame fits a packet of its own; frames are sent together while they fit.
  std::vector<zkrtn::BaseFrame*> batch;
  size_t bytes = zkrtn::Packet::kHeaderSize;
  for (zkrtn::BaseFrame* frame : frames) {
    // The header is counted once per packet, and 2 bytes on top of each frame's own size. If the
    // capacity were 1200, a batch at 900 would go out before a frame of 300 is added, since 900 +
    // 302 is over.
    const size_t size = 2 + frame->frame_size();
    if (!batch.empty() && bytes + size > kPacketCapacity) {
      SendZkrtnFrames(std::move(batch), false);
      // Gives the moved-from vector a known empty state before it is filled again.
      batch.clear();
      bytes = zkrtn::Packet::kHeaderSize;
    }
    batch.push_back(frame);
    bytes += size;
  }
  if (!batch.empty()) SendZkrtnFrames(std::move(batch), false);
}

void Connection::RebuildLossHistogram(int64_t now) {
  ping_lost_histogram_valid_ = true;
  last_histogram_ms_ = now;
  RebuildPingLostHistogram(ping_lost_histogram_, sent_pings_, now, ping_histogram_.timeout_ms());
  const TransportQuality old = transport_quality_;
  // The histogram above is rebuilt even when not selected, as the summary prints it. Dropping to
  // unknown is not signalled; once selected again, the first class other than unknown is.
  if (!selected_) {
    transport_quality_ = TRANSPORT_QUALITY_UNKNOWN;
    return;
  }
  transport_quality_ = EvaluateTransportQuality(ping_lost_histogram_, old);
  if (transport_quality_ == old) return;
  RTC_LOG(LS_WARNING) << ToString() << "TransportQuality changed "
                      << TransportQualityToString(old) << "->"
                      << TransportQualityToString(transport_quality_) << "  "
                      << ping_lost_histogram_.toString();
  SignalTransportQualityChange(this, transport_quality_);
}

void Connection::LogQosSummary(int64_t now) {
  last_qos_summary_ms_ = now;
  const ConnectionInfo info = stats();
  std::ostringstream contexts;
  for (const auto& [context, tracker] : context_trackers_) {
    contexts << ContextKind(context, port_->local_node_id()) << "[" << context
             << " sent_bytes_second:" << BitRateText(tracker.send_tracker.ComputeRate())
             << " recv_bytes_second:" << BitRateText(tracker.recv_tracker.ComputeRate()) << "] ";
  }
  const std::string line = ToString() + ": QOS summary for the last 3s: " +
                           info.toString(last_stats_) + " " + contexts.str() + " send" +
                           send_lost_.toString() + " recv" + recv_lost_.toString() + " " +
                           ping_lost_histogram_.toString();
  if (selected_) {
    RTC_LOG(LS_INFO) << line;
  } else {
    RTC_LOG(LS_VERBOSE) << line;
  }
  // Stored after the text is built, so the next summary counts its totals from here.
  last_stats_ = stats_;
}

}  // namespace cricket
