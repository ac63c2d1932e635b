#ifndef QUIC_CORE_FRAMES_QUIC_ACK_FRAME_H_
#define QUIC_CORE_FRAMES_QUIC_ACK_FRAME_H_

#include <ostream>
#include <utility>
#include <vector>

#include "quic/core/interval_set.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

// The received packet numbers of an acknowledgement, kept as intervals.
class PacketNumberQueue {
 public:
  using const_iterator = IntervalSet<QuicPacketNumber>::const_iterator;
  using const_reverse_iterator = IntervalSet<QuicPacketNumber>::const_reverse_iterator;

  PacketNumberQueue() = default;
  PacketNumberQueue(const PacketNumberQueue&) = default;
  PacketNumberQueue(PacketNumberQueue&& other) noexcept;
  PacketNumberQueue& operator=(const PacketNumberQueue&) = default;
  PacketNumberQueue& operator=(PacketNumberQueue&& other) noexcept;

  // Keeps the storage for the next packet numbers.
  void Clear() { packet_number_intervals_.Clear(); }
  void Add(QuicPacketNumber packet_number);
  // Adds [lower, higher).
  void Add(QuicPacketNumber lower, QuicPacketNumber higher);
  void Remove(QuicPacketNumber packet_number);
  void Remove(QuicPacketNumber lower, QuicPacketNumber higher);
  bool RemoveUpTo(QuicPacketNumber higher);
  void RemoveSmallestInterval();
  bool Contains(QuicPacketNumber packet_number) const;
  bool Empty() const;
  // These three give 0 on an empty queue.
  QuicPacketNumber Min() const;
  QuicPacketNumber Max() const;
  QuicPacketNumber LastIntervalLength() const;
  size_t NumPacketsSlow() const;
  size_t NumIntervals() const;
  void Difference(const PacketNumberQueue& other);
  void Complement();

  const_iterator lower_bound(QuicPacketNumber packet_number) const;
  const_iterator begin() const { return packet_number_intervals_.begin(); }
  const_iterator end() const { return packet_number_intervals_.end(); }
  const_reverse_iterator rbegin() const { return packet_number_intervals_.rbegin(); }
  const_reverse_iterator rend() const { return packet_number_intervals_.rend(); }
  const IntervalSet<QuicPacketNumber>& intervals() const { return packet_number_intervals_; }

 private:
  IntervalSet<QuicPacketNumber> packet_number_intervals_;
};

using PacketTimeVector = std::vector<std::pair<QuicPacketNumber, QuicTime>>;

struct QuicAckFrame {
  QuicAckFrame();
  // Back to a new frame's values, keeping the storage of both lists.
  void Clear();
  QuicPacketNumber largest_observed;
  QuicTime::Delta ack_delay_time;
  PacketTimeVector received_packet_times;
  PacketNumberQueue packets;
};

// False below the peer's least awaited number; otherwise whether it is missing.
bool IsAwaitingPacket(const QuicAckFrame& ack_frame, QuicPacketNumber packet_number,
                      QuicPacketNumber peer_least_packet_awaiting_ack);

std::ostream& operator<<(std::ostream& os, const PacketNumberQueue& q);
std::ostream& operator<<(std::ostream& os, const QuicAckFrame& ack_frame);

}  // namespace net

#endif  // QUIC_CORE_FRAMES_QUIC_ACK_FRAME_H_
