/*
 * Collects frames into one packet under a plaintext budget, then numbers, pads, builds and seals
 * it and hands it to the delegate. Frames enter through AddFrame, which updates packet_size_ and
 * the queue; Flush runs SerializePacket and then OnSerializedPacket, which resets packet_ for the
 * next one. Two fast paths write a single stream or block frame straight into the buffer and need
 * an empty queue. The queue shares frame pointers with the lists in packet_, so who frees a frame
 * depends on its type. Packet number, number length and encryption level carry over from packet to
 * packet.
 */
#include "quic/core/quic_packet_creator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_data_writer.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_utils.h"

namespace net {

// Also settles ownership: block frames of these types go into the packet's retransmittable list
// when they are saved. Of the others, P1 frames are freed by the creator and FEC frames are
// tracked in fec_frames.
bool IsRetransmittedBlockType(QuicBlockType type) {
  return type == BLOCK_TYPE_P0 || type == BLOCK_TYPE_WINDOW_REQUEST;
}

// Independent of retransmission: a P0 block is both kept and paced, a window request is kept but
// not paced.
bool IsBlockTypeSubjectToPacing(QuicBlockType type) { return type != BLOCK_TYPE_WINDOW_REQUEST; }

// A client starts out sending its version, a server does not. The packet number starts at 0 and is
// raised before use, so the first packet is number 1. The framer is read here already and must not
// be null; framer, allocator and delegate are held as plain pointers.
QuicPacketCreator::QuicPacketCreator(QuicConnectionId connection_id, QuicFramer* framer,
                                     QuicBufferAllocator* buffer_allocator,
                                     DelegateInterface* delegate)
    : delegate_(delegate),
      framer_(framer),
      buffer_allocator_(buffer_allocator),
      send_version_in_packet_(framer->perspective() == Perspective::IS_CLIENT),
      have_diversification_nonce_(false),
      diversification_nonce_{},
      max_packet_length_(0),
      max_plaintext_size_(0),
      connection_id_length_(PACKET_8BYTE_CONNECTION_ID),
      packet_size_(0),
      connection_id_(connection_id),
      packet_(0, PACKET_1BYTE_PACKET_NUMBER, nullptr, 0, false, false),
      no_stop_waiting_frames_(FLAGS_quic_reloadable_flag_quic_no_stop_waiting_frames),
      pending_padding_bytes_(0),
      needs_full_padding_(false) {
  // The limit is still 0 here, so the early return for an unchanged length does not apply and the
  // plaintext budget gets computed.
  SetMaxPacketLength(kDefaultMaxPacketSize);
}

// Frees what is left of an unsent packet. Queued P1 blocks are in no other list, so they are
// deleted from the queue; frames held in the two packet lists are deleted through those, and
// deleting them from the queue as well would free them twice.
QuicPacketCreator::~QuicPacketCreator() {
  for (QuicFrame& frame : queued_frames_) {
    if (frame.type == BLOCK_STREAM_FRAME && frame.block_stream_frame != nullptr &&
        frame.block_stream_frame->block_type == BLOCK_TYPE_P1) {
      delete frame.block_stream_frame;
    }
  }
  DeleteFrames(&packet_.retransmittable_frames);
  DeleteFrames(&packet_.fec_frames);
}

const char* QuicPacketCreator::PerspectivePrefix() const {
  return framer_->perspective() == Perspective::IS_SERVER ? "Server: " : "Client: ";
}

void QuicPacketCreator::SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter) {
  framer_->SetEncrypter(level, encrypter);
  // Encrypters can differ in how much they add to a packet, so the budget is recomputed after the
  // framer has the new one.
  max_plaintext_size_ = framer_->GetMaxPlaintextSize(max_packet_length_);
}

// Queued frames were admitted against the current budget, so the limit may change just between
// packets.
bool QuicPacketCreator::CanSetMaxPacketLength() const { return queued_frames_.empty(); }

// A length above the buffer size is refused and the old limit stays in force. A new limit also
// refreshes the plaintext budget that BytesFree works from.
void QuicPacketCreator::SetMaxPacketLength(QuicByteCount length) {
  QUIC_DCHECK(CanSetMaxPacketLength());
  if (length == max_packet_length_) return;
  // Every buffer the creator serialises into holds kMaxPacketSize bytes.
  if (length > kMaxPacketSize) {
    QUIC_LOG(ERROR) << "Refusing packet length " << length << " above " << kMaxPacketSize;
    return;
  }
  max_packet_length_ = length;
  max_plaintext_size_ = framer_->GetMaxPlaintextSize(max_packet_length_);
}

void QuicPacketCreator::StopSendingVersion() {
  QUIC_DCHECK(send_version_in_packet_);
  send_version_in_packet_ = false;
  // The size already counts the header with its version field, so those bytes are taken off again;
  // otherwise it would exceed what the framer writes. A size of 0 means no packet has been started
  // and the next PacketSize call leaves the version out by itself.
  if (packet_size_ > 0) {
    QUIC_DCHECK_LT(kQuicVersionSize, packet_size_);
    packet_size_ -= kQuicVersionSize;
  }
}

// May be called once. The bytes are copied, and from then on packets at the initial encryption
// level carry them in their header.
void QuicPacketCreator::SetDiversificationNonce(const DiversificationNonce& nonce) {
  QUIC_DCHECK(!have_diversification_nonce_);
  have_diversification_nonce_ = true;
  std::memcpy(diversification_nonce_, nonce, sizeof(diversification_nonce_));
}

