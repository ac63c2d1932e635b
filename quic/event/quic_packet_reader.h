// Reads datagrams and hands each to the client, stamped with its receipt time.
#ifndef QUIC_EVENT_QUIC_PACKET_READER_H_
#define QUIC_EVENT_QUIC_PACKET_READER_H_

#include <cstdint>

#include "quic/core/quic_clock.h"
#include "quic/core/quic_packets.h"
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

  void Initialize() {}
  // True when a datagram was read; the caller repeats until false.
  virtual bool ReadAndDispatchPackets(int fd, int port, const QuicClock& clock,
                                      ProcessPacketInterface* processor, uint64_t* packets_dropped);
  virtual bool ReadAndDispatchMsg(local_socket* socket, ProcessMsgInterface* processor);
  static bool ReadAndDispatchSinglePacket(int fd, int port, const QuicClock& clock,
                                          ProcessPacketInterface* processor,
                                          uint64_t* packets_dropped);
  bool ReadAndDispatchManyPackets(int fd, int port, const QuicClock& clock,
                                  ProcessPacketInterface* processor, uint64_t* packets_dropped);
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_PACKET_READER_H_
