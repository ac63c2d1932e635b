// Parses received datagrams into headers and frames for a visitor, and builds
// packets from frames; seals and opens payloads with each level's crypters.
#ifndef QUIC_CORE_QUIC_FRAMER_H_
#define QUIC_CORE_QUIC_FRAMER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/quic_decrypter.h"
#include "quic/core/crypto/quic_encrypter.h"
#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_packets.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"

namespace net {

// The reader and writer are used here through pointers alone, so declaring them is enough.
// QuicFramer is declared early because the visitor interface, defined before it, takes a pointer
// to one in OnError.
class QuicDataReader;
class QuicDataWriter;
class QuicFramer;

// Carries no fields: its callback tells a visitor that such a frame came and nothing more.
struct QuicStatsReportFrame {};

// Receives what the framer parses. The framer holds its visitor as a plain pointer and hands over
// headers and frames by const reference, so an implementation copies what it wants to keep. The
// callbacks are pure virtual except OnStatsReportFrame, so a new pure one breaks the build of each
// implementation until it is defined.
class QuicFramerVisitorInterface {
 public:
  virtual ~QuicFramerVisitorInterface() = default;
  virtual void OnError(QuicFramer* framer) = 0;
  virtual bool OnProtocolVersionMismatch(QuicVersion received_version) = 0;
  virtual void OnPacket() = 0;
  virtual void OnPublicResetPacket(const QuicPublicResetPacket& packet) = 0;
  virtual void OnVersionNegotiationPacket(const QuicVersionNegotiationPacket& packet) = 0;
  virtual bool OnUnauthenticatedPublicHeader(const QuicPacketPublicHeader& header) = 0;
  virtual bool OnUnauthenticatedHeader(const QuicPacketHeader& header) = 0;
  virtual void OnDecryptedPacket(EncryptionLevel level) = 0;
  virtual bool OnPacketHeader(const QuicPacketHeader& header) = 0;
  virtual bool OnStreamFrame(const QuicStreamFrame& frame) = 0;
  // The record behind this frame serves the next parsed ack as well (see spare_ack_frame_), so
  // ranges or timestamps needed later must be copied out or taken over.
  virtual bool OnAckFrame(const QuicAckFrame& frame) = 0;
  virtual bool OnStopWaitingFrame(const QuicStopWaitingFrame& frame) = 0;
  virtual bool OnPaddingFrame(const QuicPaddingFrame& frame) = 0;
  virtual bool OnPingFrame(const QuicPingFrame& frame) = 0;
  virtual bool OnRstStreamFrame(const QuicRstStreamFrame& frame) = 0;
  virtual bool OnConnectionCloseFrame(const QuicConnectionCloseFrame& frame) = 0;
  virtual bool OnGoAwayFrame(const QuicGoAwayFrame& frame) = 0;
  virtual bool OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) = 0;
  virtual bool OnBlockedFrame(const QuicBlockedFrame& frame) = 0;
  virtual void OnPacketComplete() = 0;
  virtual bool OnBlockStreamFrame(const QuicBlockStreamFrame& frame) = 0;
  // Has a body, unlike the other callbacks: a visitor that does not override it accepts the frame
  // by returning true.
  virtual bool OnStatsReportFrame(const QuicStatsReportFrame&) { return true; }
};

// Reconstructs a block id from its 32-bit wire value and the last known one.
uint64_t calculate_number_from_wire(uint64_t last_number, uint32_t wire_number);

class QuicFramer {
 public:
  // A summary of an ack's blocks, returned by value from GetAckFrameInfo. It starts with zeros, so
  // a default one describes no blocks.
  struct AckFrameInfo {
    AckFrameInfo() : max_block_length(0), first_block_length(0), num_ack_blocks(0) {}
    QuicPacketNumber max_block_length;
    QuicPacketNumber first_block_length;
    size_t num_ack_blocks;
  };

  // The versions are copied into the framer. The perspective has no setter, so a framer keeps the
  // role it was built with; the packet creator reads it to decide whether its packets start out
  // carrying a version.
  QuicFramer(const QuicVersionVector& supported_versions, QuicTime creation_time,
             Perspective perspective);
  // The framer is the single owner of its crypters and tracks packet numbers for one connection,
  // so it must not be copied.
  QuicFramer(const QuicFramer&) = delete;
  QuicFramer& operator=(const QuicFramer&) = delete;
  virtual ~QuicFramer();