void QuicPacketCreator::UpdatePacketNumberLength(QuicPacketNumber least_packet_awaited_by_peer,
                                                 QuicPacketCount max_packets_in_flight) {
  // The number length is part of the header size already counted in packet_size_, so it must not
  // change under queued frames.
  if (!queued_frames_.empty()) {
    QUIC_LOG(FATAL) << "Called UpdatePacketNumberLength with " << queued_frames_.size()
                    << " queued_frames.  First frame type:" << queued_frames_.front().type
                    << " last frame type:" << queued_frames_.back().type;
    return;
  }
  QUIC_DCHECK_LE(least_packet_awaited_by_peer, packet_.packet_number + 1);
  // Unsigned: a least awaited number past the next one wraps to a delta that takes 6 bytes.
  const QuicPacketNumber current_delta = packet_.packet_number + 1 - least_packet_awaited_by_peer;
  // The larger of the two distances counts. With packet number 99, least awaited 40 and 100
  // packets in flight, the deltas are 60 and 100, so 400 goes to GetMinPacketNumberLength.
  const uint64_t delta = std::max<uint64_t>(current_delta, max_packets_in_flight);
  // Four times the delta, which from 2^62 on no longer fits 64 bits but needs 6 bytes all the same.
  packet_.packet_number_length =
      QuicFramer::GetMinPacketNumberLength(std::min<uint64_t>(delta, UINT64_MAX / 4) * 4);
}

// Header plus the smallest stream frame, that is, the bytes a packet spends before its first data
// byte. The frame is measured as the last in the packet and with the crypto stream's id, so an id
// with a longer encoding is not accounted for.
size_t QuicPacketCreator::StreamFramePacketOverhead(QuicVersion version,
                                                    QuicConnectionIdLength connection_id_length,
                                                    bool include_version,
                                                    bool include_diversification_nonce,
                                                    QuicPacketNumberLength packet_number_length,
                                                    QuicStreamOffset offset) {
  return GetPacketHeaderSize(version, connection_id_length, include_version,
                             include_diversification_nonce, packet_number_length) +
         QuicFramer::GetMinStreamFrameSize(version, kCryptoStreamId, offset, true);
}

size_t QuicPacketCreator::BlockStreamFramePacketOverhead(
    QuicBlockId block_id, QuicBlockSequence block_sn, QuicBlockType block_type, QuicVersion version,
    QuicConnectionIdLength connection_id_length, bool include_version,
    bool include_diversification_nonce, QuicPacketNumberLength packet_number_length,
    QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream) {
  return GetPacketHeaderSize(version, connection_id_length, include_version,
                             include_diversification_nonce, packet_number_length) +
         QuicFramer::GetMinBlockStreamFrameSize(version, block_id, block_sn, kCryptoStreamId,
                                                offset_in_block, offset_in_stream, block_type,
                                                true);
}

// The comparison is strict so that at least one data byte fits: if the smallest frame takes 12
// bytes, 12 free bytes are too few and 13 carry one byte.
bool QuicPacketCreator::HasRoomForStreamFrame(QuicStreamId id, QuicStreamOffset offset) {
  return BytesFree() > QuicFramer::GetMinStreamFrameSize(framer_->version(), id, offset, true);
}

bool QuicPacketCreator::HasRoomForBlockStreamFrame(
    QuicBlockId block_id, QuicBlockSequence block_sequence, QuicStreamId stream_id,
    QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream, QuicBlockType block_type) {
  return BytesFree() > QuicFramer::GetMinBlockStreamFrameSize(
                           framer_->version(), block_id, block_sequence, stream_id, offset_in_block,
                           offset_in_stream, block_type, true);
}

// Takes as much data as fits and queues it. On success the creator keeps the frame and the
// caller's copy points to the same object, whose data_length tells how much was consumed. On false
// nothing was consumed: either frame was not touched, or its pointer was set to null after
// deletion.
bool QuicPacketCreator::ConsumeData(QuicStreamId id, QuicIOVector iov, size_t iov_offset,
                                    QuicStreamOffset offset, bool fin, bool needs_full_padding,
                                    QuicFrame* frame) {
  if (!HasRoomForStreamFrame(id, offset)) return false;
  CreateStreamFrame(id, iov, iov_offset, offset, fin, frame);
  QuicStreamFrame* stream_frame = frame->stream_frame;
  // A client hello cut over two packets would stall the handshake.
  if (id == kCryptoStreamId && stream_frame->data_length >= sizeof(kCHLO) &&
      std::memcmp(stream_frame->data_buffer, &kCHLO, sizeof(kCHLO)) == 0) {
    QUIC_DCHECK_EQ(0u, iov_offset);
    // Only the first buffer entry is compared, so this expects the whole client hello in that
    // entry. A frame shorter than the entry means that the hello was cut, and the connection is
    // closed instead of sending part of it.
    if (FLAGS_quic_enforce_single_packet_chlo && iov.iov_count > 0 &&
        stream_frame->data_length < iov.iov[0].iov_len) {
      const std::string error_details = "Client hello won't fit in a single packet.";
      QUIC_LOG(ERROR) << error_details
                      << " Constructed stream frame length: " << stream_frame->data_length
                      << " CHLO length: " << iov.iov[0].iov_len;
      delegate_->OnUnrecoverableError(QUIC_CRYPTO_CHLO_TOO_LARGE, error_details,
                                      ConnectionCloseSource::CLOSED_BY_SELF);
      // The frame has not been queued yet, so nothing else will free it.
      delete stream_frame;
      frame->stream_frame = nullptr;
      return false;
    }
  }
  // A failed add stores the pointer nowhere, so the frame is still ours to delete. The add may
  // have flushed the earlier frames, in which case a second call starts on an empty packet.
  if (!AddFrame(*frame, true)) {
    delete stream_frame;
    frame->stream_frame = nullptr;
    return false;
  }
  // Set after the add has worked, so that a refused frame does not cause padding in a packet it is
  // not part of.
  if (needs_full_padding) needs_full_padding_ = true;
  return true;
}

