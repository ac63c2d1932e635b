/*
 * Keeps the sender's record of sent packets in a queue indexed by packet number minus
 * least_unacked_. AddSentPacket appends at the back; for a retransmission it moves the frames from
 * the old entry to the new one and may link the two. Acks, losses and cancellations strip an entry
 * of its frames, listeners or in-flight status, which only makes it useless. RemoveObsoletePackets
 * is what drops entries, and only from the front.
 */
#include "quic/core/quic_unacked_packet_map.h"

#include <utility>

#include "quic/base/logging.h"

namespace net {

// Packet numbers start at 1, which leaves 0 free to mean no packet. Whenever the queue is empty,
// least_unacked_ equals largest_sent_packet_ + 1, and these starting values already satisfy that.
QuicUnackedPacketMap::QuicUnackedPacketMap()
    : largest_sent_packet_(0),
      largest_sent_retransmittable_packet_(0),
      largest_observed_(0),
      least_unacked_(1),
      bytes_in_flight_(0),
      pending_crypto_packet_count_(0),
      session_notifier_(nullptr),
      session_decides_what_to_write_(false) {}

// Entries do not free their frames when destroyed, so those still held are released here.
QuicUnackedPacketMap::~QuicUnackedPacketMap() {
  for (QuicTransmissionInfo& info : unacked_packets_) DeleteFrames(&info.retransmittable_frames);
}

// An old_packet_number of 0 means new data, whose frames and listeners come from the packet. With
// any other number they come from the old entry, and the packet's own lists are left alone.
void QuicUnackedPacketMap::AddSentPacket(SerializedPacket* packet,
                                         QuicPacketNumber old_packet_number,
                                         TransmissionType transmission_type, QuicTime sent_time,
                                         bool set_in_flight) {
  QuicPacketNumber packet_number = packet->packet_number;
  if (largest_sent_packet_ >= packet_number) {
    // Entries are indexed by packet number; a number at or below the largest
    // sent would break that, so the packet is not recorded (its frames stay
    // with the packet for its owner to free).
    QUIC_LOG(FATAL) << packet_number;
    return;
  }
  QUIC_DCHECK_GE(packet_number, least_unacked_ + unacked_packets_.size());
  // Skipped numbers get placeholders so that the index stays right. With entries 1 and 2 held and
  // packet 5 sent, 3 and 4 are filled in and 5 lands at index 4. Placeholders have no frames and
  // are not in flight, so they are useless from the start.
  while (least_unacked_ + unacked_packets_.size() < packet_number) {
    unacked_packets_.push_back(QuicTransmissionInfo());
    unacked_packets_.back().is_unackable = true;
  }

  const bool has_crypto_handshake = packet->has_crypto_handshake;
  QuicTransmissionInfo info(packet->encryption_level, packet->packet_number_length,
                            transmission_type, sent_time, packet->encrypted_length,
                            has_crypto_handshake, packet->num_padding_bytes);
  info.largest_acked = packet->largest_acked;
  if (old_packet_number > 0) {
    // The new record is still a local here, and the transfer may drop entries from the front. That
    // raises least_unacked_ by as much as the queue shrinks, so the next free index still belongs
    // to packet_number.
    TransferRetransmissionInfo(old_packet_number, packet_number, transmission_type, &info);
    if (session_notifier_ != nullptr) {
      session_notifier_->OnPacketRetransmitted(old_packet_number, packet_number, transmission_type);
    }
  }

  largest_sent_packet_ = packet_number;
  if (set_in_flight) {
    bytes_in_flight_ += info.bytes_sent;
    info.in_flight = true;
    largest_sent_retransmittable_packet_ = packet_number;
  }
  unacked_packets_.push_back(std::move(info));
  if (old_packet_number == 0) {
    QuicTransmissionInfo& added = unacked_packets_.back();
    if (has_crypto_handshake) {
      ++pending_crypto_packet_count_;
      last_crypto_packet_sent_time_ = sent_time;
    }
    // The packet leaves with an emptied list that already has room for the next one's frames.
    if (!spare_frame_lists_.empty()) {
      added.retransmittable_frames.swap(spare_frame_lists_.back());
      spare_frame_lists_.pop_back();
    }
    // Swapping leaves the frames with a single owner: the packet's list ends up empty, and its
    // owner has none left to free.
    added.retransmittable_frames.swap(packet->retransmittable_frames);
    packet->retransmittable_frames.clear();
    added.ack_listeners.swap(packet->listeners);
    packet->listeners.clear();
  }
}

void QuicUnackedPacketMap::TransferRetransmissionInfo(QuicPacketNumber old_packet_number,
                                                      QuicPacketNumber new_packet_number,
                                                      TransmissionType transmission_type,
                                                      QuicTransmissionInfo* info) {
  if (old_packet_number < least_unacked_) {
    // Already removed: another retransmission of it went out first.
    return;
  }
  if (old_packet_number > largest_sent_packet_) {
    QUIC_LOG(FATAL) << "Old QuicTransmissionInfo never existed for :" << old_packet_number
                    << " largest_sent:" << largest_sent_packet_;
    return;
  }
  QUIC_DCHECK_GE(new_packet_number, least_unacked_ + unacked_packets_.size());
  QUIC_DCHECK_NE(NOT_RETRANSMISSION, transmission_type);

  QuicTransmissionInfo* transmission_info = GetMutableTransmissionInfo(old_packet_number);
  if (transmission_info == nullptr) return;
  QuicFrames* frames = &transmission_info->retransmittable_frames;
  // The notifications come before the swaps below, while the frames and listeners are still in the
  // old entry.
  if (session_notifier_ != nullptr) {
    for (const QuicFrame& frame : *frames) {
      if (frame.type == BLOCK_STREAM_FRAME && frame.block_stream_frame != nullptr) {
        session_notifier_->OnBlockStreamFrameRetransmitted(*frame.block_stream_frame,
                                                           QuicTime::Zero());
      }
    }
  }
  for (AckListenerWrapper& wrapper : transmission_info->ack_listeners) {
    wrapper.ack_listener->OnDataRetransmitted(wrapper.length);
  }

  // The pending crypto count keeps counting one entry: the flag moves along.
  frames->swap(info->retransmittable_frames);
  info->has_crypto_handshake = transmission_info->has_crypto_handshake;
  transmission_info->has_crypto_handshake = false;
  info->num_padding_bytes = transmission_info->num_padding_bytes;
  transmission_info->ack_listeners.swap(info->ack_listeners);

  // No link across a version or encryption change.
  if (transmission_type == ALL_UNACKED_RETRANSMISSION ||
      transmission_type == ALL_INITIAL_RETRANSMISSION) {
    transmission_info->is_unackable = true;
  } else {
    // An ack of the old packet finds the frames through this link, which also keeps the old entry
    // useful while the new number is above largest_observed_.
    transmission_info->retransmission = new_packet_number;
  }
  // The old entry may be useless now and be popped, so transmission_info must not be used after
  // this call.
  RemoveObsoletePackets();
}

bool QuicUnackedPacketMap::HasRetransmittableFrames(QuicPacketNumber packet_number) const {
  const QuicTransmissionInfo* info = GetTransmissionInfo(packet_number);
  return info != nullptr && HasRetransmittableFrames(*info);
}

bool QuicUnackedPacketMap::HasRetransmittableFrames(const QuicTransmissionInfo& info) const {
  return !info.retransmittable_frames.empty();
}

// Follows the links to the newest transmission, the one holding the frames, and cuts each link on
// the way. If 5 was re-sent as 8 and 8 as 11, a call for 5 clears both links and deletes the
// frames in 11. A link to a number no longer in the map ends the walk with nothing freed.
void QuicUnackedPacketMap::RemoveRetransmittability(QuicTransmissionInfo* info) {
  while (info->retransmission != 0) {
    const QuicPacketNumber retransmission = info->retransmission;
    info->retransmission = 0;
    info = GetMutableTransmissionInfo(retransmission);
    if (info == nullptr) return;
  }
  if (info->has_crypto_handshake) {
    QUIC_DCHECK(!info->retransmittable_frames.empty());
    QUIC_DCHECK_LT(0u, pending_crypto_packet_count_);
    if (pending_crypto_packet_count_ > 0) --pending_crypto_packet_count_;
    info->has_crypto_handshake = false;
  }
  DeleteFrames(&info->retransmittable_frames);
}

void QuicUnackedPacketMap::RemoveRetransmittability(QuicPacketNumber packet_number) {
  QuicTransmissionInfo* info = GetMutableTransmissionInfo(packet_number);
  if (info == nullptr) return;
  RemoveRetransmittability(info);
}

// The value must not go down. Raising it drops nothing by itself, but it ends the RTT use of
// entries at or below it, which the next RemoveObsoletePackets takes into account.
void QuicUnackedPacketMap::IncreaseLargestObserved(QuicPacketNumber largest_observed) {
  QUIC_DCHECK_LE(largest_observed_, largest_observed);
  largest_observed_ = largest_observed;
}

bool QuicUnackedPacketMap::IsPacketUsefulForMeasuringRtt(QuicPacketNumber packet_number,
                                                         const QuicTransmissionInfo& info) const {
  return !info.is_unackable && packet_number > largest_observed_;
}

bool QuicUnackedPacketMap::IsPacketUsefulForCongestionControl(
    const QuicTransmissionInfo& info) const {
  return info.in_flight;
}

// A packet whose frames moved on still counts while its retransmission is above largest_observed_,
// because an ack for it must lead to the new entry. A retransmission of 0 never passes the
// comparison.
bool QuicUnackedPacketMap::IsPacketUsefulForRetransmittableData(
    const QuicTransmissionInfo& info) const {
  return !info.retransmittable_frames.empty() || info.retransmission > largest_observed_;
}

bool QuicUnackedPacketMap::IsPacketUseless(QuicPacketNumber packet_number,
                                           const QuicTransmissionInfo& info) const {
  return !IsPacketUsefulForMeasuringRtt(packet_number, info) &&
         !IsPacketUsefulForCongestionControl(info) && !IsPacketUsefulForRetransmittableData(info);
}

bool QuicUnackedPacketMap::IsInMap(QuicPacketNumber packet_number) const {
  return packet_number >= least_unacked_ &&
         packet_number < least_unacked_ + unacked_packets_.size();
}

// Being in the map is not enough: a placeholder, or a useless entry waiting behind a useful one,
// is reported as not unacked.
bool QuicUnackedPacketMap::IsUnacked(QuicPacketNumber packet_number) const {
  if (!IsInMap(packet_number)) return false;
  return !IsPacketUseless(packet_number, unacked_packets_[packet_number - least_unacked_]);
}

void QuicUnackedPacketMap::NotifyAndClearListeners(std::list<AckListenerWrapper>* ack_listeners,
                                                   QuicTime::Delta ack_delay_time) {
  for (const AckListenerWrapper& wrapper : *ack_listeners) {
    wrapper.ack_listener->OnDataAcked(wrapper.length, ack_delay_time);
  }
  ack_listeners->clear();
}

void QuicUnackedPacketMap::NotifyAndClearListeners(QuicPacketNumber packet_number,
                                                   QuicTime::Delta ack_delay_time) {
  QuicTransmissionInfo* info = GetMutableTransmissionInfo(packet_number);
  if (info == nullptr) return;
  NotifyAndClearListeners(&info->ack_listeners, ack_delay_time);
}

// Does nothing for a packet already out of flight, so its bytes are subtracted only once. The
// count is unsigned, which is why a shortfall is logged and set to 0 instead of wrapping.
void QuicUnackedPacketMap::RemoveFromInFlight(QuicTransmissionInfo* info) {
  if (!info->in_flight) return;
  if (bytes_in_flight_ < info->bytes_sent) {
    QUIC_LOG(FATAL) << "Bytes in flight would go below zero: " << bytes_in_flight_ << " < "
                    << info->bytes_sent;
    bytes_in_flight_ = 0;
  } else {
    bytes_in_flight_ -= info->bytes_sent;
  }
  info->in_flight = false;
}

void QuicUnackedPacketMap::RemoveFromInFlight(QuicPacketNumber packet_number) {
  QuicTransmissionInfo* info = GetMutableTransmissionInfo(packet_number);
  if (info == nullptr) return;
  RemoveFromInFlight(info);
}

// Has the same guard against counting a packet twice, and relies on bytes_sent still being the
// size that was subtracted.
void QuicUnackedPacketMap::RestoreToInFlight(QuicPacketNumber packet_number) {
  QuicTransmissionInfo* info = GetMutableTransmissionInfo(packet_number);
  if (info == nullptr) return;
  QUIC_DCHECK(!info->is_unackable);
  if (info->in_flight) return;
  bytes_in_flight_ += info->bytes_sent;
  info->in_flight = true;
}

// Stops at the first useful entry, since removing from the middle would shift the index of later
// numbers. With 4, 5 and 7 useless and 6 in flight, 4 and 5 go, least_unacked_ becomes 6, and 7
// waits behind it.
void QuicUnackedPacketMap::RemoveObsoletePackets() {
  while (!unacked_packets_.empty()) {
    if (!IsPacketUseless(least_unacked_, unacked_packets_.front())) break;
    QuicFrames& frames = unacked_packets_.front().retransmittable_frames;
    DeleteFrames(&frames);
    // A list that owns memory is kept for AddSentPacket to reuse. It is moved out before
    // pop_front, because frames refers into the entry being removed.
    if (frames.capacity() > 0 && spare_frame_lists_.size() < kMaxSpareFrameLists) {
      spare_frame_lists_.push_back(std::move(frames));
    }
    unacked_packets_.pop_front();
    ++least_unacked_;
  }
}

// True when the notifier reports new data for at least one frame. The loop does not stop there,
// because the remaining BLOCK_STREAM_FRAME frames must be reported too.
bool QuicUnackedPacketMap::NotifyFramesAcked(const QuicTransmissionInfo& info,
                                             QuicTime::Delta ack_delay) {
  if (session_notifier_ == nullptr) return false;
  bool new_data_acked = false;
  for (const QuicFrame& frame : info.retransmittable_frames) {
    if (frame.type != BLOCK_STREAM_FRAME) continue;
    if (session_notifier_->OnFrameAcked(frame, ack_delay, info.transmission_type)) {
      new_data_acked = true;
    }
  }
  return new_data_acked;
}

void QuicUnackedPacketMap::NotifyFramesLost(const QuicTransmissionInfo& info,
                                            TransmissionType /*type*/) {
  QUIC_DCHECK(session_decides_what_to_write_);
  if (session_notifier_ == nullptr) return;
  for (const QuicFrame& frame : info.retransmittable_frames) session_notifier_->OnFrameLost(frame);
}

void QuicUnackedPacketMap::RetransmitFrames(const QuicTransmissionInfo& info,
                                            TransmissionType type) {
  QUIC_DCHECK(session_decides_what_to_write_);
  if (session_notifier_ == nullptr) return;
  session_notifier_->OnFramesToRetransmit(info.retransmittable_frames, type);
}

// Entries left without frames keep their place and their bytes in flight, unlike in
// CancelRetransmissionsForBlock. Nothing is popped here, so the loop's iterators stay valid.
void QuicUnackedPacketMap::CancelRetransmissionsForStream(QuicStreamId stream_id) {
  for (QuicTransmissionInfo& info : unacked_packets_) {
    if (info.retransmittable_frames.empty()) continue;
    RemoveFramesForStream(&info.retransmittable_frames, stream_id);
    if (info.retransmittable_frames.empty()) RemoveRetransmittability(&info);
  }
}

QuicByteCount QuicUnackedPacketMap::CancelRetransmissionsForBlock(QuicStreamId stream_id,
                                                                  QuicBlockId block_id) {
  QUIC_VLOG(1) << "CancelRetransmissionForBlock  " << block_id;
  QuicByteCount total = 0;
  QuicPacketNumber packet_number = least_unacked_;
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    QuicTransmissionInfo& info = *it;
    if (info.cancelled_for_block || info.retransmittable_frames.empty()) continue;
    uint32_t removed = RemoveFramesForBlock(&info.retransmittable_frames, stream_id, block_id);
    total += removed;
    if (removed > 0 && info.retransmittable_frames.empty()) {
      QUIC_VLOG(1) << "RemoveRetransmittability for packet " << packet_number;
      RemoveRetransmittability(&info);
      RemoveFromInFlight(&info);
      // Zeroed after RemoveFromInFlight, which needs the original size to subtract. With no
      // frames, no bytes in flight and no RTT use, the entry can be dropped once it reaches the
      // front.
      info.bytes_sent = 0;
      info.is_unackable = true;
      info.cancelled_for_block = true;
    }
  }
  return total;
}

