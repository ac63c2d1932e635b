// Builds outgoing packets one at a time: queues frames, cuts data frames to
// the room left, pads, serialises, encrypts in place and hands each finished
// packet to its delegate.
#ifndef QUIC_CORE_QUIC_PACKET_CREATOR_H_
#define QUIC_CORE_QUIC_PACKET_CREATOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_connection_close_delegate_interface.h"
#include "quic/core/quic_framer.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_sent_packet_manager.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"

namespace net {

// A QUIC version tag takes four bytes on the wire, so this is what a header saves once the version
// is left out.
constexpr size_t kQuicVersionSize = 4;
constexpr QuicStreamId kCryptoStreamId = 1;
constexpr size_t kDefaultMaxPacketSize = 1350;
// Names the true passed for include_version: in the overhead functions two bools sit side by side,
// and swapped literals would compile unnoticed.
constexpr bool kIncludeVersion = true;
constexpr bool kIncludeDiversificationNonce = true;

// Lost blocks of these types are sent again.
bool IsRetransmittedBlockType(QuicBlockType type);
// Blocks of these types wait for congestion control and pacing.
bool IsBlockTypeSubjectToPacing(QuicBlockType type);

// Keeps one open packet at a time: queued_frames_ holds its frames and packet_ its number,
// encryption level and other details. Frames gather through the Consume and Add methods until
// Flush, while the CreateAndSerialize methods are the fast path that turns stream data straight
// into a packet.
class QuicPacketCreator {
 public:
  class DelegateInterface : public QuicConnectionCloseDelegateInterface {
   public:
    ~DelegateInterface() override = default;
    // The packet's buffer is valid only during the call.
    virtual void OnSerializedPacket(SerializedPacket* serialized_packet) = 0;
    // A place of kMaxPacketSize bytes where the next packet may be serialised (the writer's own,
    // so that sending it copies nothing), or none for the creator's buffer.
    virtual char* GetPacketBuffer() { return nullptr; }
  };

  // The framer, allocator and delegate are kept as raw pointers, so they must stay valid for as
  // long as the creator uses them.
  QuicPacketCreator(QuicConnectionId connection_id, QuicFramer* framer,
                    QuicBufferAllocator* buffer_allocator, DelegateInterface* delegate);
  // A copy would carry the same packet number and queued frames, and two creators could then send
  // different packets under one number, which QUIC encryption forbids.
  QuicPacketCreator(const QuicPacketCreator&) = delete;
  QuicPacketCreator& operator=(const QuicPacketCreator&) = delete;
  ~QuicPacketCreator();

  void SetDiversificationNonce(const DiversificationNonce& nonce);
  // The wire carries just the low bytes of a packet number and the peer rebuilds the rest, so the
  // length must grow with the span of numbers still outstanding. One byte tells apart 256 values.
  void UpdatePacketNumberLength(QuicPacketNumber least_packet_awaited_by_peer,
                                QuicPacketCount max_packets_in_flight);

  // Being static, this sees no creator state: the caller must pass the version, lengths and flags
  // really in use, or the result won't match the packet. The offset matters because larger ones
  // take more header bytes.
  static size_t StreamFramePacketOverhead(QuicVersion version,
                                          QuicConnectionIdLength connection_id_length,
                                          bool include_version, bool include_diversification_nonce,
                                          QuicPacketNumberLength packet_number_length,
                                          QuicStreamOffset offset);
  // Both offsets have the same type, so swapping them compiles; the one within the block comes
  // first.
  static size_t BlockStreamFramePacketOverhead(
      QuicBlockId block_id, QuicBlockSequence block_sn, QuicBlockType block_type,
      QuicVersion version, QuicConnectionIdLength connection_id_length, bool include_version,
      bool include_diversification_nonce, QuicPacketNumberLength packet_number_length,
      QuicStreamOffset offset_in_block, QuicStreamOffset offset_in_stream);

