// Drives a sent packet manager over a simulated bottleneck link on a mock clock:
// packets queue at the bottleneck (dropped beyond its queue limit or when a test
// says so), every arrival is acknowledged, acknowledgements come back after the
// propagation RTT, and the retransmission timer fires when due.
#ifndef QUIC_TEST_TOOLS_SENT_PACKET_MANAGER_SIMULATOR_H_
#define QUIC_TEST_TOOLS_SENT_PACKET_MANAGER_SIMULATOR_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <set>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/quic_sent_packet_manager.h"
#include "quic/core/quic_time.h"
#include "quic/test_tools/mock_clock.h"

namespace net {
namespace test {

class SentPacketManagerSimulator {
 public:
  struct Link {
    QuicBandwidth bandwidth = QuicBandwidth::FromKBitsPerSecond(10000);
    QuicTime::Delta rtt = QuicTime::Delta::FromMilliseconds(50);
    // Bytes the bottleneck holds beyond the packet being serialised; 0 = unlimited.
    QuicByteCount queue_limit_bytes = 0;
  };

  SentPacketManagerSimulator(MockClock* clock, QuicSentPacketManager* manager, Link link);

  // True drops the packet on the way to the receiver.
  void set_drop_filter(std::function<bool(QuicPacketNumber)> drop) { drop_ = std::move(drop); }
  // Called after every step, for tests that watch state changes.
  void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }
  // Bytes the application still has to send; unlimited by default.
  void set_bytes_to_send(QuicByteCount bytes) { bytes_to_send_ = bytes; }
  void set_packet_size(QuicPacketLength size) { packet_size_ = size; }
  void set_link_bandwidth(QuicBandwidth bandwidth) { link_.bandwidth = bandwidth; }

  void RunFor(QuicTime::Delta duration);

  uint64_t packets_sent() const { return packets_sent_; }
  uint64_t packets_dropped() const { return packets_dropped_; }
  uint64_t retransmissions_sent() const { return retransmissions_sent_; }
  uint64_t acks_processed() const { return acks_processed_; }
  QuicPacketNumber largest_received() const { return received_.Empty() ? 0 : received_.Max(); }

 private:
  struct InTransit {
    QuicTime arrival;
    QuicPacketNumber packet_number;
  };

  void DeliverDue();
  void MaybeFireTimer();
  void SendWhileAllowed();
  void SendOnePacket(QuicPacketNumber original_packet_number, TransmissionType type);
  QuicTime NextEventTime() const;

  MockClock* clock_;
  QuicSentPacketManager* manager_;
  Link link_;
  std::function<bool(QuicPacketNumber)> drop_;
  std::function<void()> observer_;
  QuicByteCount bytes_to_send_;
  QuicPacketLength packet_size_;
  QuicPacketNumber next_packet_number_;
  QuicTime bottleneck_free_at_;
  // Acknowledgements in arrival order at the sender.
  std::deque<InTransit> acks_in_transit_;
  // Departures from the bottleneck, to account its queue.
  std::deque<std::pair<QuicTime, QuicPacketLength>> queued_;
  PacketNumberQueue received_;
  uint64_t packets_sent_;
  uint64_t packets_dropped_;
  uint64_t retransmissions_sent_;
  uint64_t acks_processed_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_SENT_PACKET_MANAGER_SIMULATOR_H_