void QuicUnackedPacketMap::SetSessionNotifier(SessionNotifierInterface* session_notifier) {
  session_notifier_ = session_notifier;
}

// Takes effect only before the first packet is sent, so one mode applies to every entry.
void QuicUnackedPacketMap::SetSessionDecideWhatToWrite(bool session_decides_what_to_write) {
  if (largest_sent_packet_ > 0) {
    QUIC_LOG(FATAL) << "Cannot change session_decide_what_to_write with packets sent.";
    return;
  }
  session_decides_what_to_write_ = session_decides_what_to_write;
}

// In-flight bytes above kMaxSegmentSize answer at once. Otherwise the walk starts at the newest
// entry and stops at the second one in flight.
bool QuicUnackedPacketMap::HasMultipleInFlightPackets() const {
  if (bytes_in_flight_ > kMaxSegmentSize) return true;
  size_t num_in_flight = 0;
  for (auto it = unacked_packets_.rbegin(); it != unacked_packets_.rend(); ++it) {
    if (it->in_flight) ++num_in_flight;
    if (num_in_flight > 1) return true;
  }
  return false;
}

bool QuicUnackedPacketMap::HasUnackedRetransmittableFrames() const {
  for (auto it = unacked_packets_.rbegin(); it != unacked_packets_.rend(); ++it) {
    if (it->in_flight && !it->retransmittable_frames.empty()) return true;
  }
  return false;
}

