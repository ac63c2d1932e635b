// Packet records: headers, plaintext and sealed packets, and serialised packets.
#ifndef QUIC_CORE_QUIC_PACKETS_H_
#define QUIC_CORE_QUIC_PACKETS_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <ostream>

#include "quic/base/string_piece.h"
#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_ack_listener_interface.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"
#include "quic/net/quic_socket_address.h"

namespace net {

// The result depends on the optional parts as well as on the two lengths, so a caller must pass
// the values the packet was written with; one wrong flag shifts every offset worked out from it.
size_t GetPacketHeaderSize(QuicVersion version, QuicConnectionIdLength connection_id_length,
                           bool include_version, bool include_diversification_nonce,
                           QuicPacketNumberLength packet_number_length);
size_t GetStartOfEncryptedData(QuicVersion version, QuicConnectionIdLength connection_id_length,
                               bool include_version, bool include_diversification_nonce,
                               QuicPacketNumberLength packet_number_length);

// Copies are member by member, so a copied header shares the `nonce` pointer with its source. The
// nonce itself must outlive every copy that still reads it.
struct QuicPacketPublicHeader {
  QuicPacketPublicHeader();
  QuicPacketPublicHeader(const QuicPacketPublicHeader& other) = default;
  QuicPacketPublicHeader& operator=(const QuicPacketPublicHeader& other) = default;

  QuicConnectionId connection_id;
  QuicConnectionIdLength connection_id_length;
  bool reset_flag;
  bool version_flag;
  QuicPacketNumberLength packet_number_length;
  QuicVersionVector versions;
  // Not owned; null when absent.
  DiversificationNonce* nonce;
};

struct QuicPacketHeader {
  QuicPacketHeader();
  // Explicit, so that a public header never turns silently into a full one where a function takes
  // a QuicPacketHeader.
  explicit QuicPacketHeader(const QuicPacketPublicHeader& header);
  QuicPacketPublicHeader public_header;
  QuicPacketNumber packet_number;
};

// The header as verbose logs show it, one line.
std::ostream& operator<<(std::ostream& os, const QuicPacketHeader& header);

// These overloads take the whole header record, which already holds the lengths and flags that the
// longer forms above want one by one.
size_t GetPacketHeaderSize(QuicVersion version, const QuicPacketHeader& header);
size_t GetStartOfEncryptedData(QuicVersion version, const QuicPacketHeader& header);

struct QuicPublicResetPacket {
  QuicPublicResetPacket();
  explicit QuicPublicResetPacket(const QuicPacketPublicHeader& header);
  QuicPacketPublicHeader public_header;
  QuicPacketNumber nonce_proof;
  QuicSocketAddress client_address;
};

using QuicVersionNegotiationPacket = QuicPacketPublicHeader;

// A pointer and a length, with a flag that tells whether the object is responsible for the buffer.
// Copying is deleted because two objects claiming the same buffer would both free it. The
// destructor is virtual so that a packet held through a QuicData pointer is destroyed as its real
// type.
class QuicData {
 public:
  QuicData(const char* buffer, size_t length);
  QuicData(const char* buffer, size_t length, bool owns_buffer);
  QuicData(const QuicData&) = delete;
  QuicData& operator=(const QuicData&) = delete;
  virtual ~QuicData();

  // The result is a view into the buffer, not a copy: it must not be used after the buffer is
  // gone.
  base::StringPiece AsStringPiece() const { return base::StringPiece(data(), length()); }
  const char* data() const { return buffer_; }
  size_t length() const { return length_; }
  bool owns_buffer() const { return owns_buffer_; }

 private:
  const char* buffer_;
  size_t length_;
  bool owns_buffer_;
};

class QuicPacket : public QuicData {
 public:
  QuicPacket(char* buffer, size_t length, bool owns_buffer,
             QuicConnectionIdLength connection_id_length, bool includes_version,
             bool includes_diversification_nonce, QuicPacketNumberLength packet_number_length);

  // The associated data is authenticated but stays readable, while the plaintext is the part that
  // gets encrypted. Where one ends and the other begins depends on the version, which the packet
  // does not store, so each call has to name it. Both results are views into the packet's buffer.
  base::StringPiece AssociatedData(QuicVersion version) const;
  base::StringPiece Plaintext(QuicVersion version) const;
  char* mutable_data() { return buffer_; }