// The block counterpart of ConsumeData. True does not prove that data was queued: a frame with
// block id 0 is the placeholder for an FEC frame that did not fit whole, and the caller has to
// check for it and owns it.
bool QuicPacketCreator::ConsumeBlockData(QuicBlockId block_id, QuicBlockSequence block_sequence,
                                         QuicBlockType block_type, QuicStreamId stream_id,
                                         QuicIOVector iov, size_t iov_offset,
                                         QuicStreamOffset offset_in_block,
                                         QuicStreamOffset offset_in_stream, bool fin,
                                         bool needs_full_padding, QuicFrame* frame,
                                         size_t block_data_length) {
  if (!HasRoomForBlockStreamFrame(block_id, block_sequence, stream_id, offset_in_block,
                                  offset_in_stream, block_type)) {
    QUIC_VLOG(1) << "doesn't have room for block stream frame";
    return false;
  }
  CreateBlockStreamFrame(block_id, block_sequence, block_type, stream_id, iov, iov_offset,
                         offset_in_block, offset_in_stream, fin, frame, block_data_length);
  // The FEC placeholder goes back to the caller unqueued.
  if (frame->block_stream_frame->block_id == 0) return true;
  if (!AddFrame(*frame, true)) {
    delete frame->block_stream_frame;
    frame->block_stream_frame = nullptr;
    return false;
  }
  if (needs_full_padding) needs_full_padding_ = true;
  return true;
}

void QuicPacketCreator::CreateStreamFrame(QuicStreamId id, QuicIOVector iov, size_t iov_offset,
                                          QuicStreamOffset offset, bool fin, QuicFrame* frame) {
  // Debug check that the configured packet length leaves room for data even with the largest
  // header: version included and a 6-byte packet number.
  QUIC_DCHECK_GT(
      max_packet_length_,
      StreamFramePacketOverhead(framer_->version(), connection_id_length_, kIncludeVersion,
                                IncludeNonceInPublicHeader(), PACKET_6BYTE_PACKET_NUMBER, offset));
  const size_t min_frame_size =
      QuicFramer::GetMinStreamFrameSize(framer_->version(), id, offset, true);
  const size_t bytes_free = BytesFree();
  if (bytes_free <= min_frame_size) {
    QUIC_LOG(FATAL) << "No room for Stream frame, BytesFree: " << bytes_free
                    << " MinStreamFrameSize: " << min_frame_size;
  }
  // Nothing left to send, so the frame exists just to carry the fin and needs no buffer.
  if (iov_offset >= iov.total_length) {
    if (!fin) QUIC_LOG(FATAL) << "Creating a stream frame with no data or fin.";
    *frame = QuicFrame(new QuicStreamFrame(id, true, offset, base::StringPiece()));
    return;
  }
  const size_t data_size = iov.total_length - iov_offset;
  // Yields 0 where the subtraction would wrap, for the case that the fatal log above returns.
  const size_t room = bytes_free > min_frame_size ? bytes_free - min_frame_size : 0;
  const size_t bytes_consumed = std::min(room, data_size);
  // The fin goes out with the last byte. With 3000 bytes left and room for 1300, the frame takes
  // 1300 and leaves the fin to a later one.
  const bool set_fin = fin && bytes_consumed == data_size;
  // The frame gets its own copy of the data, so the caller's buffers need not outlive this call.
  UniqueStreamBuffer buffer = NewStreamBuffer(buffer_allocator_, bytes_consumed);
  CopyToBuffer(iov, iov_offset, bytes_consumed, buffer.get());
  *frame = QuicFrame(new QuicStreamFrame(
      id, set_fin, offset, static_cast<QuicPacketLength>(bytes_consumed), std::move(buffer)));
}

// Like CreateStreamFrame, but it tracks two ends: that of the block and that of the stream. The
// caller passes the length of the whole block, since the frame may carry just a piece of it.
void QuicPacketCreator::CreateBlockStreamFrame(QuicBlockId block_id, QuicBlockSequence block_sn,
                                               QuicBlockType block_type, QuicStreamId stream_id,
                                               QuicIOVector iov, size_t iov_offset,
                                               QuicStreamOffset offset_in_block,
                                               QuicStreamOffset offset_in_stream, bool fin,
                                               QuicFrame* frame, size_t block_data_length) {
  QUIC_DCHECK_GT(max_packet_length_,
                 BlockStreamFramePacketOverhead(
                     block_id, block_sn, block_type, framer_->version(), connection_id_length_,
                     kIncludeVersion, IncludeNonceInPublicHeader(), PACKET_6BYTE_PACKET_NUMBER,
                     offset_in_block, offset_in_stream));
  const size_t min_frame_size =
      QuicFramer::GetMinBlockStreamFrameSize(framer_->version(), block_id, block_sn, stream_id,
                                             offset_in_block, offset_in_stream, block_type, true);
  const size_t bytes_free = BytesFree();
  if (bytes_free <= min_frame_size) {
    QUIC_LOG(FATAL) << "No room for Block Stream frame, BytesFree: " << bytes_free
                    << " MinBlockStreamFrameSize: " << min_frame_size;
  }
  // An empty frame with fin ends both the block and the stream, so both flags are set.
  if (iov_offset >= iov.total_length) {
    if (!fin) QUIC_LOG(FATAL) << "Creating a stream frame with no data or fin.";
    *frame =
        QuicFrame(new QuicBlockStreamFrame(block_id, block_type, stream_id, block_sn, true, true,
                                           offset_in_block, offset_in_stream, base::StringPiece()));
    return;
  }
  const size_t room = bytes_free > min_frame_size ? bytes_free - min_frame_size : 0;
  const size_t remaining = iov.total_length - iov_offset;
  // With the flag on, an FEC frame is sent whole or not at all. If the rest does not fit, the
  // result is an empty frame with block id 0, which ConsumeBlockData recognises and does not
  // queue.
  if (remaining > room && block_type == BLOCK_TYPE_FEC && FLAGS_quic_only_write_whole_fec_frame) {
    *frame =
        QuicFrame(new QuicBlockStreamFrame(0, BLOCK_TYPE_FEC, stream_id, 0, true, false,
                                           offset_in_block, offset_in_stream, base::StringPiece()));
    return;
  }
  const size_t bytes_consumed = std::min(remaining, room);
  // Both lengths count from the start of the buffers. In a block of 5000 bytes at offset 3800,
  // consuming 1200 reaches the end and 1000 does not. The first test keeps an offset beyond the
  // block from wrapping the subtraction. The stream's fin is set only together with this one.
  const bool fin_of_block =
      block_data_length >= iov_offset && bytes_consumed == block_data_length - iov_offset;
  UniqueStreamBuffer buffer = NewStreamBuffer(buffer_allocator_, bytes_consumed);
  CopyToBuffer(iov, iov_offset, bytes_consumed, buffer.get());
  *frame = QuicFrame(new QuicBlockStreamFrame(
      block_id, block_type, stream_id, block_sn, fin_of_block, fin_of_block && fin, offset_in_block,
      offset_in_stream, static_cast<QuicPacketLength>(bytes_consumed), std::move(buffer)));
}

