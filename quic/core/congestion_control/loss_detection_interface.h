// How the sent packet manager asks which packets are lost.
#ifndef QUIC_CORE_CONGESTION_CONTROL_LOSS_DETECTION_INTERFACE_H_
#define QUIC_CORE_CONGESTION_CONTROL_LOSS_DETECTION_INTERFACE_H_

#include <utility>
#include <vector>

#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicUnackedPacketMap;
class RttStats;

enum LossDetectionType : int32_t {
  LOSS_DETECTION_FACK = 0,
  LOSS_DETECTION_TIME = 1,
  LOSS_DETECTION_ADAPTIVE_TIME = 2,
  LOSS_DETECTION_LAZY_FACK = 3,
};

// (packet number, bytes), in ascending packet-number order.
using SendAlgorithmPacketList = std::vector<std::pair<QuicPacketNumber, QuicPacketLength>>;

class LossDetectionInterface {
 public:
  virtual ~LossDetectionInterface() = default;
  virtual LossDetectionType GetLossDetectionType() const = 0;
  // Appends the packets found lost to `packets_lost`.
  virtual void DetectLosses(const QuicUnackedPacketMap& unacked_packets, QuicTime now,
                            const RttStats& rtt_stats, QuicPacketNumber largest_newly_acked,
                            SendAlgorithmPacketList* packets_lost) = 0;
  // Zero when no time-based decision is pending.
  virtual QuicTime GetLossTimeout() const = 0;
  virtual void SpuriousRetransmitDetected(const QuicUnackedPacketMap& unacked_packets,
                                          QuicTime time, const RttStats& rtt_stats,
                                          QuicPacketNumber spurious_retransmission) = 0;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_LOSS_DETECTION_INTERFACE_H_
