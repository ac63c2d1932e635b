#include "quic/event/quic_packet_reader.h"

#include "quic/base/logging.h"
#include "quic/event/local_socket.h"
#include "quic/event/quic_socket_utils.h"

namespace net {

bool QuicPacketReader::ReadAndDispatchPackets(int fd, int port, const QuicClock& clock,
                                              ProcessPacketInterface* processor,
                                              uint64_t* packets_dropped) {
  return ReadAndDispatchSinglePacket(fd, port, clock, processor, packets_dropped);
}

bool QuicPacketReader::ReadAndDispatchManyPackets(int, int, const QuicClock&,
                                                  ProcessPacketInterface*, uint64_t*) {
  QUIC_LOG(FATAL) << "Unsupported";
  return false;
}

bool QuicPacketReader::ReadAndDispatchSinglePacket(int fd, int port, const QuicClock& clock,
                                                   ProcessPacketInterface* processor,
                                                   uint64_t* packets_dropped) {
  char buf[kMaxPacketSize];
  QuicSocketAddress peer_address;
  QuicIpAddress server_ip;
  QuicWallTime walltimestamp = QuicWallTime::Zero();
  int bytes_read = QuicSocketUtils::ReadPacket(fd, buf, sizeof(buf), packets_dropped, &server_ip,
                                               &walltimestamp, &peer_address);
  if (bytes_read < 0) return false;
  if (!server_ip.IsInitialized()) {
    QUIC_LOG(FATAL) << "Unable to get server address.";
    return false;
  }
  QuicReceivedPacket packet(buf, static_cast<size_t>(bytes_read), clock.Now(), false);
  QuicSocketAddress server_address(server_ip, static_cast<uint16_t>(port));
  processor->ProcessPacket(server_address, peer_address, packet);
  return true;
}

bool QuicPacketReader::ReadAndDispatchMsg(local_socket* socket, ProcessMsgInterface* processor) {
  char buf[kMaxPacketSize + 4];
  int n = socket->recv_from(buf, static_cast<int>(kMaxPacketSize));
  if (n < 0) return false;
  processor->ProcessMsg(buf);
  return true;
}

}  // namespace net