// Copies length bytes starting iov_offset bytes into the scattered buffers. For entries of 100, 50
// and 200 bytes, offset 120 and length 60, it skips the first entry, takes 30 bytes from the
// second at offset 20 and 30 from the third.
void QuicPacketCreator::CopyToBuffer(QuicIOVector iov, size_t iov_offset, size_t length,
                                     char* buffer) {
  int iovnum = 0;
  // An offset equal to an entry's length moves on to the next entry, which also steps over empty
  // entries.
  while (iovnum < iov.iov_count && iov_offset >= iov.iov[iovnum].iov_len) {
    iov_offset -= iov.iov[iovnum].iov_len;
    ++iovnum;
  }
  QUIC_DCHECK_LE(iovnum, iov.iov_count);
  // Returns before indexing an entry past the end of the array; a length of 0 has nothing to copy.
  if (iovnum >= iov.iov_count || length == 0) return;
  QUIC_DCHECK_LE(iov_offset, iov.iov[iovnum].iov_len);
  size_t copy = std::min(length, iov.iov[iovnum].iov_len - iov_offset);
  std::memcpy(buffer, static_cast<const char*>(iov.iov[iovnum].iov_base) + iov_offset, copy);
  buffer += copy;
  length -= copy;
  // The length is tested first, so no further entry is touched once the copy is complete.
  while (length > 0 && ++iovnum < iov.iov_count) {
    copy = std::min(length, iov.iov[iovnum].iov_len);
    std::memcpy(buffer, iov.iov[iovnum].iov_base, copy);
    buffer += copy;
    length -= copy;
  }
  if (length > 0) QUIC_LOG(FATAL) << "Failed to copy entire length to buffer.";
}

// Fast path for a packet holding one stream frame: it skips the queue, the size bookkeeping and
// the padding, and writes header, type byte and frame directly. num_bytes_consumed is set once the
// packet is sealed; on the early returns it keeps the caller's value.
void QuicPacketCreator::CreateAndSerializeStreamFrame(QuicStreamId id, const QuicIOVector& iov,
                                                      QuicStreamOffset iov_offset,
                                                      QuicStreamOffset stream_offset, bool fin,
                                                      QuicAckListenerInterface* listener,
                                                      size_t* num_bytes_consumed) {
  QUIC_DCHECK(queued_frames_.empty());
  QuicPacketHeader header;
  // Uses up a packet number, which is not given back if a later step returns early.
  FillPacketHeader(&header);
  char* const packet_buffer = PacketBuffer();
  QuicDataWriter writer(kMaxPacketSize, packet_buffer, framer_->perspective(),
                        framer_->endianness());
  if (!framer_->AppendPacketHeader(header, &writer)) {
    QUIC_LOG(FATAL) << "AppendPacketHeader failed";
    return;
  }
  if (iov_offset == iov.total_length && !fin) {
    QUIC_LOG(FATAL) << "Creating a stream frame with no data or fin.";
  }
  const size_t remaining = iov.total_length > iov_offset ? iov.total_length - iov_offset : 0;
  const size_t min_frame_size =
      QuicFramer::GetMinStreamFrameSize(framer_->version(), id, stream_offset, true);
  const size_t used = writer.length() + min_frame_size;
  // No room below a max packet length too small for the header and the smallest frame: wrapped,
  // the room would take more than the packet carries (the frame length keeps 16 bits) and
  // report all of it sent.
  const size_t available = max_plaintext_size_ > used ? max_plaintext_size_ - used : 0;
  const size_t bytes_consumed = std::min(available, remaining);
  const bool set_fin = fin && bytes_consumed == remaining;
  UniqueStreamBuffer buffer = NewStreamBuffer(buffer_allocator_, bytes_consumed);
  CopyToBuffer(iov, iov_offset, bytes_consumed, buffer.get());
  // Owned here until the packet is sealed, so an early return frees the frame and its buffer.
  std::unique_ptr<QuicStreamFrame> frame(
      new QuicStreamFrame(id, set_fin, stream_offset, static_cast<QuicPacketLength>(bytes_consumed),
                          std::move(buffer)));
  QUIC_VLOG(1) << PerspectivePrefix() << "Adding frame: " << *frame;
  // The frame is wrapped without giving up ownership; true marks it as the last in the packet,
  // matching the minimum size used above.
  if (!framer_->AppendTypeByte(QuicFrame(frame.get()), true, &writer)) {
    QUIC_LOG(FATAL) << "AppendTypeByte failed";
    return;
  }
  if (!framer_->AppendStreamFrame(*frame, true, &writer)) {
    QUIC_LOG(FATAL) << "AppendStreamFrame failed";
    return;
  }
  if (!SealFastPathPacket(header, packet_buffer, writer.length(), listener, bytes_consumed)) {
    return;
  }
  *num_bytes_consumed = bytes_consumed;
  // Ownership moves into the packet before the delegate sees it, so that the delegate can keep the
  // frame for a retransmission.
  packet_.retransmittable_frames.push_back(QuicFrame(frame.release()));
  OnSerializedPacket();
}

