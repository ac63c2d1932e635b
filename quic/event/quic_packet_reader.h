// Reads datagrams and hands each to the client, stamped with its receipt time.
#ifndef QUIC_EVENT_QUIC_PACKET_READER_H_
#define QUIC_EVENT_QUIC_PACKET_READER_H_

#include <sys/socket.h>

#include <cstdint>
#include <memory>

#include "quic/core/quic_clock.h"
#include "quic/core/quic_packets.h"
#include "quic/event/quic_socket_utils.h"
#include "quic/net/quic_ip_address.h"
#include "quic/net/quic_socket_address.h"

namespace net {

class local_socket;

class ProcessPacketInterface {
 public:
  virtual ~ProcessPacketInterface() = default;
  virtual void ProcessPacket(const QuicSocketAddress& self_address,
                             const QuicSocketAddress& peer_address,
                             const QuicReceivedPacket& packet) = 0;
};

class ProcessMsgInterface {
 public:
  virtual ~ProcessMsgInterface() = default;
  virtual void ProcessMsg(const char* data) = 0;
};

class QuicPacketReader {
 public:
  QuicPacketReader() = default;
  virtual ~QuicPacketReader() = default;
  QuicPacketReader(const QuicPacketReader&) = delete;
  QuicPacketReader& operator=(const QuicPacketReader&) = delete;

  // Reads one read call takes from the socket.
  static constexpr unsigned kNumPacketsPerReadMmsgCall = 16;
  // Room for one read: a run of coalesced datagrams (SetReceiveCoalescing) fills at most the
  // largest UDP payload.
  static constexpr size_t kMaxReadSize = 65536;

  void Initialize() {}
  // True when more datagrams may be waiting; the caller repeats until false.
  virtual bool ReadAndDispatchPackets(int fd, int port, const QuicClock& clock,
                                      ProcessPacketInterface* processor, uint64_t* packets_dropped);
  virtual bool ReadAndDispatchMsg(local_socket* socket, ProcessMsgInterface* processor);
  static bool ReadAndDispatchSinglePacket(int fd, int port, const QuicClock& clock,
                                          ProcessPacketInterface* processor,
                                          uint64_t* packets_dropped);
  // Up to kNumPacketsPerReadMmsgCall reads in one recvmmsg, each one datagram or a coalesced
  // run of them, handed on one datagram at a time and each cut to kMaxPacketSize; true when
  // the batch was full.
  bool ReadAndDispatchManyPackets(int fd, int port, const QuicClock& clock,
                                  ProcessPacketInterface* processor, uint64_t* packets_dropped);

 private:
  struct Batch {
    char buffers[kNumPacketsPerReadMmsgCall][kMaxReadSize];
    alignas(cmsghdr) char control[kNumPacketsPerReadMmsgCall][QuicSocketUtils::kSpaceForCmsg];
    iovec iov[kNumPacketsPerReadMmsgCall];
    sockaddr_storage addresses[kNumPacketsPerReadMmsgCall];
    mmsghdr messages[kNumPacketsPerReadMmsgCall];
  };
  // Allocated on the first read and left uncleared: the buffers are too large for a stack frame
  // of the loop, and only the pages that reads reach are ever touched.
  std::unique_ptr<Batch> batch_;
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_PACKET_READER_H_
