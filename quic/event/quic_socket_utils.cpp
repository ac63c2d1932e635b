#include "quic/event/quic_socket_utils.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quic/base/logging.h"
#include "quic/crypto/keyed_hashes.h"

#ifndef UDP_GRO
#define UDP_GRO 104
#endif

namespace net {

void SerializePayloadCookieTrailer(uint64_t cookie, uint8_t out[kPayloadCookieTrailerSize]) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(cookie >> (8 * i));
  out[8] = keyed_hashes::TrailerCheckByte(cookie);
}

bool ParsePayloadCookieTrailer(const uint8_t in[kPayloadCookieTrailerSize], uint64_t* cookie) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[i];
  if (keyed_hashes::TrailerCheckByte(value) != in[8]) return false;
  *cookie = value;
  return true;
}

int QuicSocketUtils::CreateUDPSocket(const QuicSocketAddress& address, bool* overflow_supported) {
  const int address_family = address.host().IsIPv4()   ? AF_INET
                             : address.host().IsIPv6() ? AF_INET6
                                                       : AF_UNSPEC;
  int fd = socket(address_family, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) {
    QUIC_LOG(ERROR) << "socket() failed: " << std::strerror(errno);
    return -1;
  }
  auto fail = [fd](const char* what, bool with_error) {
    if (with_error) {
      QUIC_LOG(ERROR) << what << std::strerror(errno);
    } else {
      QUIC_LOG(ERROR) << what;
    }
    close(fd);
    return -1;
  };
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return fail("failed to get socket status", false);
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
    return fail("failed to set socket unblocking", false);
  // This client never counts dropped datagrams.
  *overflow_supported = false;
  // Writes never raise SIGPIPE: every send passes MSG_NOSIGNAL.
  // Both setters log their own failure.
  if (!SetReceiveBufferSize(fd, kSocketBufferSize) || !SetSendBufferSize(fd, kSocketBufferSize)) {
    close(fd);
    return -1;
  }
  if (SetGetAddressInfo(fd, address_family) < 0) return fail("IP detection not supported", true);
  return fd;
}

int QuicSocketUtils::SetGetAddressInfo(int fd, int address_family) {
  int get_local_ip = 1;
  if (address_family == AF_INET6) {
    return setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &get_local_ip, sizeof(get_local_ip));
  }
  if (address_family == AF_INET) {
    return setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &get_local_ip, sizeof(get_local_ip));
  }
  return 0;
}

bool QuicSocketUtils::SetSendBufferSize(int fd, size_t size) {
  int value = static_cast<int>(size);
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof(value)) != 0) {
    QUIC_LOG(ERROR) << "Failed to set socket send size";
    return false;
  }
  return true;
}

bool QuicSocketUtils::SetReceiveBufferSize(int fd, size_t size) {
  int value = static_cast<int>(size);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, sizeof(value)) != 0) {
    QUIC_LOG(ERROR) << "Failed to set socket recv size:" << std::strerror(errno);
    return false;
  }
  return true;
}

int QuicSocketUtils::SetGetSoftwareReceiveTimestamp(int) { return 0; }

bool QuicSocketUtils::SetReceiveCoalescing(int fd) {
  int on = 1;
  if (setsockopt(fd, SOL_UDP, UDP_GRO, &on, sizeof(on)) != 0) {
    QUIC_LOG(INFO) << "UDP receive coalescing refused: " << std::strerror(errno);
    return false;
  }
  return true;
}

size_t QuicSocketUtils::GetSegmentSizeFromMsghdr(struct msghdr* hdr) {
  if (hdr->msg_controllen == 0) return 0;
  for (cmsghdr* cmsg = CMSG_FIRSTHDR(hdr); cmsg != nullptr; cmsg = CMSG_NXTHDR(hdr, cmsg)) {
    if (cmsg->cmsg_level == SOL_UDP && cmsg->cmsg_type == UDP_GRO &&
        cmsg->cmsg_len >= CMSG_LEN(sizeof(int))) {
      int size;
      std::memcpy(&size, CMSG_DATA(cmsg), sizeof(size));
      return size > 0 ? static_cast<size_t>(size) : 0;
    }
  }
  return 0;
}