// The block version of the fast path above. It differs in the end-of-block flag and in who keeps
// the frame afterwards.
void QuicPacketCreator::CreateAndSerializeBlockStreamFrame(
    QuicBlockId block_id, QuicBlockSequence block_sequence, QuicBlockType block_type,
    QuicStreamId stream_id, const QuicIOVector& iov, QuicStreamOffset iov_offset,
    QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream, bool fin,
    QuicAckListenerInterface* listener, size_t* num_bytes_consumed, size_t block_data_length) {
  QUIC_DCHECK(queued_frames_.empty());
  QuicPacketHeader header;
  FillPacketHeader(&header);
  char* const packet_buffer = PacketBuffer();
  QuicDataWriter writer(kMaxPacketSize, packet_buffer, framer_->perspective(),
                        framer_->endianness());
  if (!framer_->AppendPacketHeader(header, &writer)) {
    QUIC_LOG(FATAL) << "AppendPacketHeader failed";
    return;
  }
  if (iov_offset == iov.total_length && !fin) {
    QUIC_LOG(FATAL) << "Creating a block stream frame with no data or fin.";
  }
  const size_t remaining = iov.total_length > iov_offset ? iov.total_length - iov_offset : 0;
  const size_t min_frame_size = QuicFramer::GetMinBlockStreamFrameSize(
      framer_->version(), block_id, block_sequence, stream_id, offset_in_block, offset_in_stream,
      block_type, true);
  const size_t used = writer.length() + min_frame_size;
  // No room, rather than a wrapped one, as on the stream fast path.
  const size_t available = max_plaintext_size_ > used ? max_plaintext_size_ - used : 0;
  const size_t bytes_consumed = std::min(available, remaining);
  const bool fin_of_block =
      block_data_length >= iov_offset && bytes_consumed == block_data_length - iov_offset;
  UniqueStreamBuffer buffer = NewStreamBuffer(buffer_allocator_, bytes_consumed);
  CopyToBuffer(iov, iov_offset, bytes_consumed, buffer.get());
  std::unique_ptr<QuicBlockStreamFrame> frame(
      new QuicBlockStreamFrame(block_id, block_type, stream_id, block_sequence, fin_of_block,
                               fin_of_block && fin, offset_in_block, offset_in_stream,
                               static_cast<QuicPacketLength>(bytes_consumed), std::move(buffer)));
  QUIC_VLOG(1) << "connection_id " << connection_id_ << " send block packet_number "
               << header.packet_number << " transmission_type ("
               << static_cast<int>(packet_.transmission_type) << ") "
               << QuicUtils::TransmissionTypeToString(packet_.transmission_type) << *frame;
  if (!framer_->AppendTypeByte(QuicFrame(frame.get()), true, &writer)) {
    QUIC_LOG(FATAL) << "AppendTypeByte failed";
    return;
  }
  if (!framer_->AppendBlockStreamFrame(*frame, true, &writer)) {
    QUIC_LOG(FATAL) << "AppendStreamFrame failed";
    return;
  }
  if (!SealFastPathPacket(header, packet_buffer, writer.length(), listener, bytes_consumed)) {
    return;
  }
  *num_bytes_consumed = bytes_consumed;
  // A frame that may be retransmitted goes along with the packet. The others are already sealed
  // into the buffer as bytes, so the object is deleted once the delegate has returned.
  const bool keep = IsRetransmittedBlockType(frame->block_type);
  QuicBlockStreamFrame* raw = frame.release();
  if (keep) packet_.retransmittable_frames.push_back(QuicFrame(raw));
  OnSerializedPacket();
  if (!keep) delete raw;
}

// Prefers a buffer lent by the delegate, which spares a copy. Callers write up to kMaxPacketSize
// bytes, so a lent buffer must be that large. The creator's own buffer is overwritten by the next
// packet that uses it, so its bytes must be sent or copied before then.
char* QuicPacketCreator::PacketBuffer() {
  char* lent = delegate_ != nullptr ? delegate_->GetPacketBuffer() : nullptr;
  return lent != nullptr ? lent : serialization_buffer_;
}

// Shared end of both fast paths: seals the bytes in place and records buffer and lengths in
// packet_. False means that packet_ still has no buffer, and the callers then stop before
// notifying the delegate.
bool QuicPacketCreator::SealFastPathPacket(const QuicPacketHeader& header, char* buffer,
                                           size_t length, QuicAckListenerInterface* listener,
                                           size_t bytes_consumed) {
  const size_t header_length = GetStartOfEncryptedData(framer_->version(), header);
  const size_t encrypted_length =
      framer_->EncryptInPlace(packet_.encryption_level, packet_.packet_number, header_length,
                              length, kMaxPacketSize, buffer);
  if (encrypted_length == 0) {
    QUIC_LOG(FATAL) << "Failed to encrypt packet number " << header.packet_number;
    return false;
  }
  // Back to no packet started; PacketSize computes the header size anew.
  packet_size_ = 0;
  packet_.encrypted_buffer = buffer;
  packet_.encrypted_length = static_cast<QuicPacketLength>(encrypted_length);
  packet_.encrypted_data_offset = static_cast<uint32_t>(header_length);
  if (listener != nullptr) {
    packet_.listeners.emplace_back(listener, static_cast<QuicPacketLength>(bytes_consumed));
  }
  return true;
}

