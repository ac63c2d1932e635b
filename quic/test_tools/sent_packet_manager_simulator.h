// Drives a sent packet manager over a simulated link on a mock clock: data goes
// through a bottleneck (dropped beyond its queue limit, or dropped, duplicated
// or reordered as the link is told), the receiver acknowledges every arrival
// with all it has received, acknowledgements come back over a second link, and
// the retransmission timer fires when due.
#ifndef QUIC_TEST_TOOLS_SENT_PACKET_MANAGER_SIMULATOR_H_
#define QUIC_TEST_TOOLS_SENT_PACKET_MANAGER_SIMULATOR_H_

#include <cstdint>
#include <functional>
#include <map>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/quic_sent_packet_manager.h"
#include "quic/core/quic_time.h"
#include "quic/test_tools/mock_clock.h"
#include "quic/test_tools/simulated_link.h"

namespace net {
namespace test {

class SentPacketManagerSimulator {
 public:
  struct Link {
    QuicBandwidth bandwidth = QuicBandwidth::FromKBitsPerSecond(10000);
    // Propagation, half on the way out and half on the way back.
    QuicTime::Delta rtt = QuicTime::Delta::FromMilliseconds(50);
    // Bytes the bottleneck holds beyond the packet being serialised; 0 = unlimited.
    QuicByteCount queue_limit_bytes = 0;
    // Random fates of data packets, drawn from `seed`.
    double drop_probability = 0;
    double duplicate_probability = 0;
    double reorder_probability = 0;
    QuicTime::Delta reorder_delay = QuicTime::Delta::FromMilliseconds(10);
    uint64_t seed = 1;
  };

  SentPacketManagerSimulator(MockClock* clock, QuicSentPacketManager* manager, Link link);

  // True drops the data packet on its way (besides the random fates).
  void set_drop_filter(std::function<bool(QuicPacketNumber)> drop) { drop_ = std::move(drop); }
  // Called after every step, for tests that watch state changes.
  void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }
  // Bytes the application still has to send; unlimited by default.
  void set_bytes_to_send(QuicByteCount bytes) { bytes_to_send_ = bytes; }
  void set_packet_size(QuicPacketLength size) { packet_size_ = size; }
  void set_link_bandwidth(QuicBandwidth bandwidth) { data_link_.set_bandwidth(bandwidth); }

  void RunFor(QuicTime::Delta duration);

  uint64_t packets_sent() const { return packets_sent_; }
  uint64_t packets_dropped() const {
    return data_link_.stats().dropped + data_link_.stats().overflowed;
  }
  uint64_t retransmissions_sent() const { return retransmissions_sent_; }
  uint64_t acks_processed() const { return acks_processed_; }
  const SimulatedLink::Stats& data_link_stats() const { return data_link_.stats(); }
  QuicPacketNumber largest_received() const { return received_.Empty() ? 0 : received_.Max(); }

 private:
  void ReceiveData();
  void ReceiveAcks();
  void MaybeFireTimer();
  void SendWhileAllowed();
  void SendOnePacket(QuicPacketNumber original_packet_number, TransmissionType type);
  QuicTime NextEventTime() const;

  MockClock* clock_;
  QuicSentPacketManager* manager_;
  SimulatedLink data_link_;
  SimulatedLink ack_link_;
  std::function<bool(QuicPacketNumber)> drop_;
  std::function<void()> observer_;
  QuicByteCount bytes_to_send_;
  QuicPacketLength packet_size_;
  QuicPacketNumber next_packet_number_;
  PacketNumberQueue received_;
  // Acknowledgements on their way back, by the number their datagram carries.
  std::map<uint64_t, QuicAckFrame> acks_;
  uint64_t next_ack_id_;
  uint64_t packets_sent_;
  uint64_t retransmissions_sent_;
  uint64_t acks_processed_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_SENT_PACKET_MANAGER_SIMULATOR_H_
