/*
 * Drives a QuicSentPacketManager as a bulk sender over a modelled bottleneck, without a connection
 * or a real receiver. RunFor repeats one round: deliver due acks, fire the timer, send what is
 * allowed, then jump the clock to the next event. SendOnePacket works out at once when a packet's
 * ack will return and queues it in `acks_in_transit_`, from which DeliverDue later builds the ack
 * frame.
 */
#include "quic/test_tools/sent_packet_manager_simulator.h"

#include <algorithm>
#include <limits>

#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_packets.h"

namespace net {
namespace test {

namespace {
// Limits the ranges in one ack. DeliverDue trims the lowest from its copy, while `received_` keeps
// them all.
constexpr size_t kMaxAckRanges = 255;
}  // namespace

SentPacketManagerSimulator::SentPacketManagerSimulator(MockClock* clock,
                                                       QuicSentPacketManager* manager, Link link)
    : clock_(clock),
      manager_(manager),
      link_(link),
      bytes_to_send_(std::numeric_limits<QuicByteCount>::max()),
      packet_size_(1200),
      next_packet_number_(1),
      packets_sent_(0),
      packets_dropped_(0),
      retransmissions_sent_(0),
      acks_processed_(0) {}

void SentPacketManagerSimulator::RunFor(QuicTime::Delta duration) {
  const QuicTime end = clock_->Now() + duration;
  while (clock_->Now() < end) {
    // Acks come before the timer, so one due at the same instant can still move the timer, and
    // before sending, so that the room they free is used in this round.
    DeliverDue();
    MaybeFireTimer();
    SendWhileAllowed();
    if (observer_) observer_();
    QuicTime next = std::min(NextEventTime(), end);
    // Forces at least 1 microsecond of progress; an event that stays due would otherwise loop
    // forever at the same time.
    if (next <= clock_->Now()) next = clock_->Now() + QuicTime::Delta::FromMicroseconds(1);
    clock_->AdvanceTime(next - clock_->Now());
  }
}

QuicTime SentPacketManagerSimulator::NextEventTime() const {
  QuicTime next = QuicTime::Infinite();
  if (!acks_in_transit_.empty()) next = acks_in_transit_.front().arrival;
  const QuicTime timer = manager_->GetRetransmissionTime();
  if (timer.IsInitialized()) next = std::min(next, timer);
  // The send time matters only when there is something to send. An infinite delay is left out,
  // since an ack or the timer must come first.
  if (bytes_to_send_ > 0 || manager_->HasPendingRetransmissions()) {
    const QuicTime::Delta delay = manager_->TimeUntilSend(clock_->Now());
    if (!delay.IsInfinite()) next = std::min(next, clock_->Now() + delay);
  }
  return next;
}

void SentPacketManagerSimulator::DeliverDue() {
  while (!acks_in_transit_.empty() && acks_in_transit_.front().arrival <= clock_->Now()) {
    // Each arrival produces its own ack, covering everything received so far.
    received_.Add(acks_in_transit_.front().packet_number);
    acks_in_transit_.pop_front();
    QuicAckFrame ack;
    ack.packets = received_;
    while (ack.packets.NumIntervals() > kMaxAckRanges) ack.packets.RemoveSmallestInterval();
    ack.largest_observed = ack.packets.Max();
    ack.ack_delay_time = QuicTime::Delta::Zero();
    manager_->OnIncomingAck(ack, clock_->Now());
    ++acks_processed_;
  }
}

void SentPacketManagerSimulator::MaybeFireTimer() {
  const QuicTime timer = manager_->GetRetransmissionTime();
  if (!timer.IsInitialized() || timer > clock_->Now()) return;
  manager_->OnRetransmissionTimeout();
  // A probe goes out with new data when there is some, else with old data.
  if (bytes_to_send_ == 0) manager_->MaybeRetransmitTailLossProbe();
}

void SentPacketManagerSimulator::SendWhileAllowed() {
  for (;;) {
    // A pacing delay ends the loop just as a full window does; NextEventTime picks up the delay.
    if (!manager_->TimeUntilSend(clock_->Now()).IsZero()) return;
    if (manager_->HasPendingRetransmissions()) {
      QuicPendingRetransmission pending = manager_->NextPendingRetransmission();
      // Number 0 would make SendOnePacket treat this as new data.
      if (pending.packet_number == 0) return;
      SendOnePacket(pending.packet_number, pending.transmission_type);
      ++retransmissions_sent_;
      continue;
    }
    if (bytes_to_send_ == 0) {
      manager_->OnApplicationLimited();
      return;
    }
    SendOnePacket(0, NOT_RETRANSMISSION);
    // The minimum keeps the unsigned count from wrapping: with 500 bytes left a full 1200-byte
    // packet goes out and the count becomes 0.
    bytes_to_send_ -= std::min<QuicByteCount>(bytes_to_send_, packet_size_);
  }
}

void SentPacketManagerSimulator::SendOnePacket(QuicPacketNumber original_packet_number,
                                               TransmissionType type) {
  const QuicTime now = clock_->Now();
  SerializedPacket packet(next_packet_number_++, PACKET_4BYTE_PACKET_NUMBER, nullptr, packet_size_,
                          false, false);
  packet.encryption_level = ENCRYPTION_FORWARD_SECURE;
  if (original_packet_number == 0)
    packet.retransmittable_frames.push_back(QuicFrame(QuicPingFrame()));
  // The manager hears of the packet before the link decides to drop it, as a real sender would.
  manager_->OnPacketSent(&packet, original_packet_number, now, type, HAS_RETRANSMITTABLE_DATA);
  ClearSerializedPacket(&packet);
  ++packets_sent_;

  while (!queued_.empty() && queued_.front().first <= now) queued_.pop_front();
  QuicByteCount queued_bytes = 0;
  for (const auto& entry : queued_) queued_bytes += entry.second;
  // The new packet is not counted. With a limit of 3000 bytes, a packet finding 2400 queued is
  // accepted and one finding 3600 is dropped.
  const bool overflow = link_.queue_limit_bytes > 0 && queued_bytes > link_.queue_limit_bytes;
  if (overflow || (drop_ && drop_(packet.packet_number))) {
    ++packets_dropped_;
    return;
  }
  const QuicTime start = std::max(now, bottleneck_free_at_);
  bottleneck_free_at_ = start + link_.bandwidth.TransferTime(packet_size_);
  queued_.push_back(std::make_pair(bottleneck_free_at_, packet_size_));
  // This is when the ack returns, so the whole round trip is added. With 1 ms of transfer time and
  // an RTT of 50 ms, two packets sent together are acked after 51 ms and 52 ms.
  const QuicTime arrival = bottleneck_free_at_ + link_.rtt;
  // Arrivals keep their order: the link is one queue.
  acks_in_transit_.push_back(InTransit{arrival, packet.packet_number});
}

}  // namespace test
}  // namespace net