// A stream or block frame at the end of a packet is written without its 2-byte length, as it runs
// to the packet's end. Once another frame follows, it needs that length, so the new frame has to
// pay for it.
size_t QuicPacketCreator::ExpansionOnNewFrame() const {
  if (queued_frames_.empty()) return 0;
  const QuicFrameType type = queued_frames_.back().type;
  return type == STREAM_FRAME || type == BLOCK_STREAM_FRAME ? 2 : 0;
}

// Plaintext bytes a new frame may use. With a budget of 1300, a size of 1000 and a stream frame
// last in the queue, that is 298. The min turns an overdrawn budget into 0 instead of a wrapped,
// huge value.
size_t QuicPacketCreator::BytesFree() {
  QUIC_DCHECK_GE(max_plaintext_size_, PacketSize());
  return max_plaintext_size_ - std::min(max_plaintext_size_, PacketSize() + ExpansionOnNewFrame());
}

// With an empty queue the size is just the header, recomputed on each call because version, nonce,
// number length or level may have changed since the last packet. It also stores the result, which
// AddFrame relies on when it adds the first frame.
size_t QuicPacketCreator::PacketSize() {
  if (!queued_frames_.empty()) return packet_size_;
  packet_size_ =
      GetPacketHeaderSize(framer_->version(), connection_id_length_, send_version_in_packet_,
                          IncludeNonceInPublicHeader(), packet_.packet_number_length);
  return packet_size_;
}

bool QuicPacketCreator::AddSavedFrame(const QuicFrame& frame) { return AddFrame(frame, true); }

// Asks for full padding only once the frame is in; the padding itself is added when the packet is
// serialised.
bool QuicPacketCreator::AddPaddedSavedFrame(const QuicFrame& frame) {
  if (AddFrame(frame, true)) {
    needs_full_padding_ = true;
    return true;
  }
  return false;
}

// Attaches a listener to the packet under construction, so a frame must be queued first.
// ClearPacket drops the list after the packet has been handed over.
void QuicPacketCreator::AddAckListener(QuicAckListenerInterface* listener,
                                       QuicPacketLength length) {
  QUIC_DCHECK(!queued_frames_.empty());
  packet_.listeners.emplace_back(listener, length);
}

// Packs the frames of an earlier packet into a new one with a new number. It needs an empty queue,
// writes into the caller's buffer, and changes the encryption level for this packet alone.
void QuicPacketCreator::ReserializeAllFrames(const QuicPendingRetransmission& retransmission,
                                             char* buffer, size_t buffer_len) {
  QUIC_DCHECK(queued_frames_.empty());
  QUIC_DCHECK_EQ(0, packet_.num_padding_bytes);
  if (retransmission.retransmittable_frames.empty()) {
    QUIC_LOG(FATAL) << "Attempt to serialize empty packet";
  }
  const EncryptionLevel default_encryption_level = packet_.encryption_level;
  // Reuses the earlier number length, so that the header does not grow on that account and the
  // same frames still fit.
  packet_.packet_number_length = retransmission.packet_number_length;
  // A count of -1 stands for padding up to the end of the packet, not for a number of bytes.
  if (retransmission.num_padding_bytes == -1) needs_full_padding_ = true;
  // Forward-secure packets without handshake data go out with the newest keys.
  if (default_encryption_level != ENCRYPTION_FORWARD_SECURE ||
      retransmission.has_crypto_handshake) {
    packet_.encryption_level = retransmission.encryption_level;
  }
  // The frames are added unsaved: they still belong to the retransmission record, and listing them
  // in the new packet as well would give them two owners.
  for (const QuicFrame& frame : retransmission.retransmittable_frames) {
    if (!AddFrame(frame, false)) {
      QUIC_LOG(FATAL) << " Failed to add frame of type:" << frame.type
                      << " num_frames:" << retransmission.retransmittable_frames.size()
                      << " retransmission.packet_number_length:"
                      << static_cast<int>(retransmission.packet_number_length)
                      << " packet_.packet_number_length:"
                      << static_cast<int>(packet_.packet_number_length)
                      << " original_packet_number:" << retransmission.packet_number;
    }
    if (frame.type == BLOCK_STREAM_FRAME && frame.block_stream_frame != nullptr &&
        IsRetransmittedBlockType(frame.block_stream_frame->block_type)) {
      packet_.retransmitted_block_bytes += frame.block_stream_frame->data_length;
      ++packet_.retransmitted_block_count;
    }
  }
  // Has to be in place before SerializePacket, which logs it for block frames.
  packet_.transmission_type = retransmission.transmission_type;
  SerializePacket(buffer, buffer_len);
  packet_.original_packet_number = retransmission.packet_number;
  packet_.transmission_type = retransmission.transmission_type;
  OnSerializedPacket();
  // Restored last, because sealing and the header's nonce both depend on the level used for this
  // packet.
  packet_.encryption_level = default_encryption_level;
}

// Sends what is queued. Pending padding is enough reason for a packet even without frames; with
// neither, nothing happens and no packet number is used.
void QuicPacketCreator::Flush() {
  if (!HasPendingFrames() && pending_padding_bytes_ == 0) return;
  SerializePacket(PacketBuffer(), kMaxPacketSize);
  OnSerializedPacket();
}

// Hands the finished packet over and resets for the next one. A null buffer is how SerializePacket
// reports failure, and it turns into an unrecoverable connection error. The delegate must move the
// retransmittable frames out during the call, as ClearPacket expects that list to be empty.
void QuicPacketCreator::OnSerializedPacket() {
  if (packet_.encrypted_buffer == nullptr) {
    const std::string error_details = "Failed to SerializePacket.";
    QUIC_LOG(FATAL) << error_details;
    delegate_->OnUnrecoverableError(QUIC_FAILED_TO_SERIALIZE_PACKET, error_details,
                                    ConnectionCloseSource::CLOSED_BY_SELF);
    return;
  }
  delegate_->OnSerializedPacket(&packet_);
  ClearPacket();
}

