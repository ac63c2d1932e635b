/*
 * Keeps the packet numbers of an acknowledgement as half-open intervals and answers questions
 * about them. PacketNumberQueue turns packet numbers into [lower, higher) ranges and leaves
 * merging and cutting to IntervalSet, so the calls here mostly translate between the largest
 * number held and an exclusive end. QuicAckFrame puts such a queue beside largest_observed, the
 * delay and the receive times; adding to the queue updates none of these, so whoever fills the
 * frame sets them separately. IsAwaitingPacket consults only the queue.
 */
#include "quic/core/frames/quic_ack_frame.h"

#include "quic/base/logging.h"

namespace net {

PacketNumberQueue::PacketNumberQueue(PacketNumberQueue&& other) noexcept
    : packet_number_intervals_(std::move(other.packet_number_intervals_)) {
  // A moved-from deque is valid but its contents are unspecified, so clearing it makes the source
  // a truly empty queue.
  other.packet_number_intervals_.Clear();
}

PacketNumberQueue& PacketNumberQueue::operator=(PacketNumberQueue&& other) noexcept {
  packet_number_intervals_ = std::move(other.packet_number_intervals_);
  other.packet_number_intervals_.Clear();
  return *this;
}

void PacketNumberQueue::Add(QuicPacketNumber packet_number) {
  // A single number becomes an interval of length one: 7 is stored as [7, 8), and joins a stored
  // [5, 7) to give [5, 8).
  packet_number_intervals_.Add(packet_number, packet_number + 1);
}
void PacketNumberQueue::Add(QuicPacketNumber lower, QuicPacketNumber higher) {
  packet_number_intervals_.Add(lower, higher);
}
void PacketNumberQueue::Remove(QuicPacketNumber packet_number) {
  packet_number_intervals_.Difference(packet_number, packet_number + 1);
}
void PacketNumberQueue::Remove(QuicPacketNumber lower, QuicPacketNumber higher) {
  packet_number_intervals_.Difference(lower, higher);
}

// Drops the numbers below `higher`, which itself stays, and tells whether the minimum changed.
// With [3, 6) and [8, 9), a `higher` of 5 leaves [5, 6) and [8, 9) and gives true; a `higher` of 2
// cuts nothing and gives false.
bool PacketNumberQueue::RemoveUpTo(QuicPacketNumber higher) {
  if (Empty()) return false;
  const QuicPacketNumber old_min = Min();
  packet_number_intervals_.Difference(0, higher);
  // Empty() has to come first, because Min() on an empty queue fails its debug check.
  return Empty() || old_min != Min();
}

void PacketNumberQueue::RemoveSmallestInterval() {
  if (Empty()) {
    QUIC_LOG(FATAL) << "No intervals to remove.";
    return;
  }
  // With one interval left the erase would empty the queue, so callers need at least two.
  if (packet_number_intervals_.Size() < 2) QUIC_LOG(FATAL) << "Can't remove the last interval.";
  packet_number_intervals_.Erase(packet_number_intervals_.begin());
}

bool PacketNumberQueue::Contains(QuicPacketNumber packet_number) const {
  return packet_number_intervals_.Contains(packet_number);
}
bool PacketNumberQueue::Empty() const { return packet_number_intervals_.Empty(); }

QuicPacketNumber PacketNumberQueue::Min() const {
  if (Empty()) {
    QUIC_DCHECK(!Empty());
    return 0;
  }
  return packet_number_intervals_.begin()->min();
}

QuicPacketNumber PacketNumberQueue::Max() const {
  if (Empty()) {
    QUIC_DCHECK(!Empty());
    return 0;
  }
  // The stored end is exclusive: [3, 6) holds 5 as its largest number.
  return packet_number_intervals_.rbegin()->max() - 1;
}

QuicPacketNumber PacketNumberQueue::LastIntervalLength() const {
  if (Empty()) {
    QUIC_DCHECK(!Empty());
    return 0;
  }
  return packet_number_intervals_.rbegin()->Length();
}

size_t PacketNumberQueue::NumPacketsSlow() const {
  size_t num_packets = 0;
  // The cost grows with the number of intervals, not packets: [3, 6) and [8, 9) add up to 3 + 1 =
  // 4.
  for (const auto& interval : packet_number_intervals_) num_packets += interval.Length();
  return num_packets;
}

size_t PacketNumberQueue::NumIntervals() const { return packet_number_intervals_.Size(); }

void PacketNumberQueue::Difference(const PacketNumberQueue& other) {
  packet_number_intervals_.Difference(other.packet_number_intervals_);
}

void PacketNumberQueue::Complement() {
  if (Empty()) return;
  // The span runs from the smallest to the largest held number, so only the gaps between intervals
  // remain: [3, 6) and [8, 9) become [6, 8). A single interval has no gap and leaves the queue
  // empty.
  packet_number_intervals_.Complement(Min(), Max() + 1);
}

PacketNumberQueue::const_iterator PacketNumberQueue::lower_bound(
    QuicPacketNumber packet_number) const {
  return packet_number_intervals_.LowerBound(packet_number);
}

QuicAckFrame::QuicAckFrame() : largest_observed(0), ack_delay_time(QuicTime::Delta::Infinite()) {}

void QuicAckFrame::Clear() {
  largest_observed = 0;
  ack_delay_time = QuicTime::Delta::Infinite();
  received_packet_times.clear();
  packets.Clear();
}

bool IsAwaitingPacket(const QuicAckFrame& ack_frame, QuicPacketNumber packet_number,
                      QuicPacketNumber peer_least_packet_awaiting_ack) {
  return packet_number >= peer_least_packet_awaiting_ack &&
         !ack_frame.packets.Contains(packet_number);
}

std::ostream& operator<<(std::ostream& os, const PacketNumberQueue& q) {
  for (const auto& interval : q) {
    for (QuicPacketNumber n = interval.min(); n < interval.max(); ++n) os << n << " ";
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const QuicAckFrame& ack_frame) {
  os << "{ largest_observed: " << ack_frame.largest_observed
     << ", ack_delay_time: " << ack_frame.ack_delay_time.ToMicroseconds() << ", packets: [ "
     << ack_frame.packets << " ]"
     << ", received_packets: [ ";
  for (const auto& p : ack_frame.received_packet_times)
    os << p.first << " at " << p.second.ToDebuggingValue() << " ";
  return os << " ] }\n";
}

}  // namespace net
