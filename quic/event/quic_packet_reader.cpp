#include "quic/event/quic_packet_reader.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "quic/base/logging.h"
#include "quic/event/local_socket.h"
#include "quic/event/quic_socket_utils.h"

namespace net {

bool QuicPacketReader::ReadAndDispatchPackets(int fd, int port, const QuicClock& clock,
                                              ProcessPacketInterface* processor,
                                              uint64_t* packets_dropped) {
  return ReadAndDispatchManyPackets(fd, port, clock, processor, packets_dropped);
}

bool QuicPacketReader::ReadAndDispatchManyPackets(int fd, int port, const QuicClock& clock,
                                                  ProcessPacketInterface* processor,
                                                  uint64_t* packets_dropped) {
  if (batch_ == nullptr) batch_.reset(new Batch);
  Batch& b = *batch_;
  for (size_t i = 0; i < kNumPacketsPerReadMmsgCall; ++i) {
    b.iov[i] = {b.buffers[i], kMaxReadSize};
    msghdr& hdr = b.messages[i].msg_hdr;
    hdr.msg_name = &b.addresses[i];
    hdr.msg_namelen = sizeof(sockaddr_storage);
    hdr.msg_iov = &b.iov[i];
    hdr.msg_iovlen = 1;
    hdr.msg_control = b.control[i];
    hdr.msg_controllen = QuicSocketUtils::kSpaceForCmsg;
    hdr.msg_flags = 0;
    b.messages[i].msg_len = 0;
  }
  int count;
  do {
    count = recvmmsg(fd, b.messages, kNumPacketsPerReadMmsgCall, MSG_DONTWAIT, nullptr);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      QUIC_LOG(ERROR) << "Error reading " << std::strerror(errno);
    }
    return false;
  }
  const QuicTime now = clock.Now();
  for (int i = 0; i < count; ++i) {
    msghdr& hdr = b.messages[i].msg_hdr;
    // A datagram whose control data did not fit lost its destination address; skip it.
    if ((hdr.msg_flags & MSG_CTRUNC) != 0) continue;
    if (packets_dropped != nullptr) QuicSocketUtils::GetOverflowFromMsghdr(&hdr, packets_dropped);
    QuicIpAddress server_ip;
    QuicWallTime walltimestamp = QuicWallTime::Zero();
    QuicSocketUtils::GetAddressAndTimestampFromMsghdr(&hdr, &server_ip, &walltimestamp);
    if (!server_ip.IsInitialized()) {
      QUIC_LOG(FATAL) << "Unable to get server address.";
      continue;
    }
    const QuicSocketAddress peer_address(b.addresses[i]);
    const QuicSocketAddress self_address(server_ip, static_cast<uint16_t>(port));
    const size_t length = b.messages[i].msg_len;
    // A coalesced read holds datagrams of the segment size, the last one possibly shorter.
    size_t segment = QuicSocketUtils::GetSegmentSizeFromMsghdr(&hdr);
    if (segment == 0 || segment > length) segment = length;
    size_t offset = 0;
    do {
      const size_t datagram = std::min({segment, length - offset, kMaxPacketSize});
      QuicReceivedPacket packet(b.buffers[i] + offset, datagram, now, false);
      processor->ProcessPacket(self_address, peer_address, packet);
      offset += segment;
    } while (offset < length);
  }
  // A full batch may have more behind it.
  return count == static_cast<int>(kNumPacketsPerReadMmsgCall);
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