// Resets what belongs to a single packet. Packet number, number length and encryption level stay,
// since the next packet continues from them.
void QuicPacketCreator::ClearPacket() {
  packet_.has_ack = false;
  packet_.has_stop_waiting = false;
  packet_.has_crypto_handshake = false;
  packet_.num_padding_bytes = 0;
  packet_.original_packet_number = 0;
  packet_.transmission_type = NOT_RETRANSMISSION;
  packet_.encrypted_buffer = nullptr;
  packet_.encrypted_length = 0;
  QUIC_DCHECK(packet_.retransmittable_frames.empty());
  packet_.listeners.clear();
  packet_.largest_acked = 0;
  needs_full_padding_ = false;
}

// Empties the queue after sealing. P1 blocks end here. FEC frames are also listed in fec_frames,
// so the object stays and just its payload is dropped. Other frames are left to their owners.
void QuicPacketCreator::ClearQueuedFrames() {
  for (QuicFrame& frame : queued_frames_) {
    if (frame.type != BLOCK_STREAM_FRAME || frame.block_stream_frame == nullptr) continue;
    QuicBlockStreamFrame* block = frame.block_stream_frame;
    if (block->block_type == BLOCK_TYPE_P1) {
      delete block;
    } else if (block->block_type == BLOCK_TYPE_FEC) {
      block->buffer.reset();
      // The data pointer is cleared along with the buffer, so it does not dangle in the frame that
      // lives on.
      block->data_buffer = nullptr;
    }
  }
  queued_frames_.clear();
}

// Turns the queue into a sealed packet: number, pad, build, seal, then clear the queue. An early
// return leaves packet_.encrypted_buffer null, which OnSerializedPacket treats as failure.
void QuicPacketCreator::SerializePacket(char* encrypted_buffer, size_t encrypted_buffer_len) {
  QUIC_DCHECK_LT(0u, encrypted_buffer_len);
  if (queued_frames_.empty() && pending_padding_bytes_ == 0) {
    QUIC_LOG(FATAL) << "Attempt to serialize empty packet";
  }
  QuicPacketHeader header;
  FillPacketHeader(&header);
  // Padding counts as a frame, so it must be added before the size is checked and the packet
  // built.
  MaybeAddPadding();
  QUIC_DCHECK_GE(max_plaintext_size_, packet_size_);
  // The framer writes up to packet_size_ bytes into the buffer; the sealer checks the room for
  // its tag itself.
  if (packet_size_ > encrypted_buffer_len) {
    QUIC_LOG(ERROR) << "Serialization buffer of " << encrypted_buffer_len
                    << " bytes cannot hold a packet of " << packet_size_ << " bytes";
    return;
  }
  const size_t length =
      framer_->BuildDataPacket(header, queued_frames_, encrypted_buffer, packet_size_);
  if (length == 0) {
    QUIC_LOG(FATAL) << "Failed to serialize " << queued_frames_.size() << " frames.";
    return;
  }
  for (const QuicFrame& frame : queued_frames_) {
    if (frame.type != BLOCK_STREAM_FRAME) continue;
    QUIC_VLOG(1) << "connection_id " << connection_id_ << " send block packet_number "
                 << header.packet_number << " transmission_type ("
                 << static_cast<int>(packet_.transmission_type) << ") "
                 << QuicUtils::TransmissionTypeToString(packet_.transmission_type)
                 << *frame.block_stream_frame;
  }
  // An ack alone in a full packet may have been cut to fit.
  const bool possibly_truncated_by_length = packet_size_ == max_plaintext_size_ &&
                                            queued_frames_.size() == 1 &&
                                            queued_frames_.back().type == ACK_FRAME;
  // Except for such an ack, the size summed up frame by frame must equal the bytes written; a
  // difference means that the size and append methods of the framer disagree.
  if (!possibly_truncated_by_length) {
    QUIC_DCHECK_EQ(packet_size_, length);
  }
  const size_t header_length = GetStartOfEncryptedData(framer_->version(), header);
  const size_t encrypted_length =
      framer_->EncryptInPlace(packet_.encryption_level, packet_.packet_number, header_length,
                              length, encrypted_buffer_len, encrypted_buffer);
  if (encrypted_length == 0) {
    QUIC_LOG(FATAL) << "Failed to encrypt packet number " << packet_.packet_number;
    return;
  }
  packet_size_ = 0;
  // Waits until the packet is built, because the framer reads the frames' data, which this call
  // may free.
  ClearQueuedFrames();
  packet_.encrypted_buffer = encrypted_buffer;
  packet_.encrypted_length = static_cast<QuicPacketLength>(encrypted_length);
  packet_.encrypted_data_offset = static_cast<uint32_t>(header_length);
}

// Built apart from packet_: it uses no packet number, leaves queued frames alone, and the caller
// owns the result. For servers only.
std::unique_ptr<QuicEncryptedPacket> QuicPacketCreator::SerializeVersionNegotiationPacket(
    const QuicVersionVector& supported_versions) {
  QUIC_DCHECK_EQ(Perspective::IS_SERVER, framer_->perspective());
  std::unique_ptr<QuicEncryptedPacket> encrypted =
      QuicFramer::BuildVersionNegotiationPacket(connection_id_, supported_versions);
  QUIC_DCHECK(encrypted);
  if (encrypted) {
    QUIC_DCHECK_GE(max_packet_length_, encrypted->length());
  }
  return encrypted;
}

// An empty value to return when there is no packet. Its number 0 is not used for sending, as
// numbering starts at 1.
SerializedPacket QuicPacketCreator::NoPacket() {
  return SerializedPacket(0, PACKET_1BYTE_PACKET_NUMBER, nullptr, 0, false, false);
}

