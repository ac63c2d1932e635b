/*
 * Implements the packet types: header size arithmetic, buffers that either borrow or own their
 * bytes, log output, and the bookkeeping record of a serialized packet. The header size marks
 * where encrypted data starts, and QuicPacket uses it to split its bytes into associated data and
 * plaintext. Ownership is explicit throughout: QuicData frees its buffer only if told to, the
 * Clone methods return owning copies, and a SerializedPacket needs ClearSerializedPacket to
 * release its frames.
 */
#include "quic/core/quic_packets.h"

#include <cstring>

#include "quic/net/quic_text_utils.h"

namespace net {

// Adds one flags byte, the connection id, 4 bytes of version, the nonce and the packet number; the
// length enums count as their numeric values. An 8-byte id and 6-byte packet number give 1 + 8 + 6
// = 15, or 19 with a version. The version argument does not affect the result.
size_t GetPacketHeaderSize(QuicVersion, QuicConnectionIdLength connection_id_length,
                           bool include_version, bool include_diversification_nonce,
                           QuicPacketNumberLength packet_number_length) {
  return 1 + static_cast<size_t>(connection_id_length) + (include_version ? 4 : 0) +
         (include_diversification_nonce ? kDiversificationNonceSize : 0) +
         static_cast<size_t>(packet_number_length);
}

// Encryption begins directly after the header, so both sizes are the same.
size_t GetStartOfEncryptedData(QuicVersion version, QuicConnectionIdLength connection_id_length,
                               bool include_version, bool include_diversification_nonce,
                               QuicPacketNumberLength packet_number_length) {
  return GetPacketHeaderSize(version, connection_id_length, include_version,
                             include_diversification_nonce, packet_number_length);
}

// A non-null nonce pointer, not a flag, decides whether nonce bytes are counted.
size_t GetPacketHeaderSize(QuicVersion version, const QuicPacketHeader& header) {
  return GetPacketHeaderSize(
      version, header.public_header.connection_id_length, header.public_header.version_flag,
      header.public_header.nonce != nullptr, header.public_header.packet_number_length);
}

size_t GetStartOfEncryptedData(QuicVersion version, const QuicPacketHeader& header) {
  return GetPacketHeaderSize(version, header);
}

// The defaults describe the longest id and packet number used here, with no version and no nonce,
// so such a header measures 15 bytes.
QuicPacketPublicHeader::QuicPacketPublicHeader()
    : connection_id(0),
      connection_id_length(PACKET_8BYTE_CONNECTION_ID),
      reset_flag(false),
      version_flag(false),
      packet_number_length(PACKET_6BYTE_PACKET_NUMBER),
      nonce(nullptr) {}

QuicPacketHeader::QuicPacketHeader() : packet_number(0) {}
QuicPacketHeader::QuicPacketHeader(const QuicPacketPublicHeader& header)
    : public_header(header), packet_number(0) {}

QuicPublicResetPacket::QuicPublicResetPacket() : nonce_proof(0) {}
QuicPublicResetPacket::QuicPublicResetPacket(const QuicPacketPublicHeader& header)
    : public_header(header), nonce_proof(0) {}

// Borrows the buffer: the caller must keep it alive for as long as this object uses it.
QuicData::QuicData(const char* buffer, size_t length)
    : buffer_(buffer), length_(length), owns_buffer_(false) {}
// With owns_buffer true, the buffer must come from new char[], because the destructor releases it
// with delete[].
QuicData::QuicData(const char* buffer, size_t length, bool owns_buffer)
    : buffer_(buffer), length_(length), owns_buffer_(owns_buffer) {}
QuicData::~QuicData() {
  if (owns_buffer_) delete[] const_cast<char*>(buffer_);
}

// Keeps its own writable pointer to the same buffer that the base class holds as const; only the
// base frees it. The header layout is stored so that the split points can be worked out without
// parsing the bytes again.
QuicPacket::QuicPacket(char* buffer, size_t length, bool owns_buffer,
                       QuicConnectionIdLength connection_id_length, bool includes_version,
                       bool includes_diversification_nonce,
                       QuicPacketNumberLength packet_number_length)
    : QuicData(buffer, length, owns_buffer),
      buffer_(buffer),
      connection_id_length_(connection_id_length),
      includes_version_(includes_version),
      includes_diversification_nonce_(includes_diversification_nonce),
      packet_number_length_(packet_number_length) {}

// The header bytes, which are authenticated but not encrypted. They are capped at the packet
// length: a 10-byte buffer with a 15-byte header layout yields all 10 bytes.
base::StringPiece QuicPacket::AssociatedData(QuicVersion version) const {
  size_t start = GetStartOfEncryptedData(version, connection_id_length_, includes_version_,
                                         includes_diversification_nonce_, packet_number_length_);
  return base::StringPiece(data(), std::min(start, length()));
}

base::StringPiece QuicPacket::Plaintext(QuicVersion version) const {
  size_t start = GetStartOfEncryptedData(version, connection_id_length_, includes_version_,
                                         includes_diversification_nonce_, packet_number_length_);
  // Without this cap, length() - start would wrap round to a huge size for a packet shorter than
  // its header; with it the plaintext is empty.
  if (start > length()) start = length();
  return base::StringPiece(data() + start, length() - start);
}

QuicEncryptedPacket::QuicEncryptedPacket(const char* buffer, size_t length)
    : QuicData(buffer, length) {}
QuicEncryptedPacket::QuicEncryptedPacket(const char* buffer, size_t length, bool owns_buffer)
    : QuicData(buffer, length, owns_buffer) {}

// Makes a deep copy that owns its bytes, so it can outlive a borrowed source buffer.
std::unique_ptr<QuicEncryptedPacket> QuicEncryptedPacket::Clone() const {
  char* buffer = new char[length()];
  std::memcpy(buffer, data(), length());
  return std::make_unique<QuicEncryptedPacket>(buffer, length(), true);
}

// A ttl of -1 stands for unknown.
QuicReceivedPacket::QuicReceivedPacket(const char* buffer, size_t length, QuicTime receipt_time)
    : QuicEncryptedPacket(buffer, length), receipt_time_(receipt_time), ttl_(-1) {}
QuicReceivedPacket::QuicReceivedPacket(const char* buffer, size_t length, QuicTime receipt_time,
                                       bool owns_buffer)
    : QuicEncryptedPacket(buffer, length, owns_buffer), receipt_time_(receipt_time), ttl_(-1) {}
// The ttl is ignored unless ttl_valid is set, so an invalid one is stored as -1 whatever was
// passed.
QuicReceivedPacket::QuicReceivedPacket(const char* buffer, size_t length, QuicTime receipt_time,
                                       bool owns_buffer, int ttl, bool ttl_valid)
    : QuicEncryptedPacket(buffer, length, owns_buffer),
      receipt_time_(receipt_time),
      ttl_(ttl_valid ? ttl : -1) {}

// Also carries over the receipt time and ttl; an unknown ttl of -1 is passed as not valid and so
// stays -1. The return type differs from the base class's Clone, so this one hides it: a call
// through a QuicEncryptedPacket reference copies the bytes alone.
std::unique_ptr<QuicReceivedPacket> QuicReceivedPacket::Clone() const {
  char* buffer = new char[length()];
  std::memcpy(buffer, data(), length());
  return std::make_unique<QuicReceivedPacket>(buffer, length(), receipt_time(), true, ttl(),
                                              ttl() >= 0);
}

std::ostream& operator<<(std::ostream& os, const QuicPacketHeader& header) {
  const QuicPacketPublicHeader& p = header.public_header;
  os << "{ connection_id: " << p.connection_id
     << ", connection_id_length: " << static_cast<int>(p.connection_id_length)
     << ", packet_number_length: " << static_cast<int>(p.packet_number_length)
     << ", reset_flag: " << (p.reset_flag ? 1 : 0)
     << ", version_flag: " << (p.version_flag ? 1 : 0);
  // The version list is printed only when the flag says that the header carries one.
  if (p.version_flag) {
    os << ", version:";
    for (QuicVersion version : p.versions) os << " " << QuicVersionToString(version);
  }
  // The nonce is a pointer to an array, so sizeof on the dereferenced value covers the whole nonce
  // and not the size of a pointer.
  if (p.nonce != nullptr) {
    os << ", diversification_nonce: "
       << QuicTextUtils::HexEncode(
              base::StringPiece(reinterpret_cast<const char*>(*p.nonce), sizeof(*p.nonce)));
  }
  return os << ", packet_number: " << header.packet_number << " }\n";
}

// Logs the size only and keeps the payload out of the output.
std::ostream& operator<<(std::ostream& os, const QuicEncryptedPacket& s) {
  return os << s.length() << "-byte data";
}

std::ostream& operator<<(std::ostream& os, const QuicConsumedData& s) {
  return os << "bytes_consumed: " << s.bytes_consumed << " fin_consumed: " << s.fin_consumed
            << " is_cancelled: " << s.is_cancelled;
}

// Records the given buffer without copying it. The remaining fields start as an unencrypted first
// transmission with no frames, padding or acked packet, to be filled in as the packet is built. In
// each initializer the outer name is the member and the inner one the parameter.
SerializedPacket::SerializedPacket(QuicPacketNumber packet_number,
                                   QuicPacketNumberLength packet_number_length,
                                   const char* encrypted_buffer, QuicPacketLength encrypted_length,
                                   bool has_ack, bool has_stop_waiting)
    : encrypted_buffer(encrypted_buffer),
      encrypted_length(encrypted_length),
      retransmitted_block_count(0),
      retransmitted_block_bytes(0),
      has_crypto_handshake(false),
      num_padding_bytes(0),
      packet_number(packet_number),
      packet_number_length(packet_number_length),
      encryption_level(ENCRYPTION_NONE),
      has_ack(has_ack),
      has_stop_waiting(has_stop_waiting),
      transmission_type(NOT_RETRANSMISSION),
      original_packet_number(0),
      largest_acked(0),
      encrypted_data_offset(0),
      payload_cookie(0) {}

// Copies member by member, so both objects point to the same encrypted bytes; clearing one leaves
// the other's pointer in place.
SerializedPacket::SerializedPacket(const SerializedPacket& other) = default;
SerializedPacket& SerializedPacket::operator=(const SerializedPacket& other) = default;
SerializedPacket::~SerializedPacket() = default;

// Deletes the frames and resets the buffer, largest_acked and the block counters. The encrypted
// buffer is only forgotten, not freed, so whoever allocated it must still release it. Other
// fields, such as packet_number and has_ack, keep their values.
void ClearSerializedPacket(SerializedPacket* serialized_packet) {
  if (!serialized_packet->retransmittable_frames.empty())
    DeleteFrames(&serialized_packet->retransmittable_frames);
  if (!serialized_packet->fec_frames.empty()) DeleteFrames(&serialized_packet->fec_frames);
  serialized_packet->encrypted_buffer = nullptr;
  serialized_packet->encrypted_length = 0;
  serialized_packet->largest_acked = 0;
  serialized_packet->retransmitted_block_bytes = 0;
  serialized_packet->retransmitted_block_count = 0;
}

// Returns a new array of encrypted_length bytes that the caller must release with delete[], or
// pass to a QuicData with owns_buffer true.
char* CopyBuffer(const SerializedPacket& packet) {
  char* dst_buffer = new char[packet.encrypted_length];
  std::memcpy(dst_buffer, packet.encrypted_buffer, packet.encrypted_length);
  return dst_buffer;
}

}  // namespace net