  bool IsSupportedVersion(QuicVersion version) const;
  // Stores the pointer without taking ownership; the visitor has to outlive the framer's use of
  // it.
  void set_visitor(QuicFramerVisitorInterface* visitor) { visitor_ = visitor; }
  const QuicVersionVector& supported_versions() const { return supported_versions_; }
  QuicErrorCode error() const { return error_; }
  // Returns a reference to the framer's own string, whose text changes with the next error; copy
  // it to keep it.
  const std::string& detailed_error() const { return detailed_error_; }
  QuicVersion version() const { return quic_version_; }
  // The packet creator asks version() again for each header and frame size but keeps a running
  // packet size. Change the version between packets, not while frames are queued, or that size no
  // longer matches what gets written.
  void set_version(QuicVersion version);
  Endianness endianness() const;
  Perspective perspective() const { return perspective_; }
  QuicVersion last_version_tag_version() const;
  QuicTag last_version_tag() const { return last_version_tag_; }
  QuicPacketNumber largest_packet_number() const { return largest_packet_number_; }
  // Overwrites the value without comparing, so it can also move backwards.
  void set_largest_packet_number(QuicPacketNumber n) { largest_packet_number_ = n; }

  // False when the datagram was rejected.
  bool ProcessPacket(const QuicEncryptedPacket& packet);

  // The bytes written, or 0 when anything did not fit.
  size_t BuildDataPacket(const QuicPacketHeader& header, const QuicFrames& frames, char* buffer,
                         size_t packet_length);
  // Static, as is the version negotiation builder: neither needs a framer or its keys, and the
  // caller owns the result.
  static std::unique_ptr<QuicEncryptedPacket> BuildPublicResetPacket(
      const QuicPublicResetPacket& packet);
  static std::unique_ptr<QuicEncryptedPacket> BuildVersionNegotiationPacket(
      QuicConnectionId connection_id, const QuicVersionVector& versions);

  // The creator's fast paths call this directly, then AppendTypeByte, then the frame's own append
  // method, all on one writer. That order is the order of the bytes in the packet.
  bool AppendPacketHeader(const QuicPacketHeader& header, QuicDataWriter* writer);
  static bool AppendPacketNumber(QuicPacketNumberLength packet_number_length,
                                 QuicPacketNumber packet_number, QuicDataWriter* writer);
  static uint8_t GetPacketNumberFlags(QuicPacketNumberLength packet_number_length);
  // Takes the value that has to be representable, which need not be a packet number itself: the
  // packet creator passes four times the distance it must cover.
  static QuicPacketNumberLength GetMinPacketNumberLength(QuicPacketNumber packet_number);
  static QuicPacketNumber CalculatePacketNumberFromWire(QuicPacketNumberLength length,
                                                        QuicPacketNumber base_packet_number,
                                                        QuicPacketNumber packet_number);
  void SetLastPacketNumber(const QuicPacketHeader& header);

