// A packet writer that gathers the datagrams of one write round and hands them to the kernel
// together: as one UDP segmentation-offload send where the kernel has it and the sizes allow
// (all as the first, the last no longer), else in one sendmmsg.
// The connection flushes it when its outermost bundle ends; a loop that also sends from alarms
// flushes it after each round.
#ifndef QUIC_EVENT_QUIC_BATCH_PACKET_WRITER_H_
#define QUIC_EVENT_QUIC_BATCH_PACKET_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quic/core/quic_packet_writer.h"

namespace net {

class QuicBatchPacketWriter : public QuicPacketWriter {
 public:
  // Most datagrams one flush carries; the kernel takes at most 64 segments per send.
  static constexpr size_t kMaxBatch = 32;

  explicit QuicBatchPacketWriter(int fd);
  QuicBatchPacketWriter(const QuicBatchPacketWriter&) = delete;
  QuicBatchPacketWriter& operator=(const QuicBatchPacketWriter&) = delete;

  WriteResult WritePacket(const char* buffer, size_t buf_len, const QuicIpAddress& self_address,
                          const QuicSocketAddress& peer_address,
                          PerPacketOptions* options) override;
  bool IsWriteBlockedDataBuffered() const override { return false; }
  bool IsWriteBlocked() const override { return write_blocked_; }
  void SetWritable() override { write_blocked_ = false; }
  size_t GetMaxPacketSize(const QuicSocketAddress&) const override { return kMaxPacketSize; }
  // Sends what is gathered. Blocked keeps the rest for the next flush; an error drops the batch
  // (lost datagrams, recovered by retransmission) and is reported once.
  WriteResult Flush() override;
  char* GetNextWriteLocation(const QuicIpAddress& self_address,
                             const QuicSocketAddress& peer_address) override;

  // While deferred, Flush waits for the caller's own flush after a round of reads; a full batch
  // is still sent at once.
  void set_flush_deferred(bool deferred) { flush_deferred_ = deferred; }
  size_t buffered_packets() const { return lengths_.size(); }
  // Whether flushes still use segmentation offload (off after the kernel refused it).
  bool gso_enabled() const { return gso_enabled_; }
  void set_gso_enabled(bool enabled) { gso_enabled_ = enabled; }

 private:
  // Whether a datagram for `peer` may join the gathered ones.
  bool Fits(const QuicSocketAddress& peer) const;
  // Whether the gathered datagrams can go as one offloaded send.
  bool Uniform() const;
  WriteResult FlushNow();
  WriteResult FlushWithGso();
  WriteResult FlushWithMmsg();
  void DropSent(size_t count);

  int fd_;  // not owned
  bool write_blocked_ = false;
  bool flush_deferred_ = false;
  bool gso_enabled_;
  std::vector<char> buffer_;
  std::vector<size_t> lengths_;
  size_t used_ = 0;
  QuicSocketAddress peer_;
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_BATCH_PACKET_WRITER_H_
