/*
 * Converts QUIC packets between wire bytes and frame structs, in both directions. On receipt,
 * ProcessPacket reads the public header and routes the rest to version negotiation, public reset
 * or the data path, where the packet number is rebuilt, the payload decrypted and the frames
 * handed one by one to the visitor. For sending, BuildDataPacket writes header and frames into a
 * caller's buffer, and EncryptInPlace or EncryptPayload seals the result as a separate step. Both
 * directions share quic_version_, which picks byte order and padding rules. Each append method
 * must write fields in the order its process method reads them, and the size helpers must count
 * the same bytes.
 */
#include "quic/core/quic_framer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/null_decrypter.h"
#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_data_reader.h"
#include "quic/core/quic_data_writer.h"
#include "quic/core/quic_flags.h"
#include "quic/net/quic_socket_address_coder.h"

namespace net {
namespace {

// Public flags.
constexpr uint8_t PACKET_PUBLIC_FLAGS_VERSION = 1 << 0;
constexpr uint8_t PACKET_PUBLIC_FLAGS_RST = 1 << 1;
// Bit 2 is shared with the old connection id form below. It means a nonce only to a client, and
// only while the reset and version bits are clear; see ProcessPublicHeader.
constexpr uint8_t PACKET_PUBLIC_FLAGS_NONCE = 1 << 2;
constexpr uint8_t PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID = 1 << 3;
// Value 0x0C. The reader tests bit 3 alone, so this form and the plain one both announce an eight
// byte connection id.
constexpr uint8_t PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID_OLD = 1 << 3 | 1 << 2;
// Value 0x3F, the largest one with bits 6 and 7 clear. Anything greater has at least one of those
// two bits set.
constexpr uint8_t PACKET_PUBLIC_FLAGS_MAX = (1 << 6) - 1;
// Bits 4 and 5 of the public flags hold the packet number length code; shifting by four brings
// them down to where ReadSequenceNumberLength masks them.
constexpr int kPublicHeaderSequenceNumberShift = 4;

// Frame type bytes.
constexpr uint8_t kQuicFrameTypeBlockStream = 0x0A;
// A byte with these three bits clear is a plain frame type. Otherwise it packs flags next to its
// type: bit 7 marks a stream frame, else bit 6 marks an ack frame, and bit 5 alone matches neither
// and is refused.
constexpr uint8_t kQuicFrameTypeSpecialMask = 0xE0;  // 0b 11100000
constexpr uint8_t kQuicFrameTypeStreamMask = 0x80;
constexpr uint8_t kQuicFrameTypeAckMask = 0x40;

// Layout of the stream type byte from the top: the stream bit, fin, data length present, three
// bits of offset code, two bits of stream id length minus one. The parser shifts groups out from
// the low end and AppendTypeByte shifts them in from the high end, so a change of one width moves
// everything above it.
constexpr uint8_t kQuicStreamIdShift = 2;
constexpr uint8_t kQuicStreamIDLengthMask = 0x03;
constexpr uint8_t kQuicStreamShift = 3;
constexpr uint8_t kQuicStreamOffsetMask = 0x07;
constexpr uint8_t kQuicStreamDataLengthShift = 1;
constexpr uint8_t kQuicStreamDataLengthMask = 0x01;
constexpr uint8_t kQuicStreamFinMask = 0x01;

// In the ack type byte, bit 5 tells that a block count and further blocks follow, bits 2 and 3
// code the width of the largest acked number, and bits 0 and 1 code the width of the block
// lengths.
constexpr uint8_t kQuicHasMultipleAckBlocksOffset = 5;
constexpr uint8_t kQuicSequenceNumberLengthShift = 2;

// These flags belong to two different bytes, which is why values repeat. The first four apply to
// the byte right after the frame type, the last three to the extension byte that kBlockHasExtType
// announces.
constexpr uint8_t kBlockFinOfStream = 0x01;
constexpr uint8_t kBlockHasDataLength = 0x02;
constexpr uint8_t kBlockHasStreamOffset = 0x04;
constexpr uint8_t kBlockHasExtType = 0x08;
constexpr uint8_t kBlockTypeMask = 0x07;
constexpr uint8_t kBlockFinOfBlock = 0x08;
constexpr uint8_t kBlockHasBlockOffset = 0x10;

// Doubles as the mark for an infinite ack delay: AppendAckFrameAndTypeByte writes it for an
// infinite delta and ProcessAckFrame turns it back into one.
constexpr uint64_t kUFloat16MaxValue = 4396972769280ULL;
constexpr size_t kQuicDeltaTimeLargestObservedSize = 2;
constexpr size_t kQuicNumTimestampsSize = 1;
constexpr size_t kQuicFrameTypeSize = 1;
constexpr size_t kNumberOfAckBlocksSize = 1;
// The number of further blocks travels in a single byte, so an ack frame cannot describe more than
// 255 of them.
constexpr size_t kMaxAckBlocks = 255;
constexpr size_t kQuicDataLengthSize = 2;

// Looks at the low two bits only, so callers shift the wanted field down first and need not mask
// it. Codes 0 to 3 stand for 1, 2, 4 and 6 bytes, the reverse of GetPacketNumberFlags.
QuicPacketNumberLength ReadSequenceNumberLength(uint8_t flags) {
  switch (flags & 0x03) {
    case 0:
      return PACKET_1BYTE_PACKET_NUMBER;
    case 1:
      return PACKET_2BYTE_PACKET_NUMBER;
    case 2:
      return PACKET_4BYTE_PACKET_NUMBER;
    default:
      return PACKET_6BYTE_PACKET_NUMBER;
  }
}

// Absolute distance between unsigned values. A plain subtraction would wrap to a huge number when
// b is the larger one.
QuicPacketNumber Delta(QuicPacketNumber a, QuicPacketNumber b) { return a < b ? b - a : a - b; }

// A tie goes to b. Callers nest two calls to choose among three candidates, passing the candidate
// of the current epoch as a in the outer call.
QuicPacketNumber ClosestTo(QuicPacketNumber target, QuicPacketNumber a, QuicPacketNumber b) {
  return (Delta(target, a) < Delta(target, b)) ? a : b;
}

}  // namespace

// Widens a 32-bit wire number to 64 bits by picking the value nearest to last_number + 1. A wire
// number at or above last_number, or less than 16777215 below it, is returned as it is. Example:
// last_number 4294967301 and wire number 6 are too far apart for that, the epoch is 4294967296,
// and epoch + 6 = 4294967302 matches the expected value exactly.
uint64_t calculate_number_from_wire(uint64_t last_number, uint32_t wire_number) {
  if (wire_number >= last_number || last_number - wire_number < 16777215ULL) return wire_number;
  const uint64_t epoch_delta = 1ULL << 32;
  const uint64_t expected = last_number + 1;
  const uint64_t epoch = last_number & ~(epoch_delta - 1);
  const uint64_t prev_epoch = epoch - epoch_delta;
  const uint64_t next_epoch = epoch + epoch_delta;
  return ClosestTo(expected, epoch + wire_number,
                   ClosestTo(expected, prev_epoch + wire_number, next_epoch + wire_number));
}

// Starts with the first supported version and with null crypters at ENCRYPTION_NONE, so packets
// can be built and parsed before any keys are installed. Encrypter slots of the other levels stay
// empty until SetEncrypter fills them. There is no visitor yet, which is why every callback in the
// framer is guarded by a null test.
QuicFramer::QuicFramer(const QuicVersionVector& supported_versions, QuicTime creation_time,
                       Perspective perspective)
    : visitor_(nullptr),
      error_(QUIC_NO_ERROR),
      last_packet_number_(0),
      largest_packet_number_(0),
      last_serialized_connection_id_(0),
      last_version_tag_(0),
      quic_version_(supported_versions.empty() ? QUIC_VERSION_UNSUPPORTED : supported_versions[0]),
      supported_versions_(supported_versions),
      decrypter_level_(ENCRYPTION_NONE),
      alternative_decrypter_level_(ENCRYPTION_NONE),
      alternative_decrypter_latch_(false),
      perspective_(perspective),
      validate_flags_(true),
      creation_time_(creation_time),
      last_timestamp_(QuicTime::Delta::Zero()),
      last_nonce_{} {
  // The initialiser of quic_version_ has already handled an empty list by choosing
  // QUIC_VERSION_UNSUPPORTED, since reading element 0 of an empty vector would be undefined.
  QUIC_DCHECK(!supported_versions.empty());
  decrypter_ = std::make_unique<NullDecrypter>(perspective);
  encrypter_[ENCRYPTION_NONE] = std::make_unique<NullEncrypter>(perspective);
}

QuicFramer::~QuicFramer() = default;

const char* QuicFramer::PerspectivePrefix() const {
  return perspective_ == Perspective::IS_SERVER ? "Server: " : "Client: ";
}

bool QuicFramer::IsSupportedVersion(QuicVersion version) const {
  return std::find(supported_versions_.begin(), supported_versions_.end(), version) !=
         supported_versions_.end();
}

// Besides being written as the version tag, the version decides byte order, the handling of
// padding and what the crypters are told. A reader built earlier keeps its old byte order, so
// ProcessPacket refreshes its reader after the callback that may lead here.
void QuicFramer::set_version(QuicVersion version) {
  QUIC_DCHECK(IsSupportedVersion(version)) << QuicVersionToString(version);
  quic_version_ = version;
}

// Version 39 is the first to use network byte order. The answer follows quic_version_ at the time
// of the call and must be asked for again after a version change.
Endianness QuicFramer::endianness() const {
  return quic_version_ >= QUIC_VERSION_39 ? NETWORK_BYTE_ORDER : HOST_BYTE_ORDER;
}

// Translates the tag that ProcessPublicHeader stored on a server. Until a packet with the version
// flag has arrived, the stored tag is 0.
QuicVersion QuicFramer::last_version_tag_version() const {
  return QuicTagToQuicVersion(last_version_tag_);
}

// Returns false in every case, so a parser can record, report and fail in one return statement.
// The detail text has to be set beforehand, because it is logged here and the visitor may ask the
// framer for it. The visitor runs synchronously, so callers should do their own tidying before
// calling.
bool QuicFramer::RaiseError(QuicErrorCode error) {
  QUIC_LOG(INFO) << PerspectivePrefix() << "Error: " << QuicErrorCodeToString(error)
                 << " detail: " << detailed_error_;
  set_error(error);
  if (visitor_) visitor_->OnError(this);
  return false;
}

// Receiving.

bool QuicFramer::ProcessPacket(const QuicEncryptedPacket& packet) {
  // A true result also covers packets the visitor chose to drop, with one exception: a refusal in
  // OnUnauthenticatedHeader comes back as false. The reader starts in the byte order of the
  // current version, which may still change below.
  QuicDataReader reader(packet.data(), packet.length(), perspective_, endianness());
  if (visitor_) visitor_->OnPacket();

  QuicPacketPublicHeader public_header;
  if (!ProcessPublicHeader(&reader, &public_header)) {
    QUIC_DCHECK_NE("", detailed_error_);
    QUIC_VLOG(1) << "Unable to process public header. Error: " << detailed_error_;
    QUIC_DCHECK_NE(QUIC_NO_ERROR, error_);
    // ProcessPublicHeader fills in error_ and the detail text but does not call the visitor.
    // Raising the error here gives the visitor one OnError for any of its failures.
    return RaiseError(QUIC_INVALID_PACKET_HEADER);
  }
  // Nothing has been authenticated at this point, so the fields are no more than claims. The
  // visitor can drop the packet here before any decryption is spent on it.
  if (visitor_ && !visitor_->OnUnauthenticatedPublicHeader(public_header)) return true;

  // On a server the list holds the single tag read by ProcessPublicHeader. The visitor may switch
  // the framer to the client's version in the callback and return true, and parsing then goes on
  // under the new version.
  if (perspective_ == Perspective::IS_SERVER && public_header.version_flag &&
      !public_header.versions.empty() && public_header.versions[0] != quic_version_) {
    if (visitor_ && !visitor_->OnProtocolVersionMismatch(public_header.versions[0])) return true;
  }
  // The callback above may have changed quic_version_, and crossing version 39 flips the byte
  // order. The packet number is the next field, so the reader has to be updated before it is read.
  reader.set_endianness(endianness());

  // The version flag depends on direction. From a client it announces the version in use on an
  // ordinary packet; to a client it marks a negotiation packet that lists versions and has no
  // packet number or encrypted payload.
  if (perspective_ == Perspective::IS_CLIENT && public_header.version_flag) {
    return ProcessVersionNegotiationPacket(&reader, public_header);
  }
  // The reset and version flags cannot both be set here, since ProcessPublicHeader refuses that
  // pair.
  if (public_header.reset_flag) return ProcessPublicResetPacket(&reader, public_header);

  if (packet.length() <= kMaxPacketSize) {
    // Packets of ordinary size are decrypted on the stack, which spares an allocation. Stream and
    // block frames given to the visitor point into this buffer, so their data must be used or
    // copied before ProcessPacket returns.
    char buffer[kMaxPacketSize];
    return ProcessDataPacket(&reader, public_header, packet, buffer, kMaxPacketSize);
  }
  // Larger packets get a heap buffer of their own size. ProcessDataPacket still decrypts them and
  // reports their header, then refuses them by length before any frame is parsed.
  std::unique_ptr<char[]> large_buffer(new char[packet.length()]);
  return ProcessDataPacket(&reader, public_header, packet, large_buffer.get(), packet.length());
}

// Reads flags, optional connection id, then the version tag on a server or the nonce on a client,
// in the order AppendPacketHeader writes them. The packet number is left unread for
// ProcessUnauthenticatedHeader, because its byte order can depend on a version change made in
// between.
bool QuicFramer::ProcessPublicHeader(QuicDataReader* reader, QuicPacketPublicHeader* header) {
  uint8_t public_flags;
  if (!reader->ReadBytes(&public_flags, 1)) {
    set_detailed_error("Unable to read public flags.");
    error_ = QUIC_INVALID_PACKET_HEADER;
    return false;
  }
  header->reset_flag = (public_flags & PACKET_PUBLIC_FLAGS_RST) != 0;
  header->version_flag = (public_flags & PACKET_PUBLIC_FLAGS_VERSION) != 0;
  // Flags above 0x3F are refused, for example 0x40. Packets with the version flag are exempt,
  // because a version this side does not speak may give the top bits a meaning; a server repeats
  // the test below once the tag turns out to name its own version.
  if (validate_flags_ && !header->version_flag && public_flags > PACKET_PUBLIC_FLAGS_MAX) {
    set_detailed_error("Illegal public flags value.");
    error_ = QUIC_INVALID_PACKET_HEADER;
    return false;
  }
  if (header->reset_flag && header->version_flag) {
    set_detailed_error("Got version flag in reset packet");
    error_ = QUIC_INVALID_PACKET_HEADER;
    return false;
  }
  if ((public_flags & PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID) != 0) {
    if (!reader->ReadConnectionId(&header->connection_id)) {
      set_detailed_error("Unable to read ConnectionId.");
      error_ = QUIC_INVALID_PACKET_HEADER;
      return false;
    }
    header->connection_id_length = PACKET_8BYTE_CONNECTION_ID;
  } else {
    header->connection_id_length = PACKET_0BYTE_CONNECTION_ID;
    // When the id is left out, the packet is taken to belong to the connection whose id
    // AppendPacketHeader wrote last. Before anything has been sent that is 0.
    header->connection_id = last_serialized_connection_id_;
  }
  // After the shift, bits 6 and 7 of the flags are still present but get masked off. Flags 0x1C
  // give 0x1C >> 4 = 1, a two byte packet number.
  header->packet_number_length = ReadSequenceNumberLength(
      static_cast<uint8_t>(public_flags >> kPublicHeaderSequenceNumberShift));

  // A server finds exactly one tag here. A client leaves the tags unread, because
  // ProcessVersionNegotiationPacket takes them as a list that runs to the end of the packet.
  if (header->version_flag && perspective_ == Perspective::IS_SERVER) {
    QuicTag version_tag;
    if (!reader->ReadTag(&version_tag)) {
      set_detailed_error("Unable to read protocol version.");
      error_ = QUIC_INVALID_PACKET_HEADER;
      return false;
    }
    // Stored before the tag is compared with anything, so last_version_tag_version can report it
    // even if the packet is refused afterwards.
    last_version_tag_ = version_tag;
    QuicVersion version = QuicTagToQuicVersion(version_tag);
    // Now that the sender is known to use the current version, the exemption from the flag check
    // made above no longer applies.
    if (version == quic_version_ && public_flags > PACKET_PUBLIC_FLAGS_MAX) {
      set_detailed_error("Illegal public flags value.");
      error_ = QUIC_INVALID_PACKET_HEADER;
      return false;
    }
    header->versions.push_back(version);
  }

  // The three low bits have to be exactly 100. Version negotiation packets are built with flags
  // 0x0D and old style resets with 0x0E, whose low bits are 101 and 110, so neither is taken to
  // carry a nonce. A server skips the test entirely, since a client may set bit 2 as part of the
  // old connection id form.
  if ((public_flags & 0x07) == PACKET_PUBLIC_FLAGS_NONCE &&
      perspective_ == Perspective::IS_CLIENT) {
    if (!reader->ReadBytes(reinterpret_cast<uint8_t*>(last_nonce_), sizeof(last_nonce_))) {
      set_detailed_error("Unable to read nonce.");
      error_ = QUIC_INVALID_PACKET_HEADER;
      return false;
    }
    // Points at the framer's own member rather than at a copy. The bytes stay the same only until
    // another packet with a nonce is read.
    header->nonce = &last_nonce_;
  } else {
    header->nonce = nullptr;
  }
  return true;
}

// The body is a bare run of tags without a count, so it is read to the end of the packet. The loop
// tests its condition last, which makes an empty list fail at the first ReadTag; leftover bytes
// too few for a tag fail in the same way. The list is collected in a copy of the header because
// the argument is const.
bool QuicFramer::ProcessVersionNegotiationPacket(QuicDataReader* reader,
                                                 const QuicPacketPublicHeader& public_header) {
  QUIC_DCHECK(Perspective::IS_CLIENT == perspective_);
  QuicPacketPublicHeader header(public_header);
  do {
    QuicTag version;
    if (!reader->ReadTag(&version)) {
      set_detailed_error("Unable to read supported version in negotiation.");
      return RaiseError(QUIC_INVALID_VERSION_NEGOTIATION_PACKET);
    }
    header.versions.push_back(QuicTagToQuicVersion(version));
  } while (!reader->IsDoneReading());
  if (visitor_) visitor_->OnVersionNegotiationPacket(header);
  return true;
}

// The body of a reset is a handshake message in the clear, so no decrypter is involved. The tag
// and the nonce proof are required. The proof is not compared with anything here but passed on to
// the visitor in the packet.
bool QuicFramer::ProcessPublicResetPacket(QuicDataReader* reader,
                                          const QuicPacketPublicHeader& public_header) {
  QuicPublicResetPacket packet(public_header);
  std::unique_ptr<CryptoHandshakeMessage> reset(
      CryptoFramer::ParseMessage(reader->ReadRemainingPayload(), perspective_));
  if (!reset) {
    set_detailed_error("Unable to read reset message.");
    return RaiseError(QUIC_INVALID_PUBLIC_RST_PACKET);
  }
  if (reset->tag() != kPRST) {
    set_detailed_error("Incorrect message tag.");
    return RaiseError(QUIC_INVALID_PUBLIC_RST_PACKET);
  }
  if (reset->GetUint64(kRNON, &packet.nonce_proof) != QUIC_NO_ERROR) {
    set_detailed_error("Unable to read nonce proof.");
    return RaiseError(QUIC_INVALID_PUBLIC_RST_PACKET);
  }
  base::StringPiece address;
  // The client address is optional. If it is absent or cannot be decoded, client_address keeps its
  // default and the reset is delivered all the same.
  if (reset->GetStringPiece(kCADR, &address)) {
    QuicSocketAddressCoder address_coder;
    if (address_coder.Decode(address.data(), address.length())) {
      packet.client_address = QuicSocketAddress(address_coder.ip(), address_coder.port());
    }
  }
  if (visitor_) visitor_->OnPublicResetPacket(packet);
  return true;
}

// Runs the steps in a fixed order: rebuild the packet number, decrypt with it, record it, report
// the header, then parse the frames. A false from the first or last step is passed on without
// RaiseError, because those methods have already raised their own error or were stopped by the
// visitor.
bool QuicFramer::ProcessDataPacket(QuicDataReader* encrypted_reader,
                                   const QuicPacketPublicHeader& public_header,
                                   const QuicEncryptedPacket& packet, char* decrypted_buffer,
                                   size_t buffer_length) {
  QuicPacketHeader header(public_header);
  if (!ProcessUnauthenticatedHeader(encrypted_reader, &header)) {
    QUIC_DCHECK_NE("", detailed_error_);
    QUIC_VLOG(1) << "Unable to process packet header. Stopping parsing. Error: " << detailed_error_;
    return false;
  }
  size_t decrypted_length = 0;
  // DecryptPayload logs a failure but sets no detail text, so the text is supplied here before the
  // error is raised.
  if (!DecryptPayload(encrypted_reader, header, packet, decrypted_buffer, buffer_length,
                      &decrypted_length)) {
    set_detailed_error("Unable to decrypt payload.");
    return RaiseError(QUIC_DECRYPTION_FAILURE);
  }
  // Frames are read by a second reader over the plaintext; the first one has been emptied by
  // DecryptPayload.
  QuicDataReader reader(decrypted_buffer, decrypted_length, perspective_, endianness());
  // Recorded only after decryption has succeeded, so that a damaged packet cannot move the base
  // from which later packet numbers are rebuilt. It comes before the callback, so a packet the
  // visitor drops there still counts.
  SetLastPacketNumber(header);
  if (visitor_ && !visitor_->OnPacketHeader(header)) return true;

  if (packet.length() > kMaxPacketSize) {
    QUIC_LOG(FATAL) << "Packet too large:" << packet.length();
    return RaiseError(QUIC_PACKET_TOO_LARGE);
  }
  if (!ProcessFrameData(&reader, header)) {
    QUIC_DCHECK_NE(QUIC_NO_ERROR, error_);
    QUIC_DCHECK_NE("", detailed_error_);
    QUIC_LOG(WARNING) << "Unable to process frame data. Error: " << detailed_error_;
    return false;
  }
  // Also reached when the visitor stopped in the middle of the frames, because ProcessFrameData
  // reports that as true.
  if (visitor_) visitor_->OnPacketComplete();
  return true;
}

// Rebuilds the full packet number from its short wire form before decryption, because the
// decrypter needs it as input. The base is the largest number decrypted so far, not the latest, so
// packets arriving out of order do not pull it back.
bool QuicFramer::ProcessUnauthenticatedHeader(QuicDataReader* encrypted_reader,
                                              QuicPacketHeader* header) {
  QuicPacketNumber base_packet_number = largest_packet_number_;
  uint64_t wire = 0;
  if (!encrypted_reader->ReadBytesToUInt64(header->public_header.packet_number_length, &wire)) {
    set_detailed_error("Unable to read packet number.");
    return RaiseError(QUIC_INVALID_PACKET_HEADER);
  }
  header->packet_number = CalculatePacketNumberFromWire(header->public_header.packet_number_length,
                                                        base_packet_number, wire);
  // Zero is the starting value of largest_packet_number_ and means that no packet has been
  // received, so it cannot also name a packet.
  if (header->packet_number == 0u) {
    set_detailed_error("packet numbers cannot be 0.");
    return RaiseError(QUIC_INVALID_PACKET_HEADER);
  }
  // A refusal is the visitor's own decision, so it is not reported back through RaiseError. The
  // detail text is still needed, as ProcessDataPacket checks that one is set whenever this method
  // returns false.
  if (visitor_ && !visitor_->OnUnauthenticatedHeader(*header)) {
    set_detailed_error("Visitor asked to stop processing of unauthenticated header.");
    return false;
  }
  return true;
}

// Tries the primary decrypter, then the alternative one, and rearranges the two if the alternative
// succeeds. That keeps both the old and the new key usable while packets from around a key change
// arrive out of order. The visitor learns at which encryption level the packet was opened.
bool QuicFramer::DecryptPayload(QuicDataReader* encrypted_reader, const QuicPacketHeader& header,
                                const QuicEncryptedPacket& packet, char* decrypted_buffer,
                                size_t buffer_length, size_t* decrypted_length) {
  // Everything behind the packet number is ciphertext. The number must have been read from this
  // reader first, or its bytes would be taken as part of the payload.
  base::StringPiece encrypted = encrypted_reader->ReadRemainingPayload();
  QUIC_DCHECK(decrypter_.get() != nullptr);
  // The clear bytes from the flags through the packet number are authenticated along with the
  // payload. Their length is worked out again from the parsed header and has to cover the same
  // bytes as on the sender's side, or decryption fails.
  base::StringPiece associated_data = GetAssociatedDataFromEncryptedPacket(
      quic_version_, packet, header.public_header.connection_id_length,
      header.public_header.version_flag, header.public_header.nonce != nullptr,
      header.public_header.packet_number_length);

  // A missing primary decrypter opens nothing; the alternative still gets its try.
  bool success =
      decrypter_ != nullptr &&
      decrypter_->DecryptPacket(quic_version_, header.packet_number, associated_data, encrypted,
                                decrypted_buffer, decrypted_length, buffer_length);
  if (success) {
    if (visitor_) visitor_->OnDecryptedPacket(decrypter_level_);
  } else if (alternative_decrypter_ != nullptr) {
    // The nonce is passed on before the attempt below, which may depend on it.
    if (header.public_header.nonce != nullptr) {
      QUIC_DCHECK_EQ(perspective_, Perspective::IS_CLIENT);
      alternative_decrypter_->SetDiversificationNonce(*header.public_header.nonce);
    }
    bool try_alternative_decryption = true;
    // On a client, an alternative decrypter of the initial level is tried only on packets that
    // carry a nonce. Other packets are left to fail without touching it.
    if (alternative_decrypter_level_ == ENCRYPTION_INITIAL &&
        perspective_ == Perspective::IS_CLIENT && header.public_header.nonce == nullptr) {
      try_alternative_decryption = false;
    }
    if (try_alternative_decryption) {
      success = alternative_decrypter_->DecryptPacket(quic_version_, header.packet_number,
                                                      associated_data, encrypted, decrypted_buffer,
                                                      decrypted_length, buffer_length);
    }
    if (success) {
      if (visitor_) visitor_->OnDecryptedPacket(alternative_decrypter_level_);
      // With the latch set, the alternative becomes the sole decrypter and the former primary is
      // destroyed, so packets under the old key can no longer be opened. The move leaves the
      // alternative pointer null, and its level is reset to match.
      if (alternative_decrypter_latch_) {
        decrypter_ = std::move(alternative_decrypter_);
        decrypter_level_ = alternative_decrypter_level_;
        alternative_decrypter_level_ = ENCRYPTION_NONE;
      } else {
        // Without the latch the two change places. The one that worked last is tried first on the
        // next packet and the other stays as the fallback; levels are swapped together with the
        // pointers so each keeps its own.
        decrypter_.swap(alternative_decrypter_);
        std::swap(decrypter_level_, alternative_decrypter_level_);
      }
    }
  }
  if (!success) {
    QUIC_LOG(INFO) << "DecryptPacket failed for packet_number:" << header.packet_number;
    return false;
  }
  return true;
}

// Reads a type byte and dispatches on it until the plaintext is used up. The parse helpers set the
// detail text and return false, and the error code is chosen here. If the visitor refuses a frame,
// the rest of the packet is skipped and the result is true.
bool QuicFramer::ProcessFrameData(QuicDataReader* reader, const QuicPacketHeader& header) {
  if (reader->IsDoneReading()) {
    set_detailed_error("Packet has no frames.");
    return RaiseError(QUIC_MISSING_PAYLOAD);
  }
  while (!reader->IsDoneReading()) {
    uint8_t frame_type;
    if (!reader->ReadBytes(&frame_type, 1)) {
      set_detailed_error("Unable to read frame type.");
      return RaiseError(QUIC_INVALID_FRAME_DATA);
    }
    // Has to be tested first: 0x0A has its top three bits clear and would otherwise end up in the
    // switch over plain types.
    if (frame_type == kQuicFrameTypeBlockStream) {
      uint8_t block_frame_type;
      if (!reader->ReadBytes(&block_frame_type, 1)) {
        set_detailed_error("Unable to read frame type.");
        return RaiseError(QUIC_INVALID_FRAME_DATA);
      }
      QuicBlockStreamFrame frame;
      if (!ProcessBlockStreamFrame(reader, block_frame_type, &frame)) {
        return RaiseError(QUIC_INVALID_STREAM_DATA);
      }
      QUIC_VLOG(1) << "cid " << header.public_header.connection_id << " got block frame " << frame;
      if (visitor_ && !visitor_->OnBlockStreamFrame(frame)) {
        QUIC_VLOG(1) << PerspectivePrefix()
                     << "Visitor asked to stop further processing block stream frame.";
        return true;
      }
      continue;
    }
    // Plain types have no flags in their type byte. Each case ends in continue, which moves on to
    // the next frame of the packet and so skips the stream and ack tests below.
    if ((frame_type & kQuicFrameTypeSpecialMask) == 0) {
      switch (frame_type) {
        case PADDING_FRAME: {
          QuicPaddingFrame frame;
          // Cannot fail. It takes in a whole run of padding, so the visitor gets one call for the
          // run and not one for each byte.
          ProcessPaddingFrame(reader, &frame);
          if (visitor_ && !visitor_->OnPaddingFrame(frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case RST_STREAM_FRAME: {
          QuicRstStreamFrame frame;
          if (!ProcessRstStreamFrame(reader, &frame))
            return RaiseError(QUIC_INVALID_RST_STREAM_DATA);
          if (visitor_ && !visitor_->OnRstStreamFrame(frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case CONNECTION_CLOSE_FRAME: {
          QuicConnectionCloseFrame frame;
          if (!ProcessConnectionCloseFrame(reader, &frame))
            return RaiseError(QUIC_INVALID_CONNECTION_CLOSE_DATA);
          if (visitor_ && !visitor_->OnConnectionCloseFrame(frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case GOAWAY_FRAME: {
          QuicGoAwayFrame goaway_frame;
          if (!ProcessGoAwayFrame(reader, &goaway_frame))
            return RaiseError(QUIC_INVALID_GOAWAY_DATA);
          if (visitor_ && !visitor_->OnGoAwayFrame(goaway_frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case WINDOW_UPDATE_FRAME: {
          QuicWindowUpdateFrame window_update_frame;
          if (!ProcessWindowUpdateFrame(reader, &window_update_frame))
            return RaiseError(QUIC_INVALID_WINDOW_UPDATE_DATA);
          if (visitor_ && !visitor_->OnWindowUpdateFrame(window_update_frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case BLOCKED_FRAME: {
          QuicBlockedFrame blocked_frame;
          if (!ProcessBlockedFrame(reader, &blocked_frame))
            return RaiseError(QUIC_INVALID_BLOCKED_DATA);
          if (visitor_ && !visitor_->OnBlockedFrame(blocked_frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case STOP_WAITING_FRAME: {
          QuicStopWaitingFrame stop_waiting_frame;
          // The header is needed because the field is a distance back from this packet's own
          // number and is as wide as that number.
          if (!ProcessStopWaitingFrame(reader, header, &stop_waiting_frame))
            return RaiseError(QUIC_INVALID_STOP_WAITING_DATA);
          if (visitor_ && !visitor_->OnStopWaitingFrame(stop_waiting_frame)) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        case PING_FRAME: {
          // A ping consists of its type byte alone, so there is nothing left to parse.
          if (visitor_ && !visitor_->OnPingFrame(QuicPingFrame())) {
            QUIC_VLOG(1) << "Visitor asked to stop further processing.";
            return true;
          }
          continue;
        }
        default:
          set_detailed_error("Illegal frame type.");
          QUIC_LOG(WARNING) << "Illegal frame type: " << static_cast<int>(frame_type);
          return RaiseError(QUIC_INVALID_FRAME_DATA);
      }
    }
    // Must come before the ack test. In a stream frame bit 6 is the fin flag, so a type such as
    // 0xC0 has both bits set and still means stream.
    if (frame_type & kQuicFrameTypeStreamMask) {
      QuicStreamFrame frame;
      if (!ProcessStreamFrame(reader, frame_type, &frame))
        return RaiseError(QUIC_INVALID_STREAM_DATA);
      if (visitor_ && !visitor_->OnStreamFrame(frame)) {
        QUIC_VLOG(1) << "Visitor asked to stop further processing.";
        return true;
      }
      continue;
    }
    if (frame_type & kQuicFrameTypeAckMask) {
      // Taken out while in use, so that a visitor that parses another packet gets its own.
      std::unique_ptr<QuicAckFrame> frame = std::move(spare_ack_frame_);
      if (frame == nullptr) {
        frame = std::make_unique<QuicAckFrame>();
      } else {
        // A reused frame still holds the ranges and timestamps of an earlier packet, and the
        // parser only adds to them.
        frame->Clear();
      }
      if (!ProcessAckFrame(reader, frame_type, frame.get())) {
        // Put back before the error is raised, because the visitor's OnError runs inside
        // RaiseError and the framer's members are left alone after it.
        spare_ack_frame_ = std::move(frame);
        return RaiseError(QUIC_INVALID_ACK_DATA);
      }
      if (visitor_ && !visitor_->OnAckFrame(*frame)) {
        // Nothing of the framer is touched once the visitor stopped: it may be closing.
        QUIC_VLOG(1) << "Visitor asked to stop further processing.";
        return true;
      }
      // If the visitor parsed another packet during the callback, a spare may already be stored
      // here; the assignment frees that one and keeps this frame.
      spare_ack_frame_ = std::move(frame);
      continue;
    }
    // Reached by types 0x20 to 0x3F, which have bit 5 set but neither the stream nor the ack bit.
    set_detailed_error("Illegal frame type.");
    QUIC_LOG(WARNING) << "Illegal frame type: " << static_cast<int>(frame_type);
    return RaiseError(QUIC_INVALID_FRAME_DATA);
  }
  return true;
}

// Takes the type byte apart from the low end. For 0xA5 the stream bit is cleared, leaving 0x25:
// the low two bits are 1, so the stream id takes 2 bytes; the next three are 1, so the offset
// takes 2 bytes; the next bit is 1, so a data length follows; the last is 0, so there is no fin.
bool QuicFramer::ProcessStreamFrame(QuicDataReader* reader, uint8_t frame_type,
                                    QuicStreamFrame* frame) {
  uint8_t stream_flags = frame_type;
  uint8_t stream_id_length = 0;
  uint8_t offset_length = 4;
  bool has_data_length = true;
  stream_flags &= ~kQuicFrameTypeStreamMask;
  // Low bits: stream id length minus one, then offset code, then data length, then fin.
  stream_id_length = static_cast<uint8_t>((stream_flags & kQuicStreamIDLengthMask) + 1);
  stream_flags >>= kQuicStreamIdShift;
  offset_length = stream_flags & kQuicStreamOffsetMask;
  // Code 0 means no offset field. Codes 1 to 7 mean 2 to 8 bytes, so a one byte offset cannot be
  // expressed; GetStreamOffsetSize never asks for one.
  if (offset_length > 0) offset_length += 1;
  stream_flags >>= kQuicStreamShift;
  has_data_length = (stream_flags & kQuicStreamDataLengthMask) == kQuicStreamDataLengthMask;
  stream_flags >>= kQuicStreamDataLengthShift;
  frame->fin = (stream_flags & kQuicStreamFinMask) == kQuicStreamFinMask;

  uint64_t stream_id = 0;
  if (!reader->ReadBytesToUInt64(stream_id_length, &stream_id)) {
    set_detailed_error("Unable to read stream_id.");
    return false;
  }
  frame->stream_id = static_cast<QuicStreamId>(stream_id);
  // Preset because a frame at the start of the stream carries no offset bytes.
  frame->offset = 0;
  if (!reader->ReadBytesToUInt64(offset_length, &frame->offset)) {
    set_detailed_error("Unable to read offset.");
    return false;
  }
  base::StringPiece data;
  if (has_data_length) {
    if (!reader->ReadStringPiece16(&data)) {
      set_detailed_error("Unable to read frame data.");
      return false;
    }
  } else {
    // Without a length field the data runs to the end of the packet, so a frame of this form is
    // necessarily the last one.
    if (!reader->ReadStringPiece(&data, reader->BytesRemaining())) {
      set_detailed_error("Unable to read frame data.");
      return false;
    }
  }
  // Refers to the decrypted packet and is not a copy. It becomes invalid when the buffer owned by
  // ProcessPacket goes away.
  frame->data_buffer = data.data();
  frame->data_length = static_cast<QuicPacketLength>(data.length());
  return true;
}

// Expects in frame_type the byte that follows the 0x0A marker, not the marker itself. Fields come
// in the order stream id, stream offset, block id, block sequence, block offset, data length,
// data, matching AppendBlockStreamFrame. The flag bytes decide which of the offsets and the length
// are present.
bool QuicFramer::ProcessBlockStreamFrame(QuicDataReader* reader, uint8_t frame_type,
                                         QuicBlockStreamFrame* frame) {
  frame->fin_of_stream = (frame_type & kBlockFinOfStream) != 0;
  bool has_block_offset = false;
  if (frame_type & kBlockHasExtType) {
    uint8_t ext_type;
    if (!reader->ReadUInt8(&ext_type)) {
      set_detailed_error("Unable to read extype.");
      return false;
    }
    frame->block_type = static_cast<QuicBlockType>(ext_type & kBlockTypeMask);
    frame->fin_of_block = (ext_type & kBlockFinOfBlock) != 0;
    has_block_offset = (ext_type & kBlockHasBlockOffset) != 0;
  } else {
    // Without the extension byte the block gets the default type, and has_block_offset stays
    // false, so no block offset is read further down.
    frame->block_type = BLOCK_TYPE_P0;
    frame->fin_of_block = false;
  }
  if (!reader->ReadVarIntStreamId(&frame->stream_id)) {
    set_detailed_error("Unable to read stream_id.");
    return false;
  }
  // A sender leaves out an offset of zero, so a clear flag and the value 0 mean the same. The
  // block offset below works likewise.
  frame->offset_in_stream = 0;
  if ((frame_type & kBlockHasStreamOffset) && !reader->ReadVarInt62(&frame->offset_in_stream)) {
    set_detailed_error("Unable to read stream offset.");
    return false;
  }
  if (!reader->ReadVarIntStreamId(&frame->block_id)) {
    set_detailed_error("Unable to read block id.");
    return false;
  }
  if (!reader->ReadVarIntStreamId(&frame->block_sequence)) {
    set_detailed_error("Unable to read block sn.");
    return false;
  }
  frame->offset_in_block = 0;
  if (has_block_offset && !reader->ReadVarInt62(&frame->offset_in_block)) {
    set_detailed_error("Unable to read block offset.");
    return false;
  }
  uint16_t data_length;
  if (frame_type & kBlockHasDataLength) {
    if (!reader->ReadUInt16(&data_length)) {
      set_detailed_error("Unable to read stream data length.");
      return false;
    }
  } else {
    // The rest of the packet is the data. The value is capped at 65535 before the cast, because a
    // longer remainder would wrap in 16 bits.
    data_length = static_cast<uint16_t>(std::min<size_t>(reader->BytesRemaining(), 0xFFFF));
  }
  base::StringPiece data;
  if (!reader->ReadStringPiece(&data, data_length)) {
    set_detailed_error("Unable to read frame data.");
    return false;
  }
  frame->data_buffer = data.data();
  frame->data_length = data_length;
  return true;
}

// Rebuilds the received ranges from the highest downwards, as half-open intervals. With largest
// observed 100 and a first block length of 10, packets 91 to 100 are added. A following gap of 5
// and length of 3 add the interval from 83 up to but not including 86, which leaves 86 to 90
// missing. first_received is the lowest number of the block handled last.
bool QuicFramer::ProcessAckFrame(QuicDataReader* reader, uint8_t frame_type,
                                 QuicAckFrame* ack_frame) {
  bool has_ack_blocks = (frame_type >> kQuicHasMultipleAckBlocksOffset) & 0x01;
  // Both widths come from the type byte. For 0x45 the low two bits are 1, giving two byte block
  // lengths, and bits 2 and 3 are also 1, giving a two byte largest acked number.
  QuicPacketNumberLength ack_block_length = ReadSequenceNumberLength(frame_type);
  QuicPacketNumberLength largest_acked_length =
      ReadSequenceNumberLength(static_cast<uint8_t>(frame_type >> kQuicSequenceNumberLengthShift));

  if (!reader->ReadBytesToUInt64(largest_acked_length, &ack_frame->largest_observed)) {
    set_detailed_error("Unable to read largest acked.");
    return false;
  }
  uint64_t ack_delay_time_us;
  if (!reader->ReadUFloat16(&ack_delay_time_us)) {
    set_detailed_error("Unable to read ack delay time.");
    return false;
  }
  // The largest value the delay field is written with is reserved for an infinite delay and must
  // not be taken as a number of microseconds.
  ack_frame->ack_delay_time =
      ack_delay_time_us == kUFloat16MaxValue
          ? QuicTime::Delta::Infinite()
          : QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(ack_delay_time_us));
  uint8_t num_ack_blocks = 0;
  // The count byte is there only if the type byte announced it. Otherwise the count stays 0 and
  // the loop below does not run.
  if (has_ack_blocks && !reader->ReadUInt8(&num_ack_blocks)) {
    set_detailed_error("Unable to read num of ack blocks.");
    return false;
  }
  uint64_t first_block_length = 0;
  // The first block needs no gap, because it ends at the largest observed packet.
  if (!reader->ReadBytesToUInt64(ack_block_length, &first_block_length)) {
    set_detailed_error("Unable to read first ack block length.");
    return false;
  }
  QuicPacketNumber first_received = ack_frame->largest_observed + 1 - first_block_length;
  ack_frame->packets.Add(first_received, ack_frame->largest_observed + 1);
  for (size_t i = 0; i < num_ack_blocks; ++i) {
    uint8_t gap = 0;
    if (!reader->ReadUInt8(&gap)) {
      set_detailed_error("Unable to read gap to next ack block.");
      return false;
    }
    uint64_t current_block_length = 0;
    if (!reader->ReadBytesToUInt64(ack_block_length, &current_block_length)) {
      set_detailed_error("Unable to ack block length.");
      return false;
    }
    // A length of zero serves to carry a gap. A gap has one byte, so a hole of 300 packets arrives
    // as gap 255 with length 0, then gap 45 with the real length; first_received moves down in
    // both rounds.
    if (current_block_length > 0) {
      ack_frame->packets.Add(first_received - gap - current_block_length, first_received - gap);
    }
    first_received -= gap + current_block_length;
  }
  // The timestamp section follows in every ack frame, if only as a count byte of zero.
  return ProcessTimestampsInAckFrame(reader, ack_frame);
}

// The first entry holds the low 32 bits of the time since creation_time_ in microseconds, and each
// later one the increase over the entry before it. last_timestamp_ carries the running sum, and it
// outlives the frame because the next frame's first entry is widened against it.
bool QuicFramer::ProcessTimestampsInAckFrame(QuicDataReader* reader, QuicAckFrame* ack_frame) {
  uint8_t num_received_packets;
  if (!reader->ReadUInt8(&num_received_packets)) {
    set_detailed_error("Unable to read num received packets.");
    return false;
  }
  if (num_received_packets > 0) {
    uint8_t delta_from_largest_observed;
    if (!reader->ReadUInt8(&delta_from_largest_observed)) {
      set_detailed_error("Unable to read sequence delta in received packets.");
      return false;
    }
    QuicPacketNumber seq_num = ack_frame->largest_observed - delta_from_largest_observed;
    uint32_t time_delta_us;
    if (!reader->ReadUInt32(&time_delta_us)) {
      set_detailed_error("Unable to read time delta in received packets.");
      return false;
    }
    last_timestamp_ = CalculateTimestampFromWire(time_delta_us);
    ack_frame->received_packet_times.push_back(
        std::make_pair(seq_num, creation_time_ + last_timestamp_));
    for (uint8_t i = 1; i < num_received_packets; ++i) {
      if (!reader->ReadUInt8(&delta_from_largest_observed)) {
        set_detailed_error("Unable to read sequence delta in received packets.");
        return false;
      }
      // Packet distances are all counted from the largest observed number and not from the
      // previous entry, unlike the times.
      seq_num = ack_frame->largest_observed - delta_from_largest_observed;
      uint64_t incremental_time_delta_us;
      if (!reader->ReadUFloat16(&incremental_time_delta_us)) {
        set_detailed_error("Unable to read incremental time delta in received packets.");
        return false;
      }
      last_timestamp_ = last_timestamp_ + QuicTime::Delta::FromMicroseconds(
                                              static_cast<int64_t>(incremental_time_delta_us));
      ack_frame->received_packet_times.push_back(
          std::make_pair(seq_num, creation_time_ + last_timestamp_));
    }
  }
  return true;
}

// Extends a 32-bit microsecond count to the 64-bit time closest to the last timestamp, as the wire
// value wraps after about 71 minutes. With last 4294967290 and wire value 10, the candidates are
// 10 and 4294967306, and the second is only 16 away. In epoch 0 prev_epoch wraps round to a value
// near the top of the range, too far off to be chosen.
QuicTime::Delta QuicFramer::CalculateTimestampFromWire(uint32_t time_delta_us) {
  const uint64_t time_epoch_delta_us = UINT64_C(1) << 32;
  const uint64_t last = static_cast<uint64_t>(last_timestamp_.ToMicroseconds());
  const uint64_t epoch = last & ~(time_epoch_delta_us - 1);
  const uint64_t prev_epoch = epoch - time_epoch_delta_us;
  const uint64_t next_epoch = epoch + time_epoch_delta_us;
  uint64_t time =
      ClosestTo(last, epoch + time_delta_us,
                ClosestTo(last, prev_epoch + time_delta_us, next_epoch + time_delta_us));
  return QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(time));
}

// The delta is as wide as this packet's packet number field. For packet 50 a delta of 8 gives a
// least unacked packet of 42.
bool QuicFramer::ProcessStopWaitingFrame(QuicDataReader* reader, const QuicPacketHeader& header,
                                         QuicStopWaitingFrame* stop_waiting) {
  uint64_t least_unacked_delta = 0;
  if (!reader->ReadBytesToUInt64(header.public_header.packet_number_length, &least_unacked_delta)) {
    set_detailed_error("Unable to read least unacked delta.");
    return false;
  }
  QUIC_DCHECK_GE(header.packet_number, least_unacked_delta);
  stop_waiting->least_unacked = header.packet_number - least_unacked_delta;
  return true;
}

bool QuicFramer::ProcessRstStreamFrame(QuicDataReader* reader, QuicRstStreamFrame* frame) {
  if (!reader->ReadUInt32(&frame->stream_id)) {
    set_detailed_error("Unable to read stream_id.");
    return false;
  }
  if (!reader->ReadUInt64(&frame->byte_offset)) {
    set_detailed_error("Unable to read rst stream sent byte offset.");
    return false;
  }
  uint32_t error_code;
  if (!reader->ReadUInt32(&error_code)) {
    set_detailed_error("Unable to read rst stream error code.");
    return false;
  }
  // Codes beyond the enum, as a peer with a longer list of codes might send, are folded into
  // QUIC_STREAM_LAST_ERROR, so the cast yields a value inside the enum.
  if (error_code >= QUIC_STREAM_LAST_ERROR) error_code = QUIC_STREAM_LAST_ERROR;
  frame->error_code = static_cast<QuicRstStreamErrorCode>(error_code);
  return true;
}

bool QuicFramer::ProcessConnectionCloseFrame(QuicDataReader* reader,
                                             QuicConnectionCloseFrame* frame) {
  uint32_t error_code;
  if (!reader->ReadUInt32(&error_code)) {
    set_detailed_error("Unable to read connection close error code.");
    return false;
  }
  // Unknown codes collapse to QUIC_LAST_ERROR for the same reason as in ProcessRstStreamFrame.
  if (error_code >= QUIC_LAST_ERROR) error_code = QUIC_LAST_ERROR;
  frame->error_code = static_cast<QuicErrorCode>(error_code);
  base::StringPiece error_details;
  if (!reader->ReadStringPiece16(&error_details)) {
    set_detailed_error("Unable to read connection close error details.");
    return false;
  }
  // Copies the text out of the packet, so unlike stream data it stays valid after the packet
  // buffer is gone.
  frame->error_details = error_details.as_string();
  return true;
}

// The fields arrive as error code, last good stream id and reason, the order used by
// AppendGoAwayFrame. An error code past the end of the enum is folded into QUIC_LAST_ERROR, and
// the reason is copied out of the packet.
bool QuicFramer::ProcessGoAwayFrame(QuicDataReader* reader, QuicGoAwayFrame* frame) {
  uint32_t error_code;
  if (!reader->ReadUInt32(&error_code)) {
    set_detailed_error("Unable to read go away error code.");
    return false;
  }
  if (error_code >= QUIC_LAST_ERROR) error_code = QUIC_LAST_ERROR;
  frame->error_code = static_cast<QuicErrorCode>(error_code);
  uint32_t stream_id;
  if (!reader->ReadUInt32(&stream_id)) {
    set_detailed_error("Unable to read last good stream id.");
    return false;
  }
  frame->last_good_stream_id = stream_id;
  base::StringPiece reason_phrase;
  if (!reader->ReadStringPiece16(&reason_phrase)) {
    set_detailed_error("Unable to read goaway reason.");
    return false;
  }
  frame->reason_phrase = reason_phrase.as_string();
  return true;
}

bool QuicFramer::ProcessWindowUpdateFrame(QuicDataReader* reader, QuicWindowUpdateFrame* frame) {
  if (!reader->ReadUInt32(&frame->stream_id)) {
    set_detailed_error("Unable to read stream_id.");
    return false;
  }
  if (!reader->ReadUInt64(&frame->byte_offset)) {
    set_detailed_error("Unable to read window byte_offset.");
    return false;
  }
  return true;
}

bool QuicFramer::ProcessBlockedFrame(QuicDataReader* reader, QuicBlockedFrame* frame) {
  if (!reader->ReadUInt32(&frame->stream_id)) {
    set_detailed_error("Unable to read stream_id.");
    return false;
  }
  return true;
}

// Up to version 37 padding swallows the rest of the packet, and the added 1 counts the type byte
// already read. Later versions treat each zero byte as padding and allow frames behind it: after
// type byte 00, the bytes 00 00 01 give a count of 3, and 01 is left as the next frame type.
void QuicFramer::ProcessPaddingFrame(QuicDataReader* reader, QuicPaddingFrame* frame) {
  if (quic_version_ <= QUIC_VERSION_37) {
    frame->num_padding_bytes = static_cast<int>(reader->BytesRemaining()) + 1;
    reader->ReadRemainingPayload();
    return;
  }
  frame->num_padding_bytes = 1;
  uint8_t next_byte;
  // Peeks before reading, so that the first byte that is not zero stays in the reader for
  // ProcessFrameData.
  while (!reader->IsDoneReading() && reader->PeekByte() == 0x00) {
    reader->ReadBytes(&next_byte, 1);
    ++frame->num_padding_bytes;
  }
}

// The last number follows arrival order and may go down; the largest never does. Only the largest
// is used as the base for rebuilding packet numbers.
void QuicFramer::SetLastPacketNumber(const QuicPacketHeader& header) {
  last_packet_number_ = header.packet_number;
  largest_packet_number_ = std::max(header.packet_number, largest_packet_number_);
}

// Picks, among the numbers whose low bytes equal the wire value, the one nearest to base + 1. With
// base 510, one byte on the wire and value 2, the epoch is 256 and the candidates are 2, 258 and
// 514; 514 is 3 away from 511 and wins. While the epoch is 0 prev_epoch wraps to a huge value,
// which loses by distance. Widths go up to 6 bytes, so the shift stays below 64.
QuicPacketNumber QuicFramer::CalculatePacketNumberFromWire(
    QuicPacketNumberLength packet_number_length, QuicPacketNumber base_packet_number,
    QuicPacketNumber packet_number) {
  const QuicPacketNumber epoch_delta = UINT64_C(1) << (8 * packet_number_length);
  QuicPacketNumber next_packet_number = base_packet_number + 1;
  QuicPacketNumber epoch = base_packet_number & ~(epoch_delta - 1);
  QuicPacketNumber prev_epoch = epoch - epoch_delta;
  QuicPacketNumber next_epoch = epoch + epoch_delta;
  return ClosestTo(
      next_packet_number, epoch + packet_number,
      ClosestTo(next_packet_number, prev_epoch + packet_number, next_epoch + packet_number));
}

// Crypters.

void QuicFramer::SetEncrypter(EncryptionLevel level, QuicEncrypter* encrypter) {
  // Takes ownership of the encrypter in each case: an invalid level has no slot, so the object is
  // deleted instead of leaking. A valid level replaces and frees whatever the slot held, and a
  // null pointer empties it.
  QUIC_DCHECK_GE(level, 0);
  QUIC_DCHECK_LT(level, NUM_ENCRYPTION_LEVELS);
  if (level < 0 || level >= NUM_ENCRYPTION_LEVELS) {
    delete encrypter;
    return;
  }
  encrypter_[level].reset(encrypter);
}

// Takes ownership and frees the previous primary decrypter. Meant to be called with no alternative
// pending and with a level no lower than the current one.
void QuicFramer::SetDecrypter(EncryptionLevel level, QuicDecrypter* decrypter) {
  QUIC_DCHECK(alternative_decrypter_.get() == nullptr);
  QUIC_DCHECK_GE(level, decrypter_level_);
  decrypter_.reset(decrypter);
  decrypter_level_ = level;
}

// Takes ownership and replaces any earlier alternative. It is tried when the primary fails;
// latch_once_used decides whether its first success retires the primary or merely swaps the two,
// see DecryptPayload.
void QuicFramer::SetAlternativeDecrypter(EncryptionLevel level, QuicDecrypter* decrypter,
                                         bool latch_once_used) {
  alternative_decrypter_.reset(decrypter);
  alternative_decrypter_level_ = level;
  alternative_decrypter_latch_ = latch_once_used;
}

// Returns a pointer the framer still owns, or null for an invalid level or an empty slot. Both
// encrypt methods turn null into QUIC_ENCRYPTION_FAILURE.
QuicEncrypter* QuicFramer::EncrypterAt(EncryptionLevel level) const {
  QUIC_DCHECK_GE(level, 0);
  QUIC_DCHECK_LT(level, NUM_ENCRYPTION_LEVELS);
  // A level outside the table has no slot to look at.
  if (level < 0 || level >= NUM_ENCRYPTION_LEVELS) return nullptr;
  QUIC_DCHECK(encrypter_[level].get() != nullptr);
  return encrypter_[level].get();
}

// Expects the associated data at the start of the buffer with the plaintext right behind it, and
// writes the ciphertext over the plaintext. buffer_len has to leave room for what encryption adds:
// with ad_len 20, total_len 100 and buffer_len 120, 80 bytes are encrypted into 100 bytes of
// space. Returns the length of the whole packet, or 0 after raising an error.
size_t QuicFramer::EncryptInPlace(EncryptionLevel level, QuicPacketNumber packet_number,
                                  size_t ad_len, size_t total_len, size_t buffer_len,
                                  char* buffer) {
  QuicEncrypter* encrypter = EncrypterAt(level);
  // The two comparisons keep total_len - ad_len and buffer_len - ad_len from wrapping below.
  if (encrypter == nullptr || ad_len > total_len || total_len > buffer_len) {
    RaiseError(QUIC_ENCRYPTION_FAILURE);
    return 0;
  }
  size_t output_length = 0;
  if (!encrypter->EncryptPacket(quic_version_, packet_number, base::StringPiece(buffer, ad_len),
                                base::StringPiece(buffer + ad_len, total_len - ad_len),
                                buffer + ad_len, &output_length, buffer_len - ad_len)) {
    RaiseError(QUIC_ENCRYPTION_FAILURE);
    return 0;
  }
  return ad_len + output_length;
}

// Counterpart of EncryptInPlace for a packet held in a different buffer. Returns the length of the
// finished packet, or 0 after raising an error.
size_t QuicFramer::EncryptPayload(EncryptionLevel level, QuicPacketNumber packet_number,
                                  const QuicPacket& packet, char* buffer, size_t buffer_len) {
  QuicEncrypter* encrypter = EncrypterAt(level);
  if (encrypter == nullptr) {
    RaiseError(QUIC_ENCRYPTION_FAILURE);
    return 0;
  }
  base::StringPiece associated_data = packet.AssociatedData(quic_version_);
  // Guards the copy below and keeps buffer_len - ad_len from wrapping.
  if (associated_data.length() > buffer_len) {
    RaiseError(QUIC_ENCRYPTION_FAILURE);
    return 0;
  }
  // The header is authenticated but not encrypted, so it has to be copied in front of the
  // ciphertext for the receiver to read.
  std::memcpy(buffer, associated_data.data(), associated_data.length());
  const size_t ad_len = associated_data.length();
  size_t output_length = 0;
  if (!encrypter->EncryptPacket(quic_version_, packet_number, associated_data,
                                packet.Plaintext(quic_version_), buffer + ad_len, &output_length,
                                buffer_len - ad_len)) {
    RaiseError(QUIC_ENCRYPTION_FAILURE);
    return 0;
  }
  return ad_len + output_length;
}

// Takes the smallest answer of all installed encrypters, so a payload sized by it fits whichever
// level ends up sealing the packet. With no encrypter at all the ciphertext size is returned
// unchanged.
size_t QuicFramer::GetMaxPlaintextSize(size_t ciphertext_size) {
  size_t min_plaintext_size = ciphertext_size;
  for (int i = ENCRYPTION_NONE; i < NUM_ENCRYPTION_LEVELS; i++) {
    if (encrypter_[i] != nullptr) {
      size_t size = encrypter_[i]->GetMaxPlaintextSize(ciphertext_size);
      if (size < min_plaintext_size) min_plaintext_size = size;
    }
  }
  return min_plaintext_size;
}

base::StringPiece QuicFramer::GetAssociatedDataFromEncryptedPacket(
    QuicVersion version, const QuicEncryptedPacket& encrypted,
    QuicConnectionIdLength connection_id_length, bool includes_version,
    bool includes_diversification_nonce, QuicPacketNumberLength packet_number_length) {
  size_t len = GetStartOfEncryptedData(version, connection_id_length, includes_version,
                                       includes_diversification_nonce, packet_number_length);
  // Capped at the packet length, so the view does not reach past the end of a packet shorter than
  // its header would require.
  return base::StringPiece(encrypted.data(), std::min(len, encrypted.length()));
}

// Sizes.

size_t QuicFramer::GetStreamIdSize(QuicStreamId stream_id) {
  // Shifts before it tests, so id 0 still takes one byte. Id 255 needs one byte and 256 needs two.
  for (int i = 1; i <= 4; ++i) {
    stream_id >>= 8;
    if (stream_id == 0) return static_cast<size_t>(i);
  }
  // Four shifts by eight clear a 32-bit id, so the loop has returned by now.
  QUIC_LOG(ERROR) << "Failed to determine StreamIDSize.";
  return 4;
}

size_t QuicFramer::GetStreamOffsetSize(QuicStreamOffset offset) {
  // Offset 0 is left off the wire altogether. The extra shift below makes two bytes the minimum: 1
  // to 65535 take two, 65536 takes three.
  if (offset == 0) return 0;
  // An offset never takes a single byte.
  offset >>= 8;
  for (int i = 2; i <= 8; ++i) {
    offset >>= 8;
    if (offset == 0) return static_cast<size_t>(i);
  }
  QUIC_LOG(ERROR) << "Failed to determine StreamOffsetSize.";
  return 8;
}

// Bytes of a stream frame apart from its data. The last frame in a packet has no length field, as
// its data runs to the end. For stream id 5 and offset 0x1234 in a frame that is not last, the sum
// is 1 + 1 + 2 + 2 = 6.
size_t QuicFramer::GetMinStreamFrameSize(QuicVersion, QuicStreamId stream_id,
                                         QuicStreamOffset offset, bool last_frame_in_packet) {
  return kQuicFrameTypeSize + GetStreamIdSize(stream_id) + GetStreamOffsetSize(offset) +
         (last_frame_in_packet ? 0 : kQuicDataLengthSize);
}

size_t QuicFramer::GetMinBlockStreamFrameSize(QuicVersion, QuicBlockId block_id,
                                              QuicBlockSequence block_sequence,
                                              QuicStreamId stream_id,
                                              QuicStreamOffset offset_in_block,
                                              QuicStreamOffset offset_in_stream, QuicBlockType,
                                              bool last_frame_in_packet) {
  // The 3 stands for the marker, the flag byte and the extension byte, which AppendTypeByte writes
  // for every block frame. Offsets of zero add nothing because they are not sent.
  size_t size = 3 + QuicDataWriter::GetVarInt62Len(stream_id) +
                QuicDataWriter::GetVarInt62Len(block_id) +
                QuicDataWriter::GetVarInt62Len(block_sequence);
  if (offset_in_stream != 0) size += QuicDataWriter::GetVarInt62Len(offset_in_stream);
  if (offset_in_block != 0) size += QuicDataWriter::GetVarInt62Len(offset_in_block);
  return size + (last_frame_in_packet ? 0 : kQuicDataLengthSize);
}

// Counts the type byte, the largest acked number, the delay and the timestamp count. The first
// block length and the optional block count are left for the callers to add.
size_t QuicFramer::GetMinAckFrameSize(QuicVersion, QuicPacketNumberLength largest_observed_length) {
  return kQuicFrameTypeSize + largest_observed_length + kQuicDeltaTimeLargestObservedSize +
         kQuicNumTimestampsSize;
}

size_t QuicFramer::GetStopWaitingFrameSize(QuicVersion,
                                           QuicPacketNumberLength packet_number_length) {
  return kQuicFrameTypeSize + packet_number_length;
}

// Walks the ranges from the highest down and counts the blocks needed after the first one. Since
// one gap byte covers at most 255 packets, a wider hole takes several blocks: a gap of 600 gives
// (600 + 254) / 255 = 3. The limit is tested before adding, so the count can end above
// kMaxAckBlocks and callers have to cap it. No ranges at all give the default values.
QuicFramer::AckFrameInfo QuicFramer::GetAckFrameInfo(const QuicAckFrame& frame) {
  AckFrameInfo new_ack_info;
  if (frame.packets.Empty()) return new_ack_info;
  new_ack_info.first_block_length = frame.packets.LastIntervalLength();
  new_ack_info.max_block_length = new_ack_info.first_block_length;
  auto itr = frame.packets.rbegin();
  QuicPacketNumber previous_start = itr->min();
  ++itr;
  for (; itr != frame.packets.rend() && new_ack_info.num_ack_blocks < kMaxAckBlocks;
       previous_start = itr->min(), ++itr) {
    const auto& interval = *itr;
    const QuicPacketNumber total_gap = previous_start - interval.max();
    new_ack_info.num_ack_blocks +=
        (total_gap + std::numeric_limits<uint8_t>::max() - 1) / std::numeric_limits<uint8_t>::max();
    new_ack_info.max_block_length = std::max(new_ack_info.max_block_length, interval.Length());
  }
  return new_ack_info;
}

// Five bytes for the first entry, one of distance and four of time, and three for each later one,
// so three entries take 5 + 3 + 3 = 11. The count byte is already part of GetMinAckFrameSize.
size_t QuicFramer::GetAckFrameTimeStampSize(const QuicAckFrame& ack) {
  if (ack.received_packet_times.empty()) return 0;
  return (1 + PACKET_4BYTE_PACKET_NUMBER) + (1 + 2) * (ack.received_packet_times.size() - 1);
}

// Size of the complete frame with nothing cut. The unnamed length is ignored, because the frame
// picks its own widths from the largest observed number and the longest block.
size_t QuicFramer::GetAckFrameSize(const QuicAckFrame& ack, QuicPacketNumberLength) {
  AckFrameInfo ack_info = GetAckFrameInfo(ack);
  QuicPacketNumberLength largest_acked_length = GetMinPacketNumberLength(ack.largest_observed);
  QuicPacketNumberLength ack_block_length = GetMinPacketNumberLength(ack_info.max_block_length);
  size_t ack_size = GetMinAckFrameSize(quic_version_, largest_acked_length);
  ack_size += ack_block_length;
  if (ack_info.num_ack_blocks != 0) {
    ack_size += kNumberOfAckBlocksSize;
    // Each further block costs its length field plus one byte of gap.
    ack_size += std::min(ack_info.num_ack_blocks, kMaxAckBlocks) * (ack_block_length + 1);
  }
  ack_size += GetAckFrameTimeStampSize(ack);
  return ack_size;
}

// Tells how many bytes the frame would take in a packet with free_bytes left, or 0 if it does not
// belong there. The result depends on last_frame, since the last stream or block frame drops its
// length field, so the same value has to be used when the packet is built.
size_t QuicFramer::GetSerializedFrameLength(const QuicFrame& frame, size_t free_bytes,
                                            bool first_frame, bool last_frame,
                                            QuicPacketNumberLength packet_number_length) {
  if ((frame.type == STREAM_FRAME && frame.stream_frame == nullptr) ||
      (frame.type == ACK_FRAME && frame.ack_frame == nullptr) ||
      (frame.type == BLOCK_STREAM_FRAME && frame.block_stream_frame == nullptr)) {
    QUIC_LOG(FATAL) << "Cannot compute the length of a null frame. "
                    << "type:" << frame.type << "free_bytes:" << free_bytes
                    << " first_frame:" << first_frame << " last_frame:" << last_frame
                    << " seq num length:" << static_cast<int>(packet_number_length);
    set_error(QUIC_INTERNAL_ERROR);
    if (visitor_) visitor_->OnError(this);
    return 0;
  }
  if (frame.type == PADDING_FRAME) {
    // A count of -1 asks for padding up to the end of the packet. Any other count is cut to the
    // room that is left.
    if (frame.padding_frame.num_padding_bytes == -1) return free_bytes;
    return std::min<size_t>(static_cast<size_t>(std::max(frame.padding_frame.num_padding_bytes, 0)),
                            free_bytes);
  }
  size_t frame_len = 0;
  switch (frame.type) {
    case STREAM_FRAME:
      frame_len = GetMinStreamFrameSize(quic_version_, frame.stream_frame->stream_id,
                                        frame.stream_frame->offset, last_frame) +
                  frame.stream_frame->data_length;
      break;
    case BLOCK_STREAM_FRAME: {
      const QuicBlockStreamFrame& f = *frame.block_stream_frame;
      frame_len = GetMinBlockStreamFrameSize(quic_version_, f.block_id, f.block_sequence,
                                             f.stream_id, f.offset_in_block, f.offset_in_stream,
                                             f.block_type, last_frame) +
                  f.data_length;
      break;
    }
    case ACK_FRAME:
      frame_len = GetAckFrameSize(*frame.ack_frame, packet_number_length);
      break;
    case STOP_WAITING_FRAME:
      frame_len = GetStopWaitingFrameSize(quic_version_, packet_number_length);
      break;
    case PING_FRAME:
    case MTU_DISCOVERY_FRAME:
      frame_len = kQuicFrameTypeSize;
      break;
    case RST_STREAM_FRAME:
      frame_len = GetRstStreamFrameSize();
      break;
    case CONNECTION_CLOSE_FRAME:
      frame_len =
          GetMinConnectionCloseFrameSize() + frame.connection_close_frame->error_details.size();
      break;
    case GOAWAY_FRAME:
      frame_len = GetMinGoAwayFrameSize() + frame.goaway_frame->reason_phrase.size();
      break;
    case WINDOW_UPDATE_FRAME:
      frame_len = GetWindowUpdateFrameSize();
      break;
    case BLOCKED_FRAME:
      frame_len = GetBlockedFrameSize();
      break;
    default:
      QUIC_NOTREACHED();
      frame_len = 0;
      break;
  }
  if (frame_len <= free_bytes) return frame_len;
  // Zero means the frame does not fit. With other frames already in the packet, no attempt is made
  // to shorten it.
  if (!first_frame) return 0;
  // An ack frame can shrink because AppendAckFrameAndTypeByte drops older blocks and the
  // timestamps when space is short. The minimum is taken with a six byte packet number, the widest
  // case.
  bool can_truncate = frame.type == ACK_FRAME &&
                      free_bytes >= GetMinAckFrameSize(quic_version_, PACKET_6BYTE_PACKET_NUMBER);
  if (can_truncate) {
    QUIC_LOG(INFO) << "Truncating large frame, free bytes: " << free_bytes;
    return free_bytes;
  }
  return 0;
}

// Building.

uint8_t QuicFramer::GetPacketNumberFlags(QuicPacketNumberLength packet_number_length) {
  // Yields the two bit code that ReadSequenceNumberLength decodes, used in the public flags as
  // well as twice in the ack type byte.
  switch (packet_number_length) {
    case PACKET_1BYTE_PACKET_NUMBER:
      return 0;
    case PACKET_2BYTE_PACKET_NUMBER:
      return 1;
    case PACKET_4BYTE_PACKET_NUMBER:
      return 2;
    case PACKET_6BYTE_PACKET_NUMBER:
      return 3;
  }
  QUIC_LOG(FATAL) << "Unreachable case statement.";
  return 3;
}

// Smallest width that holds the value: 255 fits in one byte, 256 takes two, and anything from
// 4294967296 up takes six. Also applied to ack block lengths.
QuicPacketNumberLength QuicFramer::GetMinPacketNumberLength(QuicPacketNumber packet_number) {
  if (packet_number < (UINT64_C(1) << 8)) return PACKET_1BYTE_PACKET_NUMBER;
  if (packet_number < (UINT64_C(1) << 16)) return PACKET_2BYTE_PACKET_NUMBER;
  if (packet_number < (UINT64_C(1) << 32)) return PACKET_4BYTE_PACKET_NUMBER;
  return PACKET_6BYTE_PACKET_NUMBER;
}

// Lets through only widths that have a two bit code. In a packet header the number may be larger
// than the field; the receiver restores the missing high part from the numbers it has already
// seen.
bool QuicFramer::AppendPacketNumber(QuicPacketNumberLength packet_number_length,
                                    QuicPacketNumber packet_number, QuicDataWriter* writer) {
  size_t length = packet_number_length;
  if (length != 1 && length != 2 && length != 4 && length != 6) {
    QUIC_LOG(ERROR) << "Invalid packet_number_length: " << length;
    return false;
  }
  return writer->WriteBytesToUInt64(length, packet_number);
}

// Writes flags, connection id, version tag, nonce and packet number, the order in which the
// parsing side reads them. The flags byte is written inside the switch because the form of the
// connection id still contributes bits to it.
bool QuicFramer::AppendPacketHeader(const QuicPacketHeader& header, QuicDataWriter* writer) {
  QUIC_VLOG(1) << "Appending header: " << header;
  uint8_t public_flags = 0;
  if (header.public_header.reset_flag) public_flags |= PACKET_PUBLIC_FLAGS_RST;
  if (header.public_header.version_flag) public_flags |= PACKET_PUBLIC_FLAGS_VERSION;
  public_flags |=
      static_cast<uint8_t>(GetPacketNumberFlags(header.public_header.packet_number_length)
                           << kPublicHeaderSequenceNumberShift);
  if (header.public_header.nonce != nullptr) {
    // Only a client looks for a nonce while parsing, so only a server may send one.
    QUIC_DCHECK_EQ(Perspective::IS_SERVER, perspective_);
    public_flags |= PACKET_PUBLIC_FLAGS_NONCE;
  }
  switch (header.public_header.connection_id_length) {
    case PACKET_0BYTE_CONNECTION_ID:
      if (!writer->WriteUInt8(public_flags)) return false;
      break;
    case PACKET_8BYTE_CONNECTION_ID:
      // A client may use the old form, because a server does not read bit 2 as a nonce. A server
      // has to keep to the plain bit, or the client would take the bytes after the connection id
      // for a nonce.
      if (perspective_ == Perspective::IS_CLIENT &&
          !FLAGS_quic_reloadable_flag_quic_remove_v33_hacks2) {
        public_flags |= PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID_OLD;
      } else {
        public_flags |= PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID;
      }
      if (!writer->WriteUInt8(public_flags) ||
          !writer->WriteConnectionId(header.public_header.connection_id)) {
        return false;
      }
      break;
  }
  // Kept for incoming packets that leave out their connection id; ProcessPublicHeader fills it in
  // from here.
  last_serialized_connection_id_ = header.public_header.connection_id;
  if (header.public_header.version_flag) {
    // An ordinary packet carries a version tag only from client to server. The server's list of
    // versions is built by BuildVersionNegotiationPacket.
    QUIC_DCHECK_EQ(Perspective::IS_CLIENT, perspective_);
    QuicTag tag = QuicVersionToQuicTag(quic_version_);
    if (!writer->WriteTag(tag)) return false;
  }
  if (header.public_header.nonce != nullptr &&
      !writer->WriteBytes(header.public_header.nonce, kDiversificationNonceSize)) {
    return false;
  }
  return AppendPacketNumber(header.public_header.packet_number_length, header.packet_number,
                            writer);
}

// Serialises header and frames as plaintext and returns the bytes written, or 0 on failure.
// Encryption is a separate call. packet_length is the capacity of the buffer, and it limits how
// many ack blocks and how much filling padding are written.
size_t QuicFramer::BuildDataPacket(const QuicPacketHeader& header, const QuicFrames& frames,
                                   char* buffer, size_t packet_length) {
  QuicDataWriter writer(packet_length, buffer, perspective_, endianness());
  if (!AppendPacketHeader(header, &writer)) {
    QUIC_LOG(FATAL) << "AppendPacketHeader failed";
    return 0;
  }
  size_t i = 0;
  for (const QuicFrame& frame : frames) {
    // The last stream or block frame goes without a length field, so the flag must be exact: a
    // frame wrongly taken as last would swallow those behind it when parsed. With no frames the
    // loop does not run, so size() - 1 is not evaluated.
    const bool last_frame_in_packet = i == frames.size() - 1;
    ++i;
    // Written ahead of the body for every frame except an ack, whose type byte
    // AppendAckFrameAndTypeByte writes itself.
    if (!AppendTypeByte(frame, last_frame_in_packet, &writer)) {
      QUIC_LOG(FATAL) << "AppendTypeByte failed";
      return 0;
    }
    switch (frame.type) {
      case PADDING_FRAME:
        if (!AppendPaddingFrame(frame.padding_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendPaddingFrame of " << frame.padding_frame.num_padding_bytes
                          << " failed";
          return 0;
        }
        break;
      case STREAM_FRAME:
        if (!AppendStreamFrame(*frame.stream_frame, last_frame_in_packet, &writer)) {
          QUIC_LOG(FATAL) << "AppendStreamFrame failed";
          return 0;
        }
        break;
      case BLOCK_STREAM_FRAME:
        if (!AppendBlockStreamFrame(*frame.block_stream_frame, last_frame_in_packet, &writer)) {
          QUIC_LOG(FATAL) << "AppendBlockStreamFrame failed.";
          return 0;
        }
        break;
      case ACK_FRAME:
        if (!AppendAckFrameAndTypeByte(*frame.ack_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendAckFrameAndTypeByte failed";
          return 0;
        }
        break;
      case STOP_WAITING_FRAME:
        if (!AppendStopWaitingFrame(header, *frame.stop_waiting_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendStopWaitingFrame failed";
          return 0;
        }
        break;
      // Both consist of the type byte that has just been written.
      case MTU_DISCOVERY_FRAME:
      case PING_FRAME:
        break;
      case RST_STREAM_FRAME:
        if (!AppendRstStreamFrame(*frame.rst_stream_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendRstStreamFrame failed";
          return 0;
        }
        break;
      case CONNECTION_CLOSE_FRAME:
        if (!AppendConnectionCloseFrame(*frame.connection_close_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendConnectionCloseFrame failed";
          return 0;
        }
        break;
      case GOAWAY_FRAME:
        if (!AppendGoAwayFrame(*frame.goaway_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendGoAwayFrame failed";
          return 0;
        }
        break;
      case WINDOW_UPDATE_FRAME:
        if (!AppendWindowUpdateFrame(*frame.window_update_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendWindowUpdateFrame failed";
          return 0;
        }
        break;
      case BLOCKED_FRAME:
        if (!AppendBlockedFrame(*frame.blocked_frame, &writer)) {
          QUIC_LOG(FATAL) << "AppendBlockedFrame failed";
          return 0;
        }
        break;
      default:
        RaiseError(QUIC_INVALID_FRAME_DATA);
        QUIC_LOG(FATAL) << "QUIC_INVALID_FRAME_DATA";
        return 0;
    }
  }
  return writer.length();
}

bool QuicFramer::AppendTypeByte(const QuicFrame& frame, bool last_frame_in_packet,
                                QuicDataWriter* writer) {
  uint8_t type_byte = 0;
  switch (frame.type) {
    case STREAM_FRAME: {
      if (frame.stream_frame == nullptr) {
        QUIC_LOG(FATAL) << "Failed to append STREAM frame with no stream_frame.";
        return false;
      }
      // Built from the top field down, each shift making room for the next group;
      // ProcessStreamFrame undoes it in reverse. With fin set, not last, offset 0x1234 and stream
      // id 5: 1, then 3, then 3 << 3 | 1 = 25, then 25 << 2 | 0 = 100, and with the stream bit
      // 0xE4.
      type_byte = frame.stream_frame->fin ? 1 : 0;  // fin
      type_byte <<= kQuicStreamDataLengthShift;
      type_byte |= last_frame_in_packet ? 0 : kQuicStreamDataLengthMask;
      type_byte <<= kQuicStreamShift;
      const size_t offset_len = GetStreamOffsetSize(frame.stream_frame->offset);
      // Stores the width minus one; no offset field and code 0 coincide. Width 1 would be coded
      // the same as no offset, which is why GetStreamOffsetSize avoids it.
      if (offset_len > 0) type_byte |= static_cast<uint8_t>(offset_len - 1);
      type_byte <<= kQuicStreamIdShift;
      type_byte |= static_cast<uint8_t>(GetStreamIdSize(frame.stream_frame->stream_id) - 1);
      type_byte |= kQuicFrameTypeStreamMask;
      break;
    }
    case BLOCK_STREAM_FRAME: {
      const QuicBlockStreamFrame* f = frame.block_stream_frame;
      if (f == nullptr) return false;
      // The extension byte is sent even if block type and flags are all default, which lets
      // GetMinBlockStreamFrameSize count a fixed three bytes.
      uint8_t byte1 = kBlockHasExtType;
      if (f->fin_of_stream) byte1 |= kBlockFinOfStream;
      if (!last_frame_in_packet) byte1 |= kBlockHasDataLength;
      if (f->offset_in_stream != 0) byte1 |= kBlockHasStreamOffset;
      uint8_t byte2 = f->block_type & kBlockTypeMask;
      if (f->fin_of_block) byte2 |= kBlockFinOfBlock;
      if (f->offset_in_block != 0) byte2 |= kBlockHasBlockOffset;
      // Returns here because this frame starts with three bytes, while the common exit below
      // writes one.
      return writer->WriteUInt8(kQuicFrameTypeBlockStream) && writer->WriteUInt8(byte1) &&
             writer->WriteUInt8(byte2);
    }
    case ACK_FRAME:
      // Nothing is written yet: the ack type byte depends on field widths that
      // AppendAckFrameAndTypeByte works out.
      return true;
    case MTU_DISCOVERY_FRAME:
      // A path MTU probe goes out as a ping, so the receiver needs no separate frame type for it.
      type_byte = static_cast<uint8_t>(PING_FRAME);
      break;
    default:
      type_byte = static_cast<uint8_t>(frame.type);
      break;
  }
  return writer->WriteUInt8(type_byte);
}

// The width must be 1 to 4, as the type byte has two bits for the width minus one.
bool QuicFramer::AppendStreamId(size_t stream_id_length, QuicStreamId stream_id,
                                QuicDataWriter* writer) {
  if (stream_id_length == 0 || stream_id_length > 4) {
    QUIC_LOG(FATAL) << "Invalid stream_id_length: " << stream_id_length;
    return false;
  }
  return writer->WriteBytesToUInt64(stream_id_length, stream_id);
}

// Width 0 is valid and stands for an offset of zero. Width 1 is refused because the type byte has
// no code for it.
bool QuicFramer::AppendStreamOffset(size_t offset_length, QuicStreamOffset offset,
                                    QuicDataWriter* writer) {
  if (offset_length == 1 || offset_length > 8) {
    QUIC_LOG(FATAL) << "Invalid stream_offset_length: " << offset_length;
    return false;
  }
  return writer->WriteBytesToUInt64(offset_length, offset);
}

bool QuicFramer::AppendBlockOffset(size_t offset_length, QuicStreamOffset offset,
                                   QuicDataWriter* writer) {
  if (offset_length > 3) {
    QUIC_LOG(FATAL) << "Invalid block_offset_length: " << offset_length;
    return false;
  }
  return writer->WriteBytesToUInt64(offset_length, offset);
}

// The gap comes first and the block length second, as ProcessAckFrame reads them. A length of 0
// makes a block that only extends the gap.
bool QuicFramer::AppendAckBlock(uint8_t gap, QuicPacketNumberLength length_length,
                                QuicPacketNumber length, QuicDataWriter* writer) {
  return writer->WriteUInt8(gap) && AppendPacketNumber(length_length, length, writer);
}

// Writes the body that follows the type byte. no_stream_frame_length has to be the same flag that
// AppendTypeByte was given, since that byte has already told the receiver whether a length field
// follows.
bool QuicFramer::AppendStreamFrame(const QuicStreamFrame& frame, bool no_stream_frame_length,
                                   QuicDataWriter* writer) {
  if (!AppendStreamId(GetStreamIdSize(frame.stream_id), frame.stream_id, writer)) {
    QUIC_LOG(FATAL) << "Writing stream id size failed.";
    return false;
  }
  if (!AppendStreamOffset(GetStreamOffsetSize(frame.offset), frame.offset, writer)) {
    QUIC_LOG(FATAL) << "Writing offset size failed.";
    return false;
  }
  if (!no_stream_frame_length && !writer->WriteUInt16(frame.data_length)) {
    QUIC_LOG(FATAL) << "Writing stream frame length failed";
    return false;
  }
  if (!writer->WriteBytes(frame.data_buffer, frame.data_length)) {
    QUIC_LOG(FATAL) << "Writing frame data failed.";
    return false;
  }
  return true;
}

// The offsets are left out under the same test for zero that AppendTypeByte used to set their
// flags. If one condition changes, the other has to follow, or the receiver will read the fields
// shifted.
bool QuicFramer::AppendBlockStreamFrame(const QuicBlockStreamFrame& frame,
                                        bool no_stream_frame_length, QuicDataWriter* writer) {
  if (!writer->WriteVarInt62(frame.stream_id)) {
    QUIC_LOG(FATAL) << "Writing stream id size failed.";
    return false;
  }
  if (frame.offset_in_stream != 0 && !writer->WriteVarInt62(frame.offset_in_stream)) {
    QUIC_LOG(FATAL) << "Writing stream offset failed.";
    return false;
  }
  if (!writer->WriteVarInt62(frame.block_id)) {
    QUIC_LOG(FATAL) << "Writing block id failed.";
    return false;
  }
  if (!writer->WriteVarInt62(frame.block_sequence)) {
    QUIC_LOG(FATAL) << "Writing block sequence number failed.";
    return false;
  }
  if (frame.offset_in_block != 0 && !writer->WriteVarInt62(frame.offset_in_block)) {
    QUIC_LOG(FATAL) << "Writing block offset failed.";
    return false;
  }
  if (!no_stream_frame_length && !writer->WriteUInt16(frame.data_length)) {
    QUIC_LOG(FATAL) << "Writing stream frame length failed";
    return false;
  }
  if (!writer->WriteBytes(frame.data_buffer, frame.data_length)) {
    QUIC_LOG(FATAL) << "Writing frame data failed."
                    << " data_length:" << frame.data_length
                    << ", available_length:" << writer->remaining();
    return false;
  }
  return true;
}

// Fits the frame into whatever the writer has left. Fixed fields come first, then as many blocks
// as there is room for, starting next to the largest acked packet so the oldest ranges are
// dropped, and timestamps only if space remains.
bool QuicFramer::AppendAckFrameAndTypeByte(const QuicAckFrame& frame, QuicDataWriter* writer) {
  const AckFrameInfo new_ack_info = GetAckFrameInfo(frame);
  QuicPacketNumber largest_acked = frame.largest_observed;
  QuicPacketNumberLength largest_acked_length = GetMinPacketNumberLength(largest_acked);
  QuicPacketNumberLength ack_block_length = GetMinPacketNumberLength(new_ack_info.max_block_length);
  // Room left once the fixed fields are paid for: type, largest acked, delay, timestamp count,
  // first block length and, if needed, the block count. Signed arithmetic lets a shortage show up
  // as a negative number instead of wrapping.
  int32_t available_timestamp_and_ack_block_bytes =
      static_cast<int32_t>(writer->capacity() - writer->length()) -
      static_cast<int32_t>(ack_block_length) -
      static_cast<int32_t>(GetMinAckFrameSize(quic_version_, largest_acked_length)) -
      (new_ack_info.num_ack_blocks != 0 ? static_cast<int32_t>(kNumberOfAckBlocksSize) : 0);
  QUIC_DCHECK_LE(0, available_timestamp_and_ack_block_bytes);
  if (available_timestamp_and_ack_block_bytes < 0) return false;

  uint8_t type_byte = 0;
  type_byte |= kQuicFrameTypeAckMask;
  // Depends on the blocks the frame would like to send, not on how many will fit, and the count
  // byte below follows the same condition.
  if (new_ack_info.num_ack_blocks != 0) type_byte |= 1 << kQuicHasMultipleAckBlocksOffset;
  type_byte |= static_cast<uint8_t>(GetPacketNumberFlags(largest_acked_length)
                                    << kQuicSequenceNumberLengthShift);
  type_byte |= GetPacketNumberFlags(ack_block_length);
  if (!writer->WriteUInt8(type_byte)) return false;
  if (!AppendPacketNumber(largest_acked_length, largest_acked, writer)) return false;

  uint64_t ack_delay_time_us = kUFloat16MaxValue;
  if (!frame.ack_delay_time.IsInfinite()) {
    QUIC_DCHECK_LE(0u, frame.ack_delay_time.ToMicroseconds());
    // A negative delay is raised to 0, because converted to unsigned it would turn into an
    // enormous one.
    ack_delay_time_us =
        static_cast<uint64_t>(std::max<int64_t>(0, frame.ack_delay_time.ToMicroseconds()));
  }
  if (!writer->WriteUFloat16(ack_delay_time_us)) return false;

  // Each block takes its length field plus a gap byte. With 20 bytes available and two byte
  // lengths that makes 20 / 3 = 6 blocks.
  size_t num_ack_blocks = std::min(new_ack_info.num_ack_blocks,
                                   static_cast<size_t>(available_timestamp_and_ack_block_bytes) /
                                       (ack_block_length + kNumberOfAckBlocksSize));
  num_ack_blocks = std::min(num_ack_blocks, kMaxAckBlocks);
  // Written even if no block fits and the count is 0, because the type byte has already announced
  // it.
  if (new_ack_info.num_ack_blocks != 0 &&
      !writer->WriteUInt8(static_cast<uint8_t>(num_ack_blocks))) {
    return false;
  }
  if (!AppendPacketNumber(ack_block_length, new_ack_info.first_block_length, writer)) return false;

  if (num_ack_blocks > 0) {
    size_t num_ack_blocks_written = 0;
    // The highest range has gone out as the first block. The walk therefore starts at the one
    // below and keeps the lower edge of the range above to measure the gap.
    auto itr = frame.packets.rbegin();
    QuicPacketNumber previous_start = itr->min();
    ++itr;
    for (; itr != frame.packets.rend() && num_ack_blocks_written < num_ack_blocks;
         previous_start = itr->min(), ++itr) {
      const auto& interval = *itr;
      const QuicPacketNumber total_gap = previous_start - interval.max();
      const size_t num_encoded_gaps = (total_gap + std::numeric_limits<uint8_t>::max() - 1) /
                                      std::numeric_limits<uint8_t>::max();
      // Splits a gap that does not fit in a byte. A gap of 600 is encoded as 3 blocks: two here
      // with gap 255 and length 0, then one with the remaining 90 and the real length. The loop
      // starts at 1 because that last piece is written further down.
      for (size_t i = 1; i < num_encoded_gaps && num_ack_blocks_written < num_ack_blocks; ++i) {
        if (!AppendAckBlock(std::numeric_limits<uint8_t>::max(), ack_block_length, 0, writer))
          return false;
        ++num_ack_blocks_written;
      }
      // Filler blocks may have used up the budget. Writing the range as well would exceed the
      // count already sent, so the walk ends here.
      if (num_ack_blocks_written >= num_ack_blocks) {
        if (num_ack_blocks_written != num_ack_blocks) {
          QUIC_LOG(FATAL) << "Wrote " << num_ack_blocks_written << ", expected to write "
                          << num_ack_blocks;
        }
        break;
      }
      // What is left after the fillers, between 1 and 255: for a gap of 600 it is 600 - 2 * 255 =
      // 90.
      const uint8_t last_gap = static_cast<uint8_t>(
          total_gap - (num_encoded_gaps - 1) * std::numeric_limits<uint8_t>::max());
      if (!AppendAckBlock(last_gap, ack_block_length, interval.Length(), writer)) return false;
      ++num_ack_blocks_written;
    }
    QUIC_DCHECK_EQ(num_ack_blocks, num_ack_blocks_written);
  }
  // Timestamps only when they fit, their count byte included.
  if (writer->capacity() - writer->length() >=
      kQuicNumTimestampsSize + GetAckFrameTimeStampSize(frame)) {
    if (!AppendTimestampToAckFrame(frame, writer)) return false;
  } else {
    // A zero count is still required, since ProcessTimestampsInAckFrame reads it in every ack
    // frame. Its byte was set aside through GetMinAckFrameSize.
    uint8_t num_received_packets = 0;
    if (!writer->WriteBytes(&num_received_packets, 1)) return false;
  }
  return true;
}

// Writes the count and then the entries in the form ProcessTimestampsInAckFrame expects: the first
// with an absolute time, the others relative to the one before. Count and packet distance have a
// byte each, and a value above 255 makes the method fail. An empty list gives just the zero count.
bool QuicFramer::AppendTimestampToAckFrame(const QuicAckFrame& frame, QuicDataWriter* writer) {
  QUIC_DCHECK_GE(std::numeric_limits<uint8_t>::max(), frame.received_packet_times.size());
  if (frame.received_packet_times.size() > std::numeric_limits<uint8_t>::max()) return false;
  uint8_t num_received_packets = static_cast<uint8_t>(frame.received_packet_times.size());
  if (!writer->WriteBytes(&num_received_packets, 1)) return false;
  if (num_received_packets == 0) return true;

  auto it = frame.received_packet_times.begin();
  QuicPacketNumber packet_number = it->first;
  QuicPacketNumber delta_from_largest_observed = frame.largest_observed - packet_number;
  QUIC_DCHECK_GE(std::numeric_limits<uint8_t>::max(), delta_from_largest_observed);
  // The subtraction is unsigned, so a packet number above largest_observed also shows up as a huge
  // distance and is refused here.
  if (delta_from_largest_observed > std::numeric_limits<uint8_t>::max()) return false;
  if (!writer->WriteUInt8(static_cast<uint8_t>(delta_from_largest_observed))) return false;
  const uint64_t time_epoch_delta_us = UINT64_C(1) << 32;
  // Keeps the low 32 bits of the microseconds since creation_time_. The receiver recovers the rest
  // in CalculateTimestampFromWire by staying close to its last timestamp.
  uint32_t time_delta_us =
      static_cast<uint32_t>(static_cast<uint64_t>((it->second - creation_time_).ToMicroseconds()) &
                            (time_epoch_delta_us - 1));
  if (!writer->WriteUInt32(time_delta_us)) return false;
  QuicTime prev_time = it->second;
  for (++it; it != frame.received_packet_times.end(); ++it) {
    packet_number = it->first;
    delta_from_largest_observed = frame.largest_observed - packet_number;
    if (delta_from_largest_observed > std::numeric_limits<uint8_t>::max()) return false;
    if (!writer->WriteUInt8(static_cast<uint8_t>(delta_from_largest_observed))) return false;
    // Measured from the previous entry and not from the first, because the receiver adds the
    // values up.
    uint64_t frame_time_delta_us = static_cast<uint64_t>((it->second - prev_time).ToMicroseconds());
    prev_time = it->second;
    if (!writer->WriteUFloat16(frame_time_delta_us)) return false;
  }
  return true;
}

// Sends the distance back from this packet's number, in a field as wide as the packet number
// itself. The header passed in must therefore be the one the packet was started with.
bool QuicFramer::AppendStopWaitingFrame(const QuicPacketHeader& header,
                                        const QuicStopWaitingFrame& frame, QuicDataWriter* writer) {
  QUIC_DCHECK_GE(header.packet_number, frame.least_unacked);
  const QuicPacketNumber least_unacked_delta = header.packet_number - frame.least_unacked;
  const QuicPacketNumber length_shift = header.public_header.packet_number_length * 8;
  // Refuses a distance that needs more bits than the field has. With a one byte packet number,
  // packet 300 and least unacked 40 give 260, and 260 >> 8 is 1. The test on length_shift comes
  // first because shifting a 64-bit value by 64 or more is undefined.
  if (length_shift < 64 && least_unacked_delta >> length_shift > 0) {
    QUIC_LOG(FATAL) << "packet_number_length "
                    << static_cast<int>(header.public_header.packet_number_length)
                    << " is too small for least_unacked_delta: " << least_unacked_delta
                    << " packet_number:" << header.packet_number
                    << " least_unacked:" << frame.least_unacked << " version:" << quic_version_;
    return false;
  }
  if (!AppendPacketNumber(header.public_header.packet_number_length, least_unacked_delta, writer)) {
    QUIC_LOG(FATAL) << " seq failed: "
                    << static_cast<int>(header.public_header.packet_number_length);
    return false;
  }
  return true;
}

// Fixed-width fields in the order read by ProcessRstStreamFrame: stream id, final byte offset,
// error code. The chain stops at the first write that fails, so false may leave a partly written
// frame in the buffer.
bool QuicFramer::AppendRstStreamFrame(const QuicRstStreamFrame& frame, QuicDataWriter* writer) {
  return writer->WriteUInt32(frame.stream_id) && writer->WriteUInt64(frame.byte_offset) &&
         writer->WriteUInt32(static_cast<uint32_t>(frame.error_code));
}

bool QuicFramer::AppendConnectionCloseFrame(const QuicConnectionCloseFrame& frame,
                                            QuicDataWriter* writer) {
  return writer->WriteUInt32(static_cast<uint32_t>(frame.error_code)) &&
         writer->WriteStringPiece16(frame.error_details);
}

// The order on the wire is error code, last good stream id, reason, and ProcessGoAwayFrame relies
// on it.
bool QuicFramer::AppendGoAwayFrame(const QuicGoAwayFrame& frame, QuicDataWriter* writer) {
  return writer->WriteUInt32(static_cast<uint32_t>(frame.error_code)) &&
         writer->WriteUInt32(frame.last_good_stream_id) &&
         writer->WriteStringPiece16(frame.reason_phrase);
}

bool QuicFramer::AppendWindowUpdateFrame(const QuicWindowUpdateFrame& frame,
                                         QuicDataWriter* writer) {
  return writer->WriteUInt32(frame.stream_id) && writer->WriteUInt64(frame.byte_offset);
}

bool QuicFramer::AppendBlockedFrame(const QuicBlockedFrame& frame, QuicDataWriter* writer) {
  return writer->WriteUInt32(frame.stream_id);
}

bool QuicFramer::AppendPaddingFrame(const QuicPaddingFrame& frame, QuicDataWriter* writer) {
  // A receiver of these versions treats everything behind the type byte as padding, so the
  // requested count is ignored and the rest of the packet is filled.
  if (quic_version_ <= QUIC_VERSION_37) {
    writer->WritePadding();
    return true;
  }
  // The type byte is already in the packet and counts as one byte of padding, so a request for
  // none can no longer be met.
  if (frame.num_padding_bytes == 0) return false;
  if (frame.num_padding_bytes < 0) {
    if (frame.num_padding_bytes != -1) QUIC_LOG(FATAL);
    writer->WritePadding();
    return true;
  }
  // One less than asked for, because the type byte was the first: 5 bytes of padding need 4 more
  // here.
  return writer->WritePaddingBytes(static_cast<size_t>(frame.num_padding_bytes - 1));
}

// Builds an unencrypted reset: flags, eight byte connection id, then a handshake message that
// ProcessPublicResetPacket can parse. Uses neither the framer's version nor its byte order.
// Returns null if the address cannot be encoded or a write fails.
std::unique_ptr<QuicEncryptedPacket> QuicFramer::BuildPublicResetPacket(
    const QuicPublicResetPacket& packet) {
  QUIC_DCHECK(packet.public_header.reset_flag);
  CryptoHandshakeMessage reset;
  reset.set_tag(kPRST);
  reset.SetValue(kRNON, packet.nonce_proof);
  // The address is added only when one is known; the parsing side treats it as optional.
  if (packet.client_address.host().address_family() != IpAddressFamily::IP_UNSPEC) {
    std::string serialized_address = QuicSocketAddressCoder(packet.client_address).Encode();
    if (serialized_address.empty()) return nullptr;
    reset.SetStringPiece(kCADR, serialized_address);
  }
  const QuicData& reset_serialized = reset.GetSerialized(Perspective::IS_SERVER);
  size_t len = 1 + PACKET_8BYTE_CONNECTION_ID + reset_serialized.length();
  std::unique_ptr<char[]> buffer(new char[len]);
  QuicDataWriter writer(len, buffer.get(), Perspective::IS_SERVER, NETWORK_BYTE_ORDER);
  // Flags 0x0A here, or 0x0E for the old form. Either way bit 3 announces the connection id, and
  // the reset bit keeps bit 2 from being taken for a nonce.
  uint8_t flags = PACKET_PUBLIC_FLAGS_RST | PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID;
  if (FLAGS_quic_reloadable_flag_quic_use_old_public_reset_packets) {
    flags = PACKET_PUBLIC_FLAGS_RST | PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID_OLD;
  }
  if (!writer.WriteUInt8(flags) || !writer.WriteConnectionId(packet.public_header.connection_id) ||
      !writer.WriteBytes(reset_serialized.data(), reset_serialized.length())) {
    return nullptr;
  }
  // release gives up the buffer without freeing it, so the packet has to own it from here on,
  // which the true argument asks for.
  return std::make_unique<QuicEncryptedPacket>(buffer.release(), len, true);
}

// Lists the server's versions for a client: flags, connection id, then four bytes per version
// without a count, since the client reads tags until the packet ends. Three versions make 1 + 8 +
// 12 = 21 bytes. The list must not be empty, because the parser requires at least one tag.
std::unique_ptr<QuicEncryptedPacket> QuicFramer::BuildVersionNegotiationPacket(
    QuicConnectionId connection_id, const QuicVersionVector& versions) {
  QUIC_DCHECK(!versions.empty());
  size_t len = 1 + PACKET_8BYTE_CONNECTION_ID + versions.size() * 4;
  std::unique_ptr<char[]> buffer(new char[len]);
  QuicDataWriter writer(len, buffer.get(), Perspective::IS_SERVER, NETWORK_BYTE_ORDER);
  // Comes to 0x0D. With the version bit set, the client's nonce test on the low three bits does
  // not match.
  uint8_t flags = PACKET_PUBLIC_FLAGS_VERSION | PACKET_PUBLIC_FLAGS_8BYTE_CONNECTION_ID_OLD;
  if (!writer.WriteUInt8(flags) || !writer.WriteConnectionId(connection_id)) return nullptr;
  for (QuicVersion version : versions) {
    if (!writer.WriteTag(QuicVersionToQuicTag(version))) return nullptr;
  }
  return std::make_unique<QuicEncryptedPacket>(buffer.release(), len, true);
}

}  // namespace net