  // Crypters; the framer owns them.
  void SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter);
  // Takes ownership of a raw pointer. The caller must not delete it or hand it to a second owner,
  // or it would be freed twice.
  void SetDecrypter(EncryptionLevel level, QuicDecrypter* decrypter);
  void SetAlternativeDecrypter(EncryptionLevel level, QuicDecrypter* decrypter,
                               bool latch_once_used);
  // Lends the decrypter; the pointer dies when the framer replaces or drops it.
  const QuicDecrypter* decrypter() const { return decrypter_.get(); }
  const QuicDecrypter* alternative_decrypter() const { return alternative_decrypter_.get(); }
  EncryptionLevel decrypter_level() const { return decrypter_level_; }
  // The sealed length, or 0 on failure.
  size_t EncryptPayload(EncryptionLevel level, QuicPacketNumber packet_number,
                        const QuicPacket& packet, char* buffer, size_t buffer_len);
  // Seals a packet inside its own buffer. The first ad_len bytes are the header, total_len is
  // header plus plaintext, and buffer_len is the capacity, which needs room for the growth sealing
  // brings. With a 20-byte header and 1000 bytes of payload the creator passes ad_len 20 and
  // total_len 1020. It treats a result of 0 as failure.
  size_t EncryptInPlace(EncryptionLevel level, QuicPacketNumber packet_number, size_t ad_len,
                        size_t total_len, size_t buffer_len, char* buffer);
  // The answer depends on the encrypters installed, so the packet creator asks again after setting
  // one and after changing its packet length.
  size_t GetMaxPlaintextSize(size_t ciphertext_size);
  // The flags and lengths have to be those the packet's header was written with, since they decide
  // where the header ends.
  static base::StringPiece GetAssociatedDataFromEncryptedPacket(
      QuicVersion version, const QuicEncryptedPacket& encrypted,
      QuicConnectionIdLength connection_id_length, bool includes_version,
      bool includes_diversification_nonce, QuicPacketNumberLength packet_number_length);

  // Frame sizes for the packet creator, type byte included.
  static size_t GetMinStreamFrameSize(QuicVersion version, QuicStreamId stream_id,
                                      QuicStreamOffset offset, bool last_frame_in_packet);
  // The creator uses the minimum stream sizes as the cost of a frame before its data: free bytes
  // less this size is the room for payload.
  static size_t GetMinBlockStreamFrameSize(QuicVersion version, QuicBlockId block_id,
                                           QuicBlockSequence block_sequence, QuicStreamId stream_id,
                                           QuicStreamOffset offset_in_block,
                                           QuicStreamOffset offset_in_stream,
                                           QuicBlockType block_type, bool last_frame_in_packet);
  static size_t GetMinAckFrameSize(QuicVersion version,
                                   QuicPacketNumberLength largest_observed_length);
  static size_t GetStopWaitingFrameSize(QuicVersion version,
                                        QuicPacketNumberLength packet_number_length);
  static size_t GetRstStreamFrameSize() { return 17; }
  static size_t GetMinConnectionCloseFrameSize() { return 7; }
  static size_t GetMinGoAwayFrameSize() { return 11; }
  static size_t GetWindowUpdateFrameSize() { return 13; }
  static size_t GetBlockedFrameSize() { return 5; }
  static size_t GetStreamIdSize(QuicStreamId stream_id);
  static size_t GetStreamOffsetSize(QuicStreamOffset offset);
  // The creator reads 0 as no room and flushes. Otherwise it adds the result to its packet size
  // and later compares the sum with the bytes BuildDataPacket wrote, so this must agree with the
  // append methods; a lone ack filling a packet is the exception, as it may be cut.
  size_t GetSerializedFrameLength(const QuicFrame& frame, size_t free_bytes, bool first_frame,
                                  bool last_frame, QuicPacketNumberLength packet_number_length);
  size_t GetAckFrameSize(const QuicAckFrame& ack_frame,
                         QuicPacketNumberLength packet_number_length);
  size_t GetAckFrameTimeStampSize(const QuicAckFrame& ack);
  static AckFrameInfo GetAckFrameInfo(const QuicAckFrame& frame);

  // last_frame_in_packet must have the same value here and in the stream append call that follows,
  // because type byte and body together describe one layout.
  bool AppendTypeByte(const QuicFrame& frame, bool last_frame_in_packet, QuicDataWriter* writer);
  bool AppendStreamFrame(const QuicStreamFrame& frame, bool last_frame_in_packet,
                         QuicDataWriter* writer);
  bool AppendBlockStreamFrame(const QuicBlockStreamFrame& frame, bool last_frame_in_packet,
                              QuicDataWriter* writer);
  bool AppendAckFrameAndTypeByte(const QuicAckFrame& frame, QuicDataWriter* writer);
  bool AppendStopWaitingFrame(const QuicPacketHeader& header, const QuicStopWaitingFrame& frame,
                              QuicDataWriter* writer);
  bool AppendRstStreamFrame(const QuicRstStreamFrame& frame, QuicDataWriter* writer);
  bool AppendConnectionCloseFrame(const QuicConnectionCloseFrame& frame, QuicDataWriter* writer);
  bool AppendGoAwayFrame(const QuicGoAwayFrame& frame, QuicDataWriter* writer);
  bool AppendWindowUpdateFrame(const QuicWindowUpdateFrame& frame, QuicDataWriter* writer);
  bool AppendBlockedFrame(const QuicBlockedFrame& frame, QuicDataWriter* writer);
  bool AppendPaddingFrame(const QuicPaddingFrame& frame, QuicDataWriter* writer);
  static bool AppendStreamId(size_t stream_id_length, QuicStreamId stream_id,
                             QuicDataWriter* writer);
  static bool AppendStreamOffset(size_t offset_length, QuicStreamOffset offset,
                                 QuicDataWriter* writer);
  static bool AppendBlockOffset(size_t offset_length, QuicStreamOffset offset,
                                QuicDataWriter* writer);
  // The gap has 8 bits, so one call covers at most 255; a gap of 300 has to be spread over more
  // than one call.
  static bool AppendAckBlock(uint8_t gap, QuicPacketNumberLength length_length,
                             QuicPacketNumber length, QuicDataWriter* writer);

 private:
  bool ProcessVersionNegotiationPacket(QuicDataReader* reader,
                                       const QuicPacketPublicHeader& public_header);
  bool ProcessPublicResetPacket(QuicDataReader* reader,
                                const QuicPacketPublicHeader& public_header);
  bool ProcessDataPacket(QuicDataReader* reader, const QuicPacketPublicHeader& public_header,
                         const QuicEncryptedPacket& packet, char* decrypted_buffer,
                         size_t buffer_length);
  bool ProcessPublicHeader(QuicDataReader* reader, QuicPacketPublicHeader* header);
  bool ProcessUnauthenticatedHeader(QuicDataReader* encrypted_reader, QuicPacketHeader* header);
  // Writes the plaintext to the caller's buffer of buffer_length bytes and reports its size
  // through decrypted_length, separately from success or failure.
  bool DecryptPayload(QuicDataReader* encrypted_reader, const QuicPacketHeader& header,
                      const QuicEncryptedPacket& packet, char* decrypted_buffer,
                      size_t buffer_length, size_t* decrypted_length);
  bool ProcessFrameData(QuicDataReader* reader, const QuicPacketHeader& header);
  bool ProcessStreamFrame(QuicDataReader* reader, uint8_t frame_type, QuicStreamFrame* frame);
  bool ProcessBlockStreamFrame(QuicDataReader* reader, uint8_t frame_type,
                               QuicBlockStreamFrame* frame);
  bool ProcessAckFrame(QuicDataReader* reader, uint8_t frame_type, QuicAckFrame* frame);
  bool ProcessTimestampsInAckFrame(QuicDataReader* reader, QuicAckFrame* frame);
  bool ProcessStopWaitingFrame(QuicDataReader* reader, const QuicPacketHeader& header,
                               QuicStopWaitingFrame* stop_waiting);
  bool ProcessRstStreamFrame(QuicDataReader* reader, QuicRstStreamFrame* frame);
  bool ProcessConnectionCloseFrame(QuicDataReader* reader, QuicConnectionCloseFrame* frame);
  bool ProcessGoAwayFrame(QuicDataReader* reader, QuicGoAwayFrame* frame);
  bool ProcessWindowUpdateFrame(QuicDataReader* reader, QuicWindowUpdateFrame* frame);
  bool ProcessBlockedFrame(QuicDataReader* reader, QuicBlockedFrame* frame);
  void ProcessPaddingFrame(QuicDataReader* reader, QuicPaddingFrame* frame);
  // A 32-bit count of microseconds wraps after 4,294,967,296, about 71.6 minutes, so on a longer
  // connection the wire value alone does not fix a time since creation.
  QuicTime::Delta CalculateTimestampFromWire(uint32_t time_delta_us);
  bool AppendTimestampToAckFrame(const QuicAckFrame& frame, QuicDataWriter* writer);
  // The encrypter of a level, or null (logged) when the level has none.
  QuicEncrypter* EncrypterAt(EncryptionLevel level) const;
  bool RaiseError(QuicErrorCode error);
  // Stores the code and does nothing else; the visitor is not told from here.
  void set_error(QuicErrorCode error) { error_ = error; }
  // Copies the text into a std::string, so the argument may be temporary but must not be null.
  void set_detailed_error(const char* error) { detailed_error_ = error; }
  const char* PerspectivePrefix() const;

  std::string detailed_error_;
  // Not owned; see set_visitor.
  QuicFramerVisitorInterface* visitor_;
  QuicErrorCode error_;
  QuicPacketNumber last_packet_number_;
  QuicPacketNumber largest_packet_number_;
  QuicConnectionId last_serialized_connection_id_;
  QuicTag last_version_tag_;
  QuicVersion quic_version_;
  QuicVersionVector supported_versions_;
  // There is one main and one alternative decrypter, each paired with a level field below. A
  // decrypter and its level have to change together.
  std::unique_ptr<QuicDecrypter> decrypter_;
  std::unique_ptr<QuicDecrypter> alternative_decrypter_;
  EncryptionLevel decrypter_level_;
  EncryptionLevel alternative_decrypter_level_;
  bool alternative_decrypter_latch_;
  // Indexed by EncryptionLevel, so several levels can have keys at once. A null slot means that
  // the level has no encrypter.
  std::unique_ptr<QuicEncrypter> encrypter_[NUM_ENCRYPTION_LEVELS];
  Perspective perspective_;
  bool validate_flags_;
  QuicTime creation_time_;
  QuicTime::Delta last_timestamp_;
  DiversificationNonce last_nonce_;
  // The record the last parsed ack used, for the next one: a new record costs its interval
  // list's and its timestamps' storage on every ack. Null while a visitor holds it.
  std::unique_ptr<QuicAckFrame> spare_ack_frame_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_FRAMER_H_
