// A congestion controller with a fixed window and rate that records what it is told.
#ifndef QUIC_TEST_TOOLS_RECORDING_SEND_ALGORITHM_H_
#define QUIC_TEST_TOOLS_RECORDING_SEND_ALGORITHM_H_

#include <string>
#include <vector>

#include "quic/core/congestion_control/send_algorithm_interface.h"

namespace net {
namespace test {

// Answers depend only on the public fields, which a test may change at any moment. Acks, losses
// and timeouts are counted or stored but never alter the window, the rate or the recovery state.
class RecordingSendAlgorithm : public SendAlgorithmInterface {
 public:
  // Holds the packet lists by value, so they can be read after the call that reported them.
  struct CongestionEvent {
    bool rtt_updated;
    QuicByteCount prior_in_flight;
    SendAlgorithmPacketList acked;
    SendAlgorithmPacketList lost;
  };

  void SetFromConfig(const QuicConfigView&, Perspective) override { ++configured; }
  void SetNumEmulatedConnections(int n) override { emulated_connections = n; }
  void OnCongestionEvent(bool rtt_updated, QuicByteCount prior_in_flight, QuicTime,
                         const SendAlgorithmPacketList& acked,
                         const SendAlgorithmPacketList& lost) override {
    events.push_back(CongestionEvent{rtt_updated, prior_in_flight, acked, lost});
  }
  bool OnPacketSent(QuicTime, QuicByteCount, QuicPacketNumber, QuicByteCount,
                    HasRetransmittableData retransmittable) override {
    ++packets_sent;
    // A packet without retransmittable data, such as a bare ack, gives false but is still counted
    // above.
    return retransmittable == HAS_RETRANSMITTABLE_DATA;
  }
  void OnRetransmissionTimeout(bool) override { ++retransmission_timeouts; }
  void OnConnectionMigration() override { ++migrations; }
  QuicTime::Delta TimeUntilSend(QuicTime, QuicByteCount bytes_in_flight) const override {
    // Infinite means that waiting will not help: bytes in flight must fall or the window must
    // grow. With the default window of 146000, 145999 bytes in flight still allow a send, so a
    // whole packet may overshoot the window; 146000 do not.
    return bytes_in_flight < window ? QuicTime::Delta::Zero() : QuicTime::Delta::Infinite();
  }
  QuicBandwidth PacingRate(QuicByteCount) const override { return rate; }
  QuicBandwidth BandwidthEstimate() const override { return rate; }
  QuicByteCount GetCongestionWindow() const override { return window; }
  bool InSlowStart() const override { return false; }
  bool InRecovery() const override { return in_recovery; }
  QuicByteCount GetSlowStartThreshold() const override { return 0; }
  // Callers that branch on the type treat this as BBR, though no BBR logic runs here.
  CongestionControlType GetCongestionControlType() const override { return kBBR; }
  void ResumeConnectionState(const CachedNetworkParameters&, bool) override { ++resumed; }
  std::string GetDebugState() const override { return "recording"; }
  void OnApplicationLimited(QuicByteCount) override { ++app_limited; }

  QuicByteCount window = 100 * 1460;
  // 1460 bytes per 10 ms.
  QuicBandwidth rate = QuicBandwidth::FromBitsPerSecond(1168000);
  bool in_recovery = false;
  // One entry per OnCongestionEvent call, in call order; nothing here clears it.
  std::vector<CongestionEvent> events;
  int configured = 0;
  int emulated_connections = 0;
  int packets_sent = 0;
  int retransmission_timeouts = 0;
  int migrations = 0;
  int resumed = 0;
  int app_limited = 0;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_RECORDING_SEND_ALGORITHM_H_