// Not a plain getter: each call takes the next packet number, so call it once per packet.
void QuicPacketCreator::FillPacketHeader(QuicPacketHeader* header) {
  header->public_header.connection_id = connection_id_;
  header->public_header.connection_id_length = connection_id_length_;
  header->public_header.reset_flag = false;
  header->public_header.version_flag = send_version_in_packet_;
  if (IncludeNonceInPublicHeader()) {
    QUIC_DCHECK_EQ(Perspective::IS_SERVER, framer_->perspective());
    // Points at the creator's own array, so the header must not outlive the creator.
    header->public_header.nonce = &diversification_nonce_;
  } else {
    header->public_header.nonce = nullptr;
  }
  header->packet_number = ++packet_.packet_number;
  header->public_header.packet_number_length = packet_.packet_number_length;
}

// Tells whether a frame must be sent again if its packet is lost. Frame types not named here count
// as retransmittable, so a new type that should not be resent has to be added to the first group.
bool QuicPacketCreator::ShouldRetransmit(const QuicFrame& frame) {
  switch (frame.type) {
    case PADDING_FRAME:
    case STOP_WAITING_FRAME:
    case ACK_FRAME:
    case MTU_DISCOVERY_FRAME:
      return false;
    case BLOCK_STREAM_FRAME:
      if (frame.block_stream_frame == nullptr) {
        QUIC_LOG(ERROR) << "Invalid block_frame pointer.";
        return false;
      }
      return IsRetransmittedBlockType(frame.block_stream_frame->block_type);
    default:
      return true;
  }
}

// Entry point for queued frames. It checks the encryption level, measures the frame, and charges
// it to the packet. On false the frame was not stored and still belongs to the caller.
bool QuicPacketCreator::AddFrame(const QuicFrame& frame, bool save_retransmittable_frames) {
  QUIC_VLOG(1) << PerspectivePrefix() << "Adding frame: " << frame;
  // Application stream data must not leave in clear text; the crypto stream is exempt because the
  // handshake starts before there are keys.
  if (frame.type == STREAM_FRAME && frame.stream_frame->stream_id != kCryptoStreamId &&
      packet_.encryption_level == ENCRYPTION_NONE) {
    const std::string error_details = "Cannot send stream data without encryption.";
    QUIC_LOG(FATAL) << error_details;
    delegate_->OnUnrecoverableError(QUIC_ATTEMPT_TO_SEND_UNENCRYPTED_STREAM_DATA, error_details,
                                    ConnectionCloseSource::CLOSED_BY_SELF);
    return false;
  }
  // BytesFree also fills in packet_size_ with the header size when the queue is empty, so it has
  // to run before the size is increased below.
  const size_t frame_len = framer_->GetSerializedFrameLength(
      frame, BytesFree(), queued_frames_.empty(), true, packet_.packet_number_length);
  // No room: the packet built so far is sent, and the caller may offer the frame again for the
  // next one.
  if (frame_len == 0) {
    Flush();
    return false;
  }
  QUIC_DCHECK_LT(0u, packet_size_);
  // The expansion is worked out from the frame that is last now, so this must come before the new
  // frame is pushed.
  packet_size_ += ExpansionOnNewFrame() + frame_len;

  // The frame goes into both lists, which share one pointer. The retransmittable list is the one
  // that owns it.
  if (save_retransmittable_frames && ShouldRetransmit(frame)) {
    packet_.retransmittable_frames.push_back(frame);
    queued_frames_.push_back(frame);
    if (frame.type == STREAM_FRAME && frame.stream_frame->stream_id == kCryptoStreamId) {
      packet_.has_crypto_handshake = true;
    }
    return true;
  }
  // Frames that are not kept for retransmission, or that the caller asked not to save, are just
  // queued here.
  queued_frames_.push_back(frame);
  if (frame.type == BLOCK_STREAM_FRAME && frame.block_stream_frame != nullptr &&
      frame.block_stream_frame->block_type == BLOCK_TYPE_FEC) {
    packet_.fec_frames.push_back(frame);
  }
  if (frame.type == STOP_WAITING_FRAME) packet_.has_stop_waiting = true;
  if (frame.type == ACK_FRAME) {
    packet_.has_ack = true;
    if (no_stop_waiting_frames_) packet_.largest_acked = frame.ack_frame->largest_observed;
  }
  return true;
}

// Adds either full padding or a share of the pending random padding. In a packet without free
// bytes it does nothing, and pending padding waits for a later packet.
void QuicPacketCreator::MaybeAddPadding() {
  QUIC_DCHECK_EQ(0, packet_.num_padding_bytes);
  if (BytesFree() == 0) return;
  if (needs_full_padding_) {
    packet_.num_padding_bytes = -1;
  } else if (pending_padding_bytes_ == 0) {
    return;
  } else {
    // With 2000 bytes pending and 300 free, this packet takes 300 and 1700 remain, which Flush can
    // send in further packets.
    packet_.num_padding_bytes =
        static_cast<int16_t>(std::min<QuicByteCount>(pending_padding_bytes_, BytesFree()));
    pending_padding_bytes_ -= packet_.num_padding_bytes;
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_enable_random_padding: "
                 << FLAGS_quic_reloadable_flag_quic_enable_random_padding;
  }
  // Added unsaved, since padding is not retransmitted. It was sized to the free bytes, so the add
  // is expected to succeed.
  const bool success = AddFrame(QuicFrame(QuicPaddingFrame(packet_.num_padding_bytes)), false);
  QUIC_DCHECK(success);
}

// Both conditions count, so the header size changes with the encryption level; PacketSize and
// FillPacketHeader ask here so that the counted and the written header agree.
bool QuicPacketCreator::IncludeNonceInPublicHeader() const {
  return have_diversification_nonce_ && packet_.encryption_level == ENCRYPTION_INITIAL;
}

}  // namespace net
