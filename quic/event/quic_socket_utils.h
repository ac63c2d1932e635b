// The client's UDP socket: creation and single-datagram reads and writes with
// their control messages.
#ifndef QUIC_EVENT_QUIC_SOCKET_UTILS_H_
#define QUIC_EVENT_QUIC_SOCKET_UTILS_H_

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "quic/core/quic_packet_writer.h"
#include "quic/core/quic_time.h"
#include "quic/net/quic_ip_address.h"
#include "quic/net/quic_socket_address.h"

namespace net {

constexpr size_t kPayloadCookieTrailerSize = 9;

// Writes the 9-byte trailer: the cookie little-endian, then its check byte.
void SerializePayloadCookieTrailer(uint64_t cookie, uint8_t out[kPayloadCookieTrailerSize]);
// Reads a trailer back; false when the check byte does not match.
bool ParsePayloadCookieTrailer(const uint8_t in[kPayloadCookieTrailerSize], uint64_t* cookie);

class QuicSocketUtils {
 public:
  static constexpr size_t kSocketBufferSize = 1048576;
  static constexpr size_t kSpaceForCmsg = 152;

  // A non-blocking UDP socket of the address's family, or -1.
  static int CreateUDPSocket(const QuicSocketAddress& address, bool* overflow_supported);
  // Asks the kernel for each datagram's destination address.
  static int SetGetAddressInfo(int fd, int address_family);
  static bool SetSendBufferSize(int fd, size_t size);
  static bool SetReceiveBufferSize(int fd, size_t size);
  static int SetGetSoftwareReceiveTimestamp(int fd);
  // Asks the kernel to hand over runs of equal-sized datagrams from one sender in one read
  // (UDP_GRO); false when it refuses, and reads then carry one datagram each.
  static bool SetReceiveCoalescing(int fd);
  // The segment size of a coalesced read, or 0 when the read holds one datagram.
  static size_t GetSegmentSizeFromMsghdr(struct msghdr* hdr);
  // Bytes read, or -1 (nothing to read, an error, or truncated control data).
  static int ReadPacket(int fd, char* buffer, size_t buf_len, uint64_t* dropped_packets,
                        QuicIpAddress* self_address, QuicWallTime* walltimestamp,
                        QuicSocketAddress* peer_address);
  static WriteResult WritePacket(int fd, const char* buffer, size_t buf_len,
                                 const QuicIpAddress& self_address,
                                 const QuicSocketAddress& peer_address, PerPacketOptions* options);
  static void GetAddressAndTimestampFromMsghdr(struct msghdr* hdr, QuicIpAddress* address,
                                               QuicWallTime* walltimestamp);
  static bool GetOverflowFromMsghdr(struct msghdr* hdr, uint64_t* dropped_packets);
  static bool GetTtlFromMsghdr(struct msghdr* hdr, int* ttl);
  static size_t SetIpInfoInCmsg(const QuicIpAddress& self_address, struct cmsghdr* cmsg);
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_SOCKET_UTILS_H_
