// The congestion controller as the sent packet manager and the pacing sender drive it.
#ifndef QUIC_CORE_CONGESTION_CONTROL_SEND_ALGORITHM_INTERFACE_H_
#define QUIC_CORE_CONGESTION_CONTROL_SEND_ALGORITHM_INTERFACE_H_

#include <string>

#include "quic/core/cached_network_parameters.h"
#include "quic/core/congestion_control/loss_detection_interface.h"
#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/quic_config_view.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

// Declares the contract between a congestion controller and the code that drives it. The driver
// reports sent packets, acks, losses and time-outs, then asks when it may send, how fast and how
// much. The types named here are needed only as pointers or references, so forward declarations
// are enough.
class QuicClock;
class QuicRandom;
class QuicUnackedPacketMap;
class RttStats;
struct QuicConnectionStats;

using CongestionControlType = int32_t;
// Create compares the requested type with these values; a number that matches none of them simply
// gets null.
constexpr CongestionControlType kCubic = 0;
constexpr CongestionControlType kReno = 2;
constexpr CongestionControlType kRenoBytes = 3;
constexpr CongestionControlType kBBR = 4;
constexpr CongestionControlType kPCC = 5;

// PacingSender charges only packets with retransmittable data against its burst and schedule.
enum HasRetransmittableData : int8_t {
  NO_RETRANSMITTABLE_DATA = 0,
  HAS_RETRANSMITTABLE_DATA = 1,
};

// Abstract base for controllers, used through a pointer by PacingSender. Implementations answer
// the const queries from state built up by the event methods, so events have to be reported in the
// order they happen.
class SendAlgorithmInterface {
 public:
  // Only BBR has a sender; any other type gives null.
  static SendAlgorithmInterface* Create(const QuicClock* clock, const RttStats* rtt_stats,
                                        const QuicUnackedPacketMap* unacked_packets,
                                        CongestionControlType type, QuicRandom* random,
                                        QuicConnectionStats* stats,
                                        QuicPacketCount initial_congestion_window);

  // Virtual so that deleting an object from Create through this interface runs the concrete
  // destructor.
  virtual ~SendAlgorithmInterface() = default;

  virtual void SetFromConfig(const QuicConfigView& config, Perspective perspective) = 0;
  // Accepts other config types by wrapping them in a QuicConfigView. The cast to the base
  // reference matters: it makes the call pick the virtual overload, where passing the wrapper
  // itself would match this template again.
  template <class Config>
  void SetFromConfig(const Config& config, Perspective perspective) {
    SetFromConfig(static_cast<const QuicConfigView&>(QuicConfigViewOf<Config>(config)),
                  perspective);
  }
  virtual void SetNumEmulatedConnections(int num_connections) = 0;
  // Acks and losses arrive together in one call, with `prior_in_flight` as the bytes in flight
  // before the event.
  virtual void OnCongestionEvent(bool rtt_updated, QuicByteCount prior_in_flight,
                                 QuicTime event_time, const SendAlgorithmPacketList& acked_packets,
                                 const SendAlgorithmPacketList& lost_packets) = 0;
  // True when the packet counts as in flight.
  virtual bool OnPacketSent(QuicTime sent_time, QuicByteCount bytes_in_flight,
                            QuicPacketNumber packet_number, QuicByteCount bytes,
                            HasRetransmittableData is_retransmittable) = 0;
  virtual void OnRetransmissionTimeout(bool packets_retransmitted) = 0;
  virtual void OnConnectionMigration() = 0;
  // PacingSender expects zero or infinite here while bytes are in flight, and asserts it.
  virtual QuicTime::Delta TimeUntilSend(QuicTime now, QuicByteCount bytes_in_flight) const = 0;
  // Takes the bytes in flight as input; PacingSender includes the packet just sent when it asks.
  virtual QuicBandwidth PacingRate(QuicByteCount bytes_in_flight) const = 0;
  virtual QuicBandwidth BandwidthEstimate() const = 0;
  // In bytes, not packets: PacingSender divides by the segment size to get its burst.
  virtual QuicByteCount GetCongestionWindow() const = 0;
  virtual bool InSlowStart() const = 0;
  // While true, PacingSender grants no new burst, even from idle.
  virtual bool InRecovery() const = 0;
  virtual QuicByteCount GetSlowStartThreshold() const = 0;
  virtual CongestionControlType GetCongestionControlType() const = 0;
  virtual void ResumeConnectionState(const CachedNetworkParameters& cached_network_params,
                                     bool max_bandwidth_resumption) = 0;
  virtual std::string GetDebugState() const = 0;
  virtual void OnApplicationLimited(QuicByteCount bytes_in_flight) = 0;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_SEND_ALGORITHM_INTERFACE_H_
