// The connection's packet writer over the client's UDP socket.
#ifndef QUIC_EVENT_QUIC_DEFAULT_PACKET_WRITER_H_
#define QUIC_EVENT_QUIC_DEFAULT_PACKET_WRITER_H_

#include "quic/core/quic_packet_writer.h"

namespace net {

class QuicDefaultPacketWriter : public QuicPacketWriter {
 public:
  explicit QuicDefaultPacketWriter(int fd) : fd_(fd), write_blocked_(false) {}
  QuicDefaultPacketWriter(const QuicDefaultPacketWriter&) = delete;
  QuicDefaultPacketWriter& operator=(const QuicDefaultPacketWriter&) = delete;

  WriteResult WritePacket(const char* buffer, size_t buf_len, const QuicIpAddress& self_address,
                          const QuicSocketAddress& peer_address,
                          PerPacketOptions* options) override;
  bool IsWriteBlockedDataBuffered() const override { return false; }
  bool IsWriteBlocked() const override { return write_blocked_; }
  void SetWritable() override { write_blocked_ = false; }
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return kMaxPacketSize; }
  void set_write_blocked(bool is_blocked) { write_blocked_ = is_blocked; }

 private:
  int fd_;  // not owned
  bool write_blocked_;
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_DEFAULT_PACKET_WRITER_H_
