/*
 * Sits between the packet sender and a congestion controller, deciding when the next packet may
 * leave. OnPacketSent advances an ideal send time by the time each packet takes at the pacing
 * rate, and TimeUntilSend turns that ideal time into a delay. A small stock of burst tokens lets
 * packets bypass the schedule, and a loss empties it. The two methods also share the flag that
 * records whether pacing held a packet back, so TimeUntilSend is meant to be asked before a send
 * and OnPacketSent told after it.
 */
#include "quic/core/congestion_control/pacing_sender.h"

#include <algorithm>

#include "quic/base/logging.h"

namespace net {

namespace {
constexpr uint32_t kInitialUnpacedBurst = 10;
// Waits of up to this many microseconds are not worth a timer: with the ideal time 1000 us ahead
// the packet goes now, with 1001 us ahead it is delayed.
constexpr int64_t kAlarmGranularityUs = 1000;
}  // namespace

PacingSender::PacingSender()
    : sender_(nullptr),
      max_pacing_rate_(QuicBandwidth::Zero()),
      burst_tokens_(kInitialUnpacedBurst),
      was_last_send_delayed_(false) {}

void PacingSender::set_sender(SendAlgorithmInterface* sender) {
  QUIC_DCHECK(sender != nullptr);
  sender_ = sender;
}

// Without a sender there is nothing to pace; every operation stops there.
void PacingSender::OnCongestionEvent(bool rtt_updated, QuicByteCount prior_in_flight,
                                     QuicTime event_time,
                                     const SendAlgorithmPacketList& acked_packets,
                                     const SendAlgorithmPacketList& lost_packets) {
  QUIC_DCHECK(sender_ != nullptr);
  if (sender_ == nullptr) return;
  // A loss ends any unpaced burst at once, so the packets that follow are spaced out.
  if (!lost_packets.empty()) burst_tokens_ = 0;
  sender_->OnCongestionEvent(rtt_updated, prior_in_flight, event_time, acked_packets, lost_packets);
}

bool PacingSender::OnPacketSent(QuicTime sent_time, QuicByteCount bytes_in_flight,
                                QuicPacketNumber packet_number, QuicByteCount bytes,
                                HasRetransmittableData has_retransmittable_data) {
  QUIC_DCHECK(sender_ != nullptr);
  if (sender_ == nullptr) return false;
  // The controller hears of every packet before the pacing state is touched; packets without
  // retransmittable data stop right after this and use up neither tokens nor schedule.
  const bool in_flight = sender_->OnPacketSent(sent_time, bytes_in_flight, packet_number, bytes,
                                               has_retransmittable_data);
  if (has_retransmittable_data != HAS_RETRANSMITTABLE_DATA) return in_flight;
  // `bytes_in_flight` excludes this packet, so zero means it is the first after an idle spell. A
  // window of 4 segments gives 4 tokens, a window of 50 gives 10, and this packet then spends one
  // of them.
  if (bytes_in_flight == 0 && !sender_->InRecovery()) {
    // Idle: let a burst of up to one initial window go out unpaced.
    burst_tokens_ = static_cast<uint32_t>(std::min<QuicByteCount>(
        kInitialUnpacedBurst, sender_->GetCongestionWindow() / kMaxSegmentSize));
  }
  if (burst_tokens_ > 0) {
    --burst_tokens_;
    // Clearing the schedule makes the first packet after the burst start from its own send time
    // rather than from an old ideal time.
    ideal_next_packet_send_time_ = QuicTime::Zero();
    last_delayed_packet_sent_time_ = QuicTime::Zero();
    was_last_send_delayed_ = false;
    return in_flight;
  }
  // The rate is asked for with this packet counted in. At 10 Mbit/s a 1250-byte packet takes 1000
  // us.
  const QuicTime::Delta delay = PacingRate(bytes_in_flight + bytes).TransferTime(bytes);
  if (was_last_send_delayed_) {
    // Behind schedule: the schedule advances by the transfer time alone.
    ideal_next_packet_send_time_ = ideal_next_packet_send_time_ + delay;
    // Catching up ends once the schedule is ahead of the clock, or when the gap since the last
    // delayed packet exceeds one transfer time. Example: ideal 10000 us, timer fires at 13000 us,
    // transfer time 1000 us. Packets sent at 13000 move the ideal time to 11000, 12000, 13000 and
    // then 14000, where the flag is cleared.
    if (sent_time < ideal_next_packet_send_time_ ||
        (last_delayed_packet_sent_time_.IsInitialized() &&
         sent_time > last_delayed_packet_sent_time_ + delay)) {
      was_last_send_delayed_ = false;
      last_delayed_packet_sent_time_ = QuicTime::Zero();
    } else {
      last_delayed_packet_sent_time_ = sent_time;
    }
  } else {
    // Taking the later of the two times keeps unused time from piling up as credit for a later
    // burst.
    ideal_next_packet_send_time_ = std::max(ideal_next_packet_send_time_, sent_time) + delay;
  }
  return in_flight;
}

QuicTime::Delta PacingSender::TimeUntilSend(QuicTime now, QuicByteCount bytes_in_flight) {
  QUIC_DCHECK(sender_ != nullptr);
  if (sender_ == nullptr) return QuicTime::Delta::Infinite();
  const QuicTime::Delta time_until_send = sender_->TimeUntilSend(now, bytes_in_flight);
  // With nothing in flight or tokens left, pacing adds no delay and the controller's own answer
  // stands.
  if (bytes_in_flight == 0 || burst_tokens_ > 0) return time_until_send;
  if (!time_until_send.IsZero()) {
    // With bytes in flight the controller is expected to answer either zero or infinite, the
    // latter meaning blocked until something changes; a finite wait would be skipped past the
    // schedule below.
    QUIC_DCHECK(time_until_send.IsInfinite());
    return time_until_send;
  }
  if (ideal_next_packet_send_time_ > now + QuicTime::Delta::FromMicroseconds(kAlarmGranularityUs)) {
    QUIC_VLOG(1) << "Delaying packet: " << (ideal_next_packet_send_time_ - now).ToMicroseconds();
    // Tells the next OnPacketSent that lateness came from waiting on the schedule, so it may catch
    // up.
    was_last_send_delayed_ = true;
    return ideal_next_packet_send_time_ - now;
  }
  QUIC_VLOG(1) << "Sending packet now";
  return QuicTime::Delta::Zero();
}

QuicBandwidth PacingSender::PacingRate(QuicByteCount bytes_in_flight) const {
  QUIC_DCHECK(sender_ != nullptr);
  if (sender_ == nullptr) return QuicBandwidth::Zero();
  if (!max_pacing_rate_.IsZero()) {
    return std::min(max_pacing_rate_, sender_->PacingRate(bytes_in_flight));
  }
  return sender_->PacingRate(bytes_in_flight);
}

}  // namespace net