 private:
  // A second, writable pointer beside the private const one in QuicData. It lets mutable_data()
  // give out bytes that can be changed in place without a cast.
  char* buffer_;
  // This and the three fields below describe the header layout. They are const because the bytes
  // were laid out for these exact values; a packet with another layout needs a new object.
  const QuicConnectionIdLength connection_id_length_;
  const bool includes_version_;
  const bool includes_diversification_nonce_;
  const QuicPacketNumberLength packet_number_length_;
};

class QuicEncryptedPacket : public QuicData {
 public:
  QuicEncryptedPacket(const char* buffer, size_t length);
  QuicEncryptedPacket(const char* buffer, size_t length, bool owns_buffer);
  std::unique_ptr<QuicEncryptedPacket> Clone() const;
};

class QuicReceivedPacket : public QuicEncryptedPacket {
 public:
  QuicReceivedPacket(const char* buffer, size_t length, QuicTime receipt_time);
  QuicReceivedPacket(const char* buffer, size_t length, QuicTime receipt_time, bool owns_buffer);
  // `ttl_valid` has no field of its own: afterwards a reader of the packet has just ttl() to go
  // by.
  QuicReceivedPacket(const char* buffer, size_t length, QuicTime receipt_time, bool owns_buffer,
                     int ttl, bool ttl_valid);
  // Not virtual; it hides the Clone of the base class. Called through a QuicEncryptedPacket
  // reference, the base version runs and the copy has no receipt time or ttl.
  std::unique_ptr<QuicReceivedPacket> Clone() const;
  QuicTime receipt_time() const { return receipt_time_; }
  int ttl() const { return ttl_; }

 private:
  const QuicTime receipt_time_;
  int ttl_;
};

std::ostream& operator<<(std::ostream& os, const QuicEncryptedPacket& s);

struct QuicConsumedData {
  // The short form is for the usual case and leaves `is_cancelled` false.
  QuicConsumedData(size_t bytes_consumed, bool fin_consumed)
      : bytes_consumed(bytes_consumed), fin_consumed(fin_consumed), is_cancelled(false) {}
  QuicConsumedData(size_t bytes_consumed, bool fin_consumed, bool is_cancelled)
      : bytes_consumed(bytes_consumed), fin_consumed(fin_consumed), is_cancelled(is_cancelled) {}
  size_t bytes_consumed;
  bool fin_consumed;
  bool is_cancelled;
};

std::ostream& operator<<(std::ostream& os, const QuicConsumedData& s);

// Unlike the POSIX iovec, the base pointer is const, so data described this way can be read but
// not written.
struct QuicIOVectorEntry {
  const void* iov_base;
  size_t iov_len;
};

// Borrows the entry array and the memory behind it; both must stay alive while the vector is in
// use. `total_length` is taken as given and not summed here: entries of 100 and 50 bytes go with a
// total of 150.
struct QuicIOVector {
  QuicIOVector(const QuicIOVectorEntry* iov, int iov_count, size_t total_length)
      : iov(iov), iov_count(iov_count), total_length(total_length) {}
  const QuicIOVectorEntry* iov;
  int iov_count;
  size_t total_length;
};

struct SerializedPacket {
  SerializedPacket(QuicPacketNumber packet_number, QuicPacketNumberLength packet_number_length,
                   const char* encrypted_buffer, QuicPacketLength encrypted_length, bool has_ack,
                   bool has_stop_waiting);
  SerializedPacket(const SerializedPacket& other);
  SerializedPacket& operator=(const SerializedPacket& other);
  ~SerializedPacket();

  // A plain pointer, so the type does not say who frees the bytes. Code that needs them for longer
  // than the buffer lives takes its own copy with CopyBuffer.
  const char* encrypted_buffer;
  QuicPacketLength encrypted_length;
  QuicFrames retransmittable_frames;
  QuicFrames fec_frames;
  uint32_t retransmitted_block_count;
  uint64_t retransmitted_block_bytes;
  bool has_crypto_handshake;
  int16_t num_padding_bytes;
  QuicPacketNumber packet_number;
  QuicPacketNumberLength packet_number_length;
  EncryptionLevel encryption_level;
  bool has_ack;
  bool has_stop_waiting;
  TransmissionType transmission_type;
  QuicPacketNumber original_packet_number;
  QuicPacketNumber largest_acked;
  std::list<AckListenerWrapper> listeners;
  uint32_t encrypted_data_offset;
  uint64_t payload_cookie;
};

// Frees the frames the packet still owns and forgets its buffer.
void ClearSerializedPacket(SerializedPacket* serialized_packet);
// A copy of the encrypted bytes owned by the caller (free with delete[]).
char* CopyBuffer(const SerializedPacket& packet);

}  // namespace net

#endif  // QUIC_CORE_QUIC_PACKETS_H_