// A number outside the map trips a debug check and yields null, so callers must test the result.
// The pointer leads into the queue and is valid only until its entry is removed.
const QuicTransmissionInfo* QuicUnackedPacketMap::GetTransmissionInfo(
    QuicPacketNumber packet_number) const {
  if (!IsInMap(packet_number)) {
    QUIC_DCHECK_GE(packet_number, least_unacked_);
    QUIC_DCHECK_LT(packet_number, least_unacked_ + unacked_packets_.size());
    return nullptr;
  }
  return &unacked_packets_[packet_number - least_unacked_];
}

QuicTransmissionInfo* QuicUnackedPacketMap::GetMutableTransmissionInfo(
    QuicPacketNumber packet_number) {
  if (!IsInMap(packet_number)) {
    QUIC_DCHECK_GE(packet_number, least_unacked_);
    QUIC_DCHECK_LT(packet_number, least_unacked_ + unacked_packets_.size());
    return nullptr;
  }
  return &unacked_packets_[packet_number - least_unacked_];
}

// Needs at least one packet in flight; with none it logs and returns time zero. Searching from the
// back finds the highest-numbered one, which was sent last.
QuicTime QuicUnackedPacketMap::GetLastPacketSentTime() const {
  for (auto it = unacked_packets_.rbegin(); it != unacked_packets_.rend(); ++it) {
    if (it->in_flight) {
      if (it->sent_time == QuicTime::Zero()) {
        QUIC_LOG(FATAL) << "Sent time can never be zero for a packet in flight.";
      }
      return it->sent_time;
    }
  }
  QUIC_LOG(FATAL) << "GetLastPacketSentTime requires in flight packets.";
  return QuicTime::Zero();
}

// Walks the whole queue, because useless entries can sit behind useful ones and the queue's size
// would count them.
size_t QuicUnackedPacketMap::GetNumUnackedPacketsDebugOnly() const {
  size_t unacked_packet_count = 0;
  QuicPacketNumber packet_number = least_unacked_;
  for (auto it = unacked_packets_.begin(); it != unacked_packets_.end(); ++it, ++packet_number) {
    if (!IsPacketUseless(packet_number, *it)) ++unacked_packet_count;
  }
  return unacked_packet_count;
}

}  // namespace net
