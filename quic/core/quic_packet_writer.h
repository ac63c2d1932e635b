#ifndef QUIC_CORE_QUIC_PACKET_WRITER_H_
#define QUIC_CORE_QUIC_PACKET_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/core/quic_types.h"
#include "quic/net/quic_ip_address.h"
#include "quic/net/quic_socket_address.h"

namespace net {

// The write error a datagram larger than the path allows reports.
constexpr int ERR_MSG_TOO_BIG = -142;

// Per-write options; a payload cookie makes the writer append the datagram trailer.
class PerPacketOptions {
 public:
  virtual ~PerPacketOptions() = default;
  virtual bool has_payload_cookie() const = 0;
  virtual uint64_t get_payload_cookie() const = 0;
};

class QuicPerPacketOptions : public PerPacketOptions {
 public:
  explicit QuicPerPacketOptions(QuicConnectionId connection_id)
      : connection_id_(connection_id), payload_cookie_(0), has_payload_cookie_(false) {}
  // The options are never copied: always nothing.
  virtual QuicPerPacketOptions* Clone() const { return nullptr; }
  // One byte that checks the connection id: a rotate-and-xor hash over the decimal text of the
  // id with its bytes reversed, reduced modulo 251. Nothing in this library calls it.
  virtual uint8_t GetCheckCode() const {
    const std::string text = std::to_string(__builtin_bswap64(connection_id_));
    uint32_t hash = 0;
    for (char c : text) hash = ((hash << 5) | (hash >> 27)) ^ static_cast<uint8_t>(c);
    return static_cast<uint8_t>(hash % 251);
  }
  bool has_payload_cookie() const override { return has_payload_cookie_; }
  uint64_t get_payload_cookie() const override { return payload_cookie_; }
  void set_payload_cookie(bool has_cookie, uint64_t cookie) {
    has_payload_cookie_ = has_cookie;
    payload_cookie_ = cookie;
  }
  QuicConnectionId connection_id() const { return connection_id_; }

 private:
  QuicConnectionId connection_id_;
  uint64_t payload_cookie_;
  bool has_payload_cookie_;
};

class QuicPacketWriter {
 public:
  virtual ~QuicPacketWriter() = default;
  virtual WriteResult WritePacket(const char* buffer, size_t buf_len,
                                  const QuicIpAddress& self_address,
                                  const QuicSocketAddress& peer_address,
                                  PerPacketOptions* options) = 0;
  virtual bool IsWriteBlockedDataBuffered() const = 0;
  virtual bool IsWriteBlocked() const = 0;
  virtual void SetWritable() = 0;
  virtual size_t GetMaxPacketSize(const QuicSocketAddress& peer_address) const = 0;
  // Sends datagrams a batching writer still holds; a writer that sends at once has none.
  virtual WriteResult Flush() { return WriteResult(WRITE_STATUS_OK, 0); }
  // Where the next datagram for `peer_address` would lie in a gathering writer, so that it can be
  // serialised there and WritePacket on that place copies nothing. At least kMaxPacketSize bytes;
  // valid until the next write or flush. None when the writer copies or cannot take a datagram.
  virtual char* GetNextWriteLocation(const QuicIpAddress& /*self_address*/,
                                     const QuicSocketAddress& /*peer_address*/) {
    return nullptr;
  }
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_PACKET_WRITER_H_