  bool HasRoomForStreamFrame(QuicStreamId id, QuicStreamOffset offset);
  bool HasRoomForBlockStreamFrame(QuicBlockId block_id, QuicBlockSequence block_sequence,
                                  QuicStreamId stream_id, QuicStreamOffset offset_in_block,
                                  QuicStreamOffset offset_in_stream, QuicBlockType block_type);

  // The frame may cover less than was offered, so the caller reads its length and moves both
  // iov_offset and offset on by that much. If 3000 bytes meet room for 1300 each time, the calls
  // start at iov_offset 0, 1300 and 2600.
  bool ConsumeData(QuicStreamId id, QuicIOVector iov, size_t iov_offset, QuicStreamOffset offset,
                   bool fin, bool needs_full_padding, QuicFrame* frame);
  bool ConsumeBlockData(QuicBlockId block_id, QuicBlockSequence block_sequence,
                        QuicBlockType block_type, QuicStreamId stream_id, QuicIOVector iov,
                        size_t iov_offset, QuicStreamOffset offset_in_block,
                        QuicStreamOffset offset_in_stream, bool fin, bool needs_full_padding,
                        QuicFrame* frame, size_t block_data_length);

  // The listener is passed in here because the packet is finished within the call, too late for
  // AddAckListener. No frame is returned, so num_bytes_consumed tells the caller where to resume.
  void CreateAndSerializeStreamFrame(QuicStreamId id, const QuicIOVector& iov,
                                     QuicStreamOffset iov_offset, QuicStreamOffset stream_offset,
                                     bool fin, QuicAckListenerInterface* listener,
                                     size_t* num_bytes_consumed);
  void CreateAndSerializeBlockStreamFrame(QuicBlockId block_id, QuicBlockSequence block_sequence,
                                          QuicBlockType block_type, QuicStreamId stream_id,
                                          const QuicIOVector& iov, QuicStreamOffset iov_offset,
                                          QuicStreamOffset offset_in_block,
                                          QuicStreamOffset offset_in_stream, bool fin,
                                          QuicAckListenerInterface* listener,
                                          size_t* num_bytes_consumed, size_t block_data_length);

  bool HasPendingFrames() const { return !queued_frames_.empty(); }
  // Narrower than HasPendingFrames: a packet holding just an ACK has pending frames but none to
  // retransmit.
  bool HasPendingRetransmittableFrames() const { return !packet_.retransmittable_frames.empty(); }
  // A stream frame at the end of a packet can omit its data length. Once another frame follows,
  // that length must be written, so the last queued frame grows and the growth has to be counted
  // against the free room.
  size_t ExpansionOnNewFrame() const;
  size_t BytesFree();
  size_t PacketSize();

  bool AddSavedFrame(const QuicFrame& frame);
  bool AddPaddedSavedFrame(const QuicFrame& frame);
  // Attaches to the open packet, so call it after adding the data concerned and before Flush.
  void AddAckListener(QuicAckListenerInterface* listener, QuicPacketLength length);

  // Serialises into the caller's buffer, which must hold max_packet_length().
  void ReserializeAllFrames(const QuicPendingRetransmission& retransmission, char* buffer,
                            size_t buffer_len);
  void Flush();
  // The result goes to the caller, who owns it, and not to the delegate.
  std::unique_ptr<QuicEncryptedPacket> SerializeVersionNegotiationPacket(
      const QuicVersionVector& supported_versions);

  static SerializedPacket NoPacket();

