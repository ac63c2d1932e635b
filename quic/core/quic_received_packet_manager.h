// The receiving side's record of arrived packets and the acknowledgement it sends.
#ifndef QUIC_CORE_QUIC_RECEIVED_PACKET_MANAGER_H_
#define QUIC_CORE_QUIC_RECEIVED_PACKET_MANAGER_H_

#include <cstddef>

#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_connection_stats.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_time.h"

namespace net {

class QuicReceivedPacketManager {
 public:
  explicit QuicReceivedPacketManager(QuicConnectionStats* stats);
  QuicReceivedPacketManager(const QuicReceivedPacketManager&) = delete;
  QuicReceivedPacketManager& operator=(const QuicReceivedPacketManager&) = delete;
  virtual ~QuicReceivedPacketManager();

  virtual void RecordPacketReceived(const QuicPacketHeader& header, QuicTime receipt_time);
  virtual bool IsMissing(QuicPacketNumber packet_number);
  virtual bool IsAwaitingPacket(QuicPacketNumber packet_number);
  virtual bool HasNewMissingPackets() const;
  virtual bool ack_frame_updated() const { return ack_frame_updated_; }

  bool HasMissingPackets() const;
  // Points at the record; valid until the next change.
  const QuicFrame GetUpdatedAckFrame(QuicTime approximate_now);
  void DontWaitForPacketsBefore(QuicPacketNumber least_unacked);
  QuicPacketNumber GetLargestObserved() const { return ack_frame_.largest_observed; }
  void clear_all_record();

  void set_max_ack_ranges(size_t max_ack_ranges) { max_ack_ranges_ = max_ack_ranges; }
  QuicPacketNumber peer_least_packet_awaiting_ack() const {
    return peer_least_packet_awaiting_ack_;
  }
  const QuicAckFrame& ack_frame() const { return ack_frame_; }

 private:
  // Drops receipt times too far below the largest number for an ack to carry.
  void RemoveOldReceiptTimes();
  QuicPacketNumber peer_least_packet_awaiting_ack_;
  QuicAckFrame ack_frame_;
  bool ack_frame_updated_;
  size_t max_ack_ranges_;
  QuicTime time_largest_observed_;
  QuicConnectionStats* stats_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_RECEIVED_PACKET_MANAGER_H_
