// Every sent packet from the least unacked packet number up to the largest sent.
#ifndef QUIC_CORE_QUIC_UNACKED_PACKET_MAP_H_
#define QUIC_CORE_QUIC_UNACKED_PACKET_MAP_H_

#include <cstddef>
#include <deque>
#include <list>
#include <vector>

#include "quic/core/quic_packets.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_transmission_info.h"
#include "quic/core/quic_types.h"
#include "quic/core/session_notifier_interface.h"

namespace net {

class QuicUnackedPacketMap {
 public:
  using const_iterator = std::deque<QuicTransmissionInfo>::const_iterator;
  using iterator = std::deque<QuicTransmissionInfo>::iterator;

  QuicUnackedPacketMap();
  QuicUnackedPacketMap(const QuicUnackedPacketMap&) = delete;
  QuicUnackedPacketMap& operator=(const QuicUnackedPacketMap&) = delete;
  ~QuicUnackedPacketMap();

  // Takes the packet's retransmittable frames and listeners for a new packet
  // (`old_packet_number` 0); for a retransmission moves them from the old entry.
  void AddSentPacket(SerializedPacket* packet, QuicPacketNumber old_packet_number,
                     TransmissionType transmission_type, QuicTime sent_time, bool set_in_flight);
  void TransferRetransmissionInfo(QuicPacketNumber old_packet_number,
                                  QuicPacketNumber new_packet_number,
                                  TransmissionType transmission_type, QuicTransmissionInfo* info);

  bool IsUnacked(QuicPacketNumber packet_number) const;
  // True when `packet_number` has an entry in the map.
  bool IsInMap(QuicPacketNumber packet_number) const;
  void NotifyAndClearListeners(std::list<AckListenerWrapper>* ack_listeners,
                               QuicTime::Delta delta_largest_observed);
  void NotifyAndClearListeners(QuicPacketNumber packet_number,
                               QuicTime::Delta delta_largest_observed);
  void IncreaseLargestObserved(QuicPacketNumber largest_observed);
  void RemoveFromInFlight(QuicTransmissionInfo* info);
  void RemoveFromInFlight(QuicPacketNumber packet_number);
  void RestoreToInFlight(QuicPacketNumber packet_number);
  void RemoveRetransmittability(QuicTransmissionInfo* info);
  void RemoveRetransmittability(QuicPacketNumber packet_number);
  void RemoveObsoletePackets();
  bool NotifyFramesAcked(const QuicTransmissionInfo& info, QuicTime::Delta ack_delay);
  void NotifyFramesLost(const QuicTransmissionInfo& info, TransmissionType type);
  void RetransmitFrames(const QuicTransmissionInfo& info, TransmissionType type);
  void CancelRetransmissionsForStream(QuicStreamId stream_id);
  // The data bytes of the block frames whose retransmission was cancelled.
  QuicByteCount CancelRetransmissionsForBlock(QuicStreamId stream_id, QuicBlockId block_id);
  void SetSessionNotifier(SessionNotifierInterface* session_notifier);
  void SetSessionDecideWhatToWrite(bool session_decides_what_to_write);

  bool HasRetransmittableFrames(QuicPacketNumber packet_number) const;
  bool HasRetransmittableFrames(const QuicTransmissionInfo& info) const;
  bool IsPacketUsefulForMeasuringRtt(QuicPacketNumber packet_number,
                                     const QuicTransmissionInfo& info) const;
  bool IsPacketUsefulForCongestionControl(const QuicTransmissionInfo& info) const;
  bool IsPacketUsefulForRetransmittableData(const QuicTransmissionInfo& info) const;
  bool IsPacketUseless(QuicPacketNumber packet_number, const QuicTransmissionInfo& info) const;
  bool HasUnackedPackets() const { return !unacked_packets_.empty(); }
  bool HasInFlightPackets() const { return bytes_in_flight_ > 0; }
  bool HasMultipleInFlightPackets() const;
  bool HasPendingCryptoPackets() const { return pending_crypto_packet_count_ > 0; }
  bool HasUnackedRetransmittableFrames() const;
  QuicPacketNumber GetLeastUnacked() const { return least_unacked_; }
  // Null when `packet_number` has no entry; callers stop their operation then.
  const QuicTransmissionInfo* GetTransmissionInfo(QuicPacketNumber packet_number) const;
  QuicTransmissionInfo* GetMutableTransmissionInfo(QuicPacketNumber packet_number);
  QuicTime GetLastPacketSentTime() const;
  QuicTime GetLastCryptoPacketSentTime() const { return last_crypto_packet_sent_time_; }
  size_t GetNumUnackedPacketsDebugOnly() const;

  QuicPacketNumber largest_sent_packet() const { return largest_sent_packet_; }
  QuicPacketNumber largest_sent_retransmittable_packet() const {
    return largest_sent_retransmittable_packet_;
  }
  QuicPacketNumber largest_observed() const { return largest_observed_; }
  QuicByteCount bytes_in_flight() const { return bytes_in_flight_; }
  SessionNotifierInterface* session_notifier() const { return session_notifier_; }

  // Entry i is packet number GetLeastUnacked() + i.
  const_iterator begin() const { return unacked_packets_.begin(); }
  const_iterator end() const { return unacked_packets_.end(); }
  iterator begin() { return unacked_packets_.begin(); }
  iterator end() { return unacked_packets_.end(); }
  bool empty() const { return unacked_packets_.empty(); }

 private:
  QuicPacketNumber largest_sent_packet_;
  QuicPacketNumber largest_sent_retransmittable_packet_;
  QuicPacketNumber largest_observed_;
  std::deque<QuicTransmissionInfo> unacked_packets_;
  QuicPacketNumber least_unacked_;
  QuicByteCount bytes_in_flight_;
  size_t pending_crypto_packet_count_;
  SessionNotifierInterface* session_notifier_;
  bool session_decides_what_to_write_;
  QuicTime last_crypto_packet_sent_time_;
  // Emptied frame lists of removed entries, handed to the next packets sent: each packet's
  // frames would otherwise travel in a list allocated when it is sent and freed once it is
  // acknowledged.
  static constexpr size_t kMaxSpareFrameLists = 16;
  std::vector<QuicFrames> spare_frame_lists_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_UNACKED_PACKET_MAP_H_