  // The level belongs to the whole open packet, so frames already queued would go out under the
  // new one. Flush before changing it.
  void set_encryption_level(EncryptionLevel level) { packet_.encryption_level = level; }
  EncryptionLevel encryption_level() const { return packet_.encryption_level; }
  QuicPacketNumber packet_number() const { return packet_.packet_number; }
  QuicPacketNumberLength packet_number_length() const { return packet_.packet_number_length; }
  QuicConnectionIdLength connection_id_length() const { return connection_id_length_; }
  // Assigns the field without recomputing packet_size_. Call it with nothing queued, since the
  // ID's length is part of the header size.
  void set_connection_id_length(QuicConnectionIdLength length) { connection_id_length_ = length; }
  QuicByteCount max_packet_length() const { return max_packet_length_; }
  bool has_ack() const { return packet_.has_ack; }
  bool has_stop_waiting() const { return packet_.has_stop_waiting; }
  bool no_stop_waiting_frames() const { return no_stop_waiting_frames_; }
  void SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter);
  // Check this before SetMaxPacketLength, because frames already queued were cut to fit the old
  // limit.
  bool CanSetMaxPacketLength() const;
  void SetMaxPacketLength(QuicByteCount length);
  void StopSendingVersion();
  void SetTransmissionType(TransmissionType type) { packet_.transmission_type = type; }
  // Requests add up: 100 and then 50 leave 150 bytes pending.
  void AddPendingPadding(QuicByteCount size) { pending_padding_bytes_ += size; }
  QuicByteCount pending_padding_bytes() const { return pending_padding_bytes_; }
  bool send_version_in_packet() const { return send_version_in_packet_; }
  size_t queued_frame_count() const { return queued_frames_.size(); }

 private:
  static bool ShouldRetransmit(const QuicFrame& frame);
  void CreateStreamFrame(QuicStreamId id, QuicIOVector iov, size_t iov_offset,
                         QuicStreamOffset offset, bool fin, QuicFrame* frame);
  void CreateBlockStreamFrame(QuicBlockId block_id, QuicBlockSequence block_sequence,
                              QuicBlockType block_type, QuicStreamId stream_id, QuicIOVector iov,
                              size_t iov_offset, QuicStreamOffset offset_in_block,
                              QuicStreamOffset offset_in_stream, bool fin, QuicFrame* frame,
                              size_t block_data_length);
  void FillPacketHeader(QuicPacketHeader* header);
  // The delegate's place for the next packet, else serialization_buffer_.
  char* PacketBuffer();
  // Encrypts the fast path's packet in `buffer` in place and records it in packet_.
  bool SealFastPathPacket(const QuicPacketHeader& header, char* buffer, size_t length,
                          QuicAckListenerInterface* listener, size_t bytes_consumed);
  bool AddFrame(const QuicFrame& frame, bool save_retransmittable_frames);
  // Has to run before serialisation, as padding is a frame inside the encrypted payload.
  void MaybeAddPadding();
  void SerializePacket(char* encrypted_buffer, size_t encrypted_buffer_len);
  void OnSerializedPacket();
  // packet_ also stores values that outlast a packet, such as the packet number and encryption
  // level, so overwriting it with a blank one would lose them.
  void ClearPacket();
  void ClearQueuedFrames();
  bool IncludeNonceInPublicHeader() const;
  // The range may start in a later piece or span several. With pieces of 100 and 200 bytes, offset
  // 150 and length 80 select bytes 50 to 129 of the second. The pieces must hold iov_offset plus
  // length bytes, and the buffer length bytes.
  static void CopyToBuffer(QuicIOVector iov, size_t iov_offset, size_t length, char* buffer);
  const char* PerspectivePrefix() const;

  DelegateInterface* delegate_;
  QuicFramer* framer_;
  QuicBufferAllocator* const buffer_allocator_;
  bool send_version_in_packet_;
  // The nonce bytes have no value that means unset, so this flag tells whether one was supplied.
  bool have_diversification_nonce_;
  DiversificationNonce diversification_nonce_;
  // Must not exceed kMaxPacketSize, the fixed size of serialization_buffer_ and of the delegate's
  // place.
  QuicByteCount max_packet_length_;
  // Smaller than max_packet_length_ by what encryption adds, so it depends on the encrypter too:
  // with a 16-byte tag, 1350 bytes leave 1334.
  size_t max_plaintext_size_;
  QuicConnectionIdLength connection_id_length_;
  QuicFrames queued_frames_;
  size_t packet_size_;
  QuicConnectionId connection_id_;
  SerializedPacket packet_;
  const bool no_stop_waiting_frames_;
  QuicByteCount pending_padding_bytes_;
  bool needs_full_padding_;
  // Where Flush and the fast path serialise; valid through OnSerializedPacket.
  char serialization_buffer_[kMaxPacketSize];
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_PACKET_CREATOR_H_