void QuicSocketUtils::GetAddressAndTimestampFromMsghdr(struct msghdr* hdr, QuicIpAddress* address,
                                                       QuicWallTime* walltimestamp) {
  if (hdr->msg_controllen == 0) return;
  for (cmsghdr* cmsg = CMSG_FIRSTHDR(hdr); cmsg != nullptr; cmsg = CMSG_NXTHDR(hdr, cmsg)) {
    const size_t data_len = cmsg->cmsg_len - CMSG_LEN(0);
    if (cmsg->cmsg_level == IPPROTO_IPV6 && cmsg->cmsg_type == IPV6_PKTINFO &&
        data_len >= sizeof(in6_pktinfo)) {
      in6_pktinfo info;
      std::memcpy(&info, CMSG_DATA(cmsg), sizeof(info));
      if (address) address->FromPackedString(reinterpret_cast<const char*>(&info.ipi6_addr), 16);
    } else if (cmsg->cmsg_level == IPPROTO_IP && cmsg->cmsg_type == IP_PKTINFO &&
               data_len >= sizeof(in_pktinfo)) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(cmsg), sizeof(info));
      if (address) address->FromPackedString(reinterpret_cast<const char*>(&info.ipi_addr), 4);
    } else if (cmsg->cmsg_level == SOL_SOCKET && cmsg->cmsg_type == SO_TIMESTAMPNS &&
               data_len >= sizeof(timespec)) {
      timespec ts;
      std::memcpy(&ts, CMSG_DATA(cmsg), sizeof(ts));
      if (walltimestamp) {
        *walltimestamp = QuicWallTime::FromUNIXMicroseconds(
            static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000);
      }
    }
  }
}

bool QuicSocketUtils::GetOverflowFromMsghdr(struct msghdr* hdr, uint64_t* dropped_packets) {
  if (hdr->msg_controllen == 0) return false;
  for (cmsghdr* cmsg = CMSG_FIRSTHDR(hdr); cmsg != nullptr; cmsg = CMSG_NXTHDR(hdr, cmsg)) {
    if (cmsg->cmsg_type == SO_RXQ_OVFL && cmsg->cmsg_len >= CMSG_LEN(sizeof(uint32_t))) {
      uint32_t count;
      std::memcpy(&count, CMSG_DATA(cmsg), sizeof(count));
      *dropped_packets = count;
      return true;
    }
  }
  return false;
}

bool QuicSocketUtils::GetTtlFromMsghdr(struct msghdr* hdr, int* ttl) {
  if (hdr->msg_controllen == 0) return false;
  for (cmsghdr* cmsg = CMSG_FIRSTHDR(hdr); cmsg != nullptr; cmsg = CMSG_NXTHDR(hdr, cmsg)) {
    if ((cmsg->cmsg_level == IPPROTO_IPV6 && cmsg->cmsg_type == IPV6_HOPLIMIT) ||
        (cmsg->cmsg_level == IPPROTO_IP && cmsg->cmsg_type == IP_TTL)) {
      if (cmsg->cmsg_len < CMSG_LEN(sizeof(int))) return false;
      std::memcpy(ttl, CMSG_DATA(cmsg), sizeof(int));
      return true;
    }
  }
  return false;
}

size_t QuicSocketUtils::SetIpInfoInCmsg(const QuicIpAddress& self_address, cmsghdr* cmsg) {
  std::string address_string;
  if (self_address.IsIPv4()) {
    cmsg->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    cmsg->cmsg_level = IPPROTO_IP;
    cmsg->cmsg_type = IP_PKTINFO;
    in_pktinfo* pktinfo = reinterpret_cast<in_pktinfo*>(CMSG_DATA(cmsg));
    std::memset(pktinfo, 0, sizeof(in_pktinfo));
    pktinfo->ipi_ifindex = 0;
    address_string = self_address.ToPackedString();
    std::memcpy(&pktinfo->ipi_spec_dst, address_string.c_str(), address_string.length());
    return sizeof(in_pktinfo);
  }
  if (self_address.IsIPv6()) {
    cmsg->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
    cmsg->cmsg_level = IPPROTO_IPV6;
    cmsg->cmsg_type = IPV6_PKTINFO;
    in6_pktinfo* pktinfo = reinterpret_cast<in6_pktinfo*>(CMSG_DATA(cmsg));
    std::memset(pktinfo, 0, sizeof(in6_pktinfo));
    address_string = self_address.ToPackedString();
    std::memcpy(&pktinfo->ipi6_addr, address_string.c_str(), address_string.length());
    return sizeof(in6_pktinfo);
  }
  QUIC_NOTREACHED() << "Unrecognized IPAddress";
  return 0;
}

