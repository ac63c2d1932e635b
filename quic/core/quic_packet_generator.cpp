/*
 * Fills outgoing packets with queued acks, stop waiting frames, control frames and stream or block
 * data, using packet_creator_ to hold the open packet. Flagging an ack or queuing a control frame
 * ends in SendQueuedFrames, which adds one frame at a time as long as the delegate agrees. The
 * Consume methods walk the caller's data packet by packet, asking ShouldGeneratePacket before
 * each, and report how much was taken so that the caller can offer the rest later. batch_mode_
 * decides whether a partly filled packet stays open between calls; the fast paths do not consult
 * it.
 */
#include "quic/core/quic_packet_generator.h"

#include "quic/base/logging.h"

namespace net {

namespace {

// Window requests bypass congestion control and pacing.
HasRetransmittableData BlockPacketKind(QuicBlockType block_type) {
  // The result is used only as the argument to ShouldGeneratePacket; it does not change what the
  // packet holds.
  return IsBlockTypeSubjectToPacing(block_type) ? HAS_RETRANSMITTABLE_DATA
                                                : NO_RETRANSMITTABLE_DATA;
}

}  // namespace

// The one delegate serves both this class and packet_creator_, since its interface extends the
// creator's. It is not deleted here, so it must outlive the generator.
QuicPacketGenerator::QuicPacketGenerator(QuicConnectionId connection_id, QuicFramer* framer,
                                         QuicRandom* random_generator,
                                         QuicBufferAllocator* buffer_allocator,
                                         DelegateInterface* delegate)
    : delegate_(delegate),
      packet_creator_(connection_id, framer, buffer_allocator, delegate),
      batch_mode_(false),
      should_send_ack_(false),
      should_send_stop_waiting_(false),
      random_generator_(random_generator) {}

// Control frames still queued here were never accepted by packet_creator_, so their records are
// released here.
QuicPacketGenerator::~QuicPacketGenerator() { DeleteFrames(&queued_control_frames_); }

void QuicPacketGenerator::SetShouldSendAck(bool also_send_stop_waiting) {
  // An ack already in the open packet is enough, so the whole request is dropped, including the
  // stop waiting part.
  if (packet_creator_.has_ack()) return;
  // Stop waiting frames point to the single pending_stop_waiting_frame_; a second one would
  // overwrite the contents of the first before its packet is built.
  if (also_send_stop_waiting && packet_creator_.has_stop_waiting()) {
    QUIC_LOG(FATAL) << "Should only ever be one pending stop waiting frame.";
    return;
  }
  should_send_ack_ = true;
  should_send_stop_waiting_ = also_send_stop_waiting;
  // False means the delegate may refuse; the flags then stay set and a later SendQueuedFrames
  // picks them up.
  SendQueuedFrames(false);
}

void QuicPacketGenerator::AddControlFrame(const QuicFrame& frame) {
  queued_control_frames_.push_back(frame);
  SendQueuedFrames(false);
}

// Consumes stream data into as many packets as the delegate allows. With 3000 bytes at offset 500
// and room for 1300 in each packet, the passes take 1300, 1300 and 400 bytes at offsets 500, 1800
// and 3100. If the delegate refuses after the first packet, the result is 1300 bytes without fin
// and the caller has to offer the remainder again.
QuicConsumedData QuicPacketGenerator::ConsumeData(QuicStreamId id, QuicIOVector iov,
                                                  QuicStreamOffset offset, StreamSendingState state,
                                                  QuicAckListenerInterface* listener) {
  const bool has_handshake = id == kCryptoStreamId;
  // FIN and FIN_AND_PADDING both end the stream; they differ only in the padding added once the
  // last byte is taken.
  const bool fin = state != NO_FIN;
  if (has_handshake && fin) QUIC_LOG(FATAL) << "Handshake packets should never send a fin";
  // Crypto data never share a packet with other retransmittable frames.
  SendQueuedFrames(has_handshake && packet_creator_.HasPendingRetransmittableFrames());

  // Closing the open packet first gives the frame a fresh one when its header and data no longer
  // fit.
  if (!packet_creator_.HasRoomForStreamFrame(id, offset)) packet_creator_.Flush();

  // Empty data is valid only with a fin. In that case the loop makes one pass, takes 0 bytes,
  // finds 0 == total_length and reports the fin as consumed.
  if (!fin && iov.total_length == 0) {
    QUIC_LOG(FATAL) << "Attempt to consume empty data without FIN.";
    return QuicConsumedData(0, false);
  }

  size_t total_bytes_consumed = 0;
  bool fin_consumed = false;
  const IsHandshake handshake = has_handshake ? IS_HANDSHAKE : NOT_HANDSHAKE;
  if (delegate_->ShouldGeneratePacket(HAS_RETRANSMITTABLE_DATA, handshake)) {
    while (true) {
      QuicFrame frame;
      if (!packet_creator_.ConsumeData(id, iov, total_bytes_consumed, offset + total_bytes_consumed,
                                       fin, has_handshake, &frame)) {
        QUIC_LOG(FATAL) << "Failed to ConsumeData, stream:" << id;
        return QuicConsumedData(0, false);
      }
      const size_t bytes_consumed = frame.stream_frame->data_length;
      // The listener is registered before the flush, while the packet carrying these bytes is
      // still open, and once per pass with just that pass's byte count.
      if (listener != nullptr) {
        packet_creator_.AddAckListener(listener, static_cast<QuicPacketLength>(bytes_consumed));
      }
      total_bytes_consumed += bytes_consumed;
      // The fin is passed to the creator on every pass but counts as consumed only when no bytes
      // are left over.
      fin_consumed = fin && total_bytes_consumed == iov.total_length;
      // This has to come before the flush below, so that the padding can travel with the fin.
      if (fin_consumed && state == FIN_AND_PADDING) AddRandomPadding();
      QUIC_DCHECK(total_bytes_consumed == iov.total_length ||
                  (bytes_consumed > 0 && packet_creator_.HasPendingFrames()));
      if (!InBatchMode()) packet_creator_.Flush();
      if (total_bytes_consumed == iov.total_length) break;
      // A pass that takes nothing would loop for ever.
      if (bytes_consumed == 0) break;
      // Data is left over, so the packet has no more room; in batch mode this is the flush that
      // sends it.
      packet_creator_.Flush();
      // Permission covers one packet, so it is asked again before the next is started.
      if (!delegate_->ShouldGeneratePacket(HAS_RETRANSMITTABLE_DATA, handshake)) break;
    }
  }

  // The handshake packet goes out alone and at once.
  if (has_handshake) SendQueuedFrames(true);
  // Outside batch mode nothing may linger in the open packet, as no later call is bound to flush
  // it.
  QUIC_DCHECK(InBatchMode() || !packet_creator_.HasPendingFrames());
  return QuicConsumedData(total_bytes_consumed, fin_consumed);
}

// Works like ConsumeData for data that belongs to a block inside a stream. Both offsets advance
// together by the bytes taken, and block_data_length is passed on unchanged. The send check uses
// the kind derived from block_type, and the data is never treated as handshake.
QuicConsumedData QuicPacketGenerator::ConsumeBlockData(
    QuicBlockId block_id, QuicBlockSequence block_sequence, QuicBlockType block_type,
    QuicStreamId stream_id, QuicIOVector iov, QuicStreamOffset offset_in_block,
    QuicStreamOffset offset_in_stream, StreamSendingState state, QuicAckListenerInterface* listener,
    size_t block_data_length) {
  const bool fin = state != NO_FIN;
  if (!packet_creator_.HasRoomForBlockStreamFrame(block_id, block_sequence, stream_id,
                                                  offset_in_block, offset_in_stream, block_type)) {
    QUIC_VLOG(1) << "Flush";
    packet_creator_.Flush();
  }
  if (!fin && iov.total_length == 0) {
    QUIC_LOG(FATAL) << "Attempt to consume empty data without FIN.";
    return QuicConsumedData(0, false);
  }
  size_t total_bytes_consumed = 0;
  bool fin_consumed = false;
  const HasRetransmittableData kind = BlockPacketKind(block_type);
  if (delegate_->ShouldGeneratePacket(kind, NOT_HANDSHAKE)) {
    while (true) {
      QuicFrame frame;
      if (!packet_creator_.ConsumeBlockData(
              block_id, block_sequence, block_type, stream_id, iov, total_bytes_consumed,
              offset_in_block + total_bytes_consumed, offset_in_stream + total_bytes_consumed, fin,
              false, &frame, block_data_length)) {
        QUIC_LOG(FATAL) << "Failed to ConsumeData, stream:" << stream_id;
        return QuicConsumedData(0, false);
      }
      // Block id 0 in the returned frame signals a cancelled block. The frame record is deleted
      // here, and the third result field lets the caller tell cancellation from a refusal to send.
      if (frame.block_stream_frame->block_id == 0) {
        QUIC_VLOG(1) << "block is cancelled";
        delete frame.block_stream_frame;
        return QuicConsumedData(0, false, true);
      }
      const size_t bytes_consumed = frame.block_stream_frame->data_length;
      if (listener != nullptr) {
        packet_creator_.AddAckListener(listener, static_cast<QuicPacketLength>(bytes_consumed));
      }
      total_bytes_consumed += bytes_consumed;
      fin_consumed = fin && total_bytes_consumed == iov.total_length;
      if (fin_consumed && state == FIN_AND_PADDING) AddRandomPadding();
      QUIC_DCHECK(total_bytes_consumed == iov.total_length ||
                  (bytes_consumed > 0 && packet_creator_.HasPendingFrames()));
      if (!InBatchMode()) {
        QUIC_VLOG(1) << "Flush";
        packet_creator_.Flush();
      }
      if (total_bytes_consumed == iov.total_length) break;
      if (bytes_consumed == 0) break;
      QUIC_VLOG(1) << "Flush";
      packet_creator_.Flush();
      if (!delegate_->ShouldGeneratePacket(kind, NOT_HANDSHAKE)) break;
    }
  }
  QUIC_DCHECK(InBatchMode() || !packet_creator_.HasPendingFrames());
  return QuicConsumedData(total_bytes_consumed, fin_consumed);
}

// Builds and serializes one packet per pass straight from the data, without the batch mode
// handling of ConsumeData. The listener goes to the creator with each packet. Crypto data must not
// come this way, since the check always passes NOT_HANDSHAKE.
QuicConsumedData QuicPacketGenerator::ConsumeDataFastPath(QuicStreamId id, const QuicIOVector& iov,
                                                          QuicStreamOffset offset, bool fin,
                                                          QuicAckListenerInterface* listener) {
  QUIC_DCHECK_NE(id, kCryptoStreamId);
  size_t total_bytes_consumed = 0;
  while (total_bytes_consumed < iov.total_length &&
         delegate_->ShouldGeneratePacket(HAS_RETRANSMITTABLE_DATA, NOT_HANDSHAKE)) {
    size_t bytes_consumed = 0;
    packet_creator_.CreateAndSerializeStreamFrame(id, iov, total_bytes_consumed,
                                                  offset + total_bytes_consumed, fin, listener,
                                                  &bytes_consumed);
    // No packet was built; trying again would build none either.
    if (bytes_consumed == 0) break;
    total_bytes_consumed += bytes_consumed;
  }
  // A refusal midway, say after 2600 of 5000 bytes, returns 2600 with fin_consumed false even when
  // fin was requested.
  return QuicConsumedData(total_bytes_consumed, fin && total_bytes_consumed == iov.total_length);
}

QuicConsumedData QuicPacketGenerator::ConsumeBlockDataFastPath(
    QuicBlockId block_id, QuicBlockSequence block_sequence, QuicBlockType block_type,
    QuicStreamId stream_id, const QuicIOVector& iov, QuicStreamOffset offset_in_block,
    QuicStreamOffset offset_in_stream, bool fin, QuicAckListenerInterface* listener,
    size_t block_data_length) {
  // Same check text as the stream fast path.
  const QuicStreamId id = stream_id;
  QUIC_DCHECK_NE(id, kCryptoStreamId);
  const HasRetransmittableData kind = BlockPacketKind(block_type);
  size_t total_bytes_consumed = 0;
  // The length is tested first, so the delegate is not asked for a packet once all data is taken.
  while (total_bytes_consumed < iov.total_length &&
         delegate_->ShouldGeneratePacket(kind, NOT_HANDSHAKE)) {
    size_t bytes_consumed = 0;
    packet_creator_.CreateAndSerializeBlockStreamFrame(
        block_id, block_sequence, block_type, stream_id, iov, total_bytes_consumed,
        offset_in_block + total_bytes_consumed, offset_in_stream + total_bytes_consumed, fin,
        listener, &bytes_consumed, block_data_length);
    if (bytes_consumed == 0) break;
    total_bytes_consumed += bytes_consumed;
  }
  return QuicConsumedData(total_bytes_consumed, fin && total_bytes_consumed == iov.total_length);
}

// Sends one padded probe at target_mtu and then restores the old limit. Going from 1350 to 1450,
// the limit is 1450 only while the probe is built and flushed, then 1350 again, so ordinary
// packets keep the old size until SetMaxPacketLength is called.
void QuicPacketGenerator::GenerateMtuDiscoveryPacket(QuicByteCount target_mtu,
                                                     QuicAckListenerInterface* listener) {
  if (!packet_creator_.CanSetMaxPacketLength()) {
    QUIC_LOG(FATAL) << "MTU discovery packets should only be sent when no other "
                    << "frames needs to be sent.";
    return;
  }
  const QuicByteCount current_mtu = GetCurrentMaxPacketLength();
  packet_creator_.SetMaxPacketLength(target_mtu);
  const bool success = packet_creator_.AddPaddedSavedFrame(QuicFrame(QuicMtuDiscoveryFrame()));
  // The probe carries no stream data, hence the 0 bytes reported to the listener.
  if (listener != nullptr) packet_creator_.AddAckListener(listener, 0);
  // The flush must precede restoring the limit, because the length may change only while no frames
  // are open.
  packet_creator_.Flush();
  QUIC_DCHECK(success);
  packet_creator_.SetMaxPacketLength(current_mtu);
}

void QuicPacketGenerator::FinishBatchOperations() {
  // Cleared first, so that SendQueuedFrames ends with a flush even though it is called with false.
  batch_mode_ = false;
  SendQueuedFrames(false);
  // Padding that did not fit beside the data is paid off in further packets, but only when no
  // frames wait. Testing the padding count first also satisfies the check inside
  // CanSendWithNextPendingFrameAddition.
  while (packet_creator_.pending_padding_bytes() > 0 && !HasQueuedFrames() &&
         CanSendWithNextPendingFrameAddition()) {
    const QuicByteCount before = packet_creator_.pending_padding_bytes();
    packet_creator_.Flush();
    // A flush that pays nothing off would repeat for ever.
    if (packet_creator_.pending_padding_bytes() >= before) break;
  }
}

// Passing true skips the delegate's permission check for the queued frames and flushes in batch
// mode too.
void QuicPacketGenerator::FlushAllQueuedFrames() { SendQueuedFrames(true); }

bool QuicPacketGenerator::HasQueuedFrames() const {
  return !IsPendingPacketEmpty() || HasPendingFrames();
}

bool QuicPacketGenerator::IsPendingPacketEmpty() const {
  return !packet_creator_.HasPendingFrames();
}

// Acks and stop waiting frames are left out on purpose of the count, as they are not
// retransmittable.
bool QuicPacketGenerator::HasRetransmittableFrames() const {
  return !queued_control_frames_.empty() || packet_creator_.HasPendingRetransmittableFrames();
}

bool QuicPacketGenerator::HasPendingFrames() const {
  return should_send_ack_ || should_send_stop_waiting_ || !queued_control_frames_.empty();
}

void QuicPacketGenerator::SetConnectionIdLength(uint32_t length) {
  // Only two lengths exist here: 0 stays 0, and every other value, such as 4, selects 8 bytes.
  packet_creator_.set_connection_id_length(length == 0 ? PACKET_0BYTE_CONNECTION_ID
                                                       : PACKET_8BYTE_CONNECTION_ID);
}

void QuicPacketGenerator::SetMaxPacketLength(QuicByteCount length) {
  QUIC_DCHECK(packet_creator_.CanSetMaxPacketLength());
  packet_creator_.SetMaxPacketLength(length);
}

void QuicPacketGenerator::AddRandomPadding() {
  // The low byte gives 0 to 255, so between 1 and 256 bytes are added and never none. The amount
  // is added to the creator's pending padding rather than sent here.
  packet_creator_.AddPendingPadding(1 + (random_generator_->RandUint64() & 0xff));
}

void QuicPacketGenerator::SendQueuedFrames(bool flush) {
  while (HasPendingFrames()) {
    if (!flush && !CanSendWithNextPendingFrameAddition()) break;
    // Sampled before the add, because it tells whether the packet was empty. A failed add to a
    // packet that already held frames is retried by the loop; a failure in an empty packet can
    // never succeed, so the connection is reported as broken.
    const bool first_frame = packet_creator_.CanSetMaxPacketLength();
    if (!AddNextPendingFrame() && first_frame) {
      QUIC_LOG(FATAL) << "A single frame cannot fit into packet."
                      << " should_send_ack: " << should_send_ack_
                      << " should_send_stop_waiting: " << should_send_stop_waiting_
                      << " number of queued_control_frames: " << queued_control_frames_.size();
      if (!queued_control_frames_.empty()) {
        QUIC_LOG(INFO) << queued_control_frames_[0];
      }
      delegate_->OnUnrecoverableError(QUIC_FAILED_TO_SERIALIZE_PACKET,
                                      "Single frame cannot fit into a packet",
                                      ConnectionCloseSource::CLOSED_BY_SELF);
      return;
    }
  }
  // Reached also when the delegate refused, so frames already in the open packet still go out
  // unless batching holds them back.
  if (flush || !InBatchMode()) packet_creator_.Flush();
}

bool QuicPacketGenerator::CanSendWithNextPendingFrameAddition() const {
  QUIC_DCHECK(HasPendingFrames() || packet_creator_.pending_padding_bytes() > 0);
  // Mirrors the order in AddNextPendingFrame: an ack or stop waiting frame goes first, so the next
  // packet is judged as not retransmittable even if control frames wait behind it.
  HasRetransmittableData retransmittable =
      (should_send_ack_ || should_send_stop_waiting_ || packet_creator_.pending_padding_bytes() > 0)
          ? NO_RETRANSMITTABLE_DATA
          : HAS_RETRANSMITTABLE_DATA;
  if (retransmittable == HAS_RETRANSMITTABLE_DATA) {
    QUIC_DCHECK(!queued_control_frames_.empty());
  }
  return delegate_->ShouldGeneratePacket(retransmittable, NOT_HANDSHAKE);
}

// Moves one waiting item into the open packet, returning false if it was not accepted. Flags are
// cleared and frames popped only on success, so a rejected item stays queued for the next try.
bool QuicPacketGenerator::AddNextPendingFrame() {
  if (should_send_ack_) {
    should_send_ack_ = !packet_creator_.AddSavedFrame(delegate_->GetUpdatedAckFrame());
    return !should_send_ack_;
  }
  if (should_send_stop_waiting_) {
    // Filled in just before the add, so the frame reflects the state at sending time and not at
    // the time of the request.
    delegate_->PopulateStopWaitingFrame(&pending_stop_waiting_frame_);
    should_send_stop_waiting_ =
        !packet_creator_.AddSavedFrame(QuicFrame(&pending_stop_waiting_frame_));
    return !should_send_stop_waiting_;
  }
  if (queued_control_frames_.empty()) {
    QUIC_LOG(FATAL) << "AddNextPendingFrame called with no queued control frames.";
    return false;
  }
  // Taken from the back: frames queued as A, B, C while sending is refused leave as C, B, A.
  // Popping does not delete the record, which the creator holds from then on.
  if (!packet_creator_.AddSavedFrame(queued_control_frames_.back())) return false;
  queued_control_frames_.pop_back();
  return true;
}

}  // namespace net