int QuicSocketUtils::ReadPacket(int fd, char* buffer, size_t buf_len, uint64_t* dropped_packets,
                                QuicIpAddress* self_address, QuicWallTime* walltimestamp,
                                QuicSocketAddress* peer_address) {
  QUIC_DCHECK(peer_address != nullptr);
  if (peer_address == nullptr) return -1;
  char cbuf[kSpaceForCmsg];
  std::memset(cbuf, 0, sizeof(cbuf));
  iovec iov = {buffer, buf_len};
  sockaddr_storage raw_address;
  msghdr hdr;
  hdr.msg_name = &raw_address;
  hdr.msg_namelen = sizeof(sockaddr_storage);
  hdr.msg_iov = &iov;
  hdr.msg_iovlen = 1;
  hdr.msg_flags = 0;
  hdr.msg_control = cbuf;
  hdr.msg_controllen = sizeof(cbuf);
  int bytes_read = static_cast<int>(recvmsg(fd, &hdr, 0));
  if (bytes_read < 0 && errno != 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      QUIC_LOG(ERROR) << "Error reading " << std::strerror(errno);
    }
    return -1;
  }
  if (hdr.msg_controllen >= kSpaceForCmsg || (hdr.msg_flags & MSG_CTRUNC) != 0) {
    QUIC_LOG(FATAL) << "Incorrectly set control length: " << hdr.msg_controllen << ", expected "
                    << kSpaceForCmsg;
    return -1;
  }
  if (dropped_packets != nullptr) GetOverflowFromMsghdr(&hdr, dropped_packets);
  QuicIpAddress stack_address;
  if (self_address == nullptr) self_address = &stack_address;
  QuicWallTime stack_walltimestamp = QuicWallTime::FromUNIXMicroseconds(0);
  if (walltimestamp == nullptr) walltimestamp = &stack_walltimestamp;
  GetAddressAndTimestampFromMsghdr(&hdr, self_address, walltimestamp);
  *peer_address = QuicSocketAddress(raw_address);
  return bytes_read;
}

WriteResult QuicSocketUtils::WritePacket(int fd, const char* buffer, size_t buf_len,
                                         const QuicIpAddress&,
                                         const QuicSocketAddress& peer_address,
                                         PerPacketOptions* options) {
  sockaddr_storage raw_address = peer_address.generic_address();
  iovec iov[2];
  iov[0] = {const_cast<char*>(buffer), buf_len};
  uint8_t trailer[kPayloadCookieTrailerSize];
  msghdr hdr;
  std::memset(&hdr, 0, sizeof(hdr));
  hdr.msg_name = &raw_address;
  hdr.msg_namelen = peer_address.host().IsIPv4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  hdr.msg_iov = iov;
  if (options != nullptr && options->has_payload_cookie()) {
    SerializePayloadCookieTrailer(options->get_payload_cookie(), trailer);
    iov[1] = {trailer, sizeof(trailer)};
    hdr.msg_iovlen = 2;
    QUIC_VLOG(1) << " send vec 2";
  } else {
    hdr.msg_iovlen = 1;
    QUIC_VLOG(1) << " send vec 1";
  }
  int rc;
  do {
    rc = static_cast<int>(sendmsg(fd, &hdr, MSG_NOSIGNAL));
  } while (rc < 0 && errno == EINTR);
  if (rc >= 0) return WriteResult(WRITE_STATUS_OK, rc);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return WriteResult(WRITE_STATUS_BLOCKED, errno);
  if (errno == EMSGSIZE) return WriteResult(WRITE_STATUS_ERROR, ERR_MSG_TOO_BIG);
  return WriteResult(WRITE_STATUS_ERROR, errno);
}

}  // namespace net
