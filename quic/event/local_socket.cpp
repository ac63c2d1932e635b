#include "quic/event/local_socket.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quic/base/logging.h"

namespace net {

local_socket::local_socket() : fd_(-1), own_address_(), own_address_length_(0) {}
local_socket::local_socket(int) : local_socket() {}
local_socket::~local_socket() { close_fd(); }

int local_socket::TryOpen(int family) {
  int fd = socket(family, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) {
    QUIC_LOG(ERROR) << "socket() failed: " << std::strerror(errno);
    return -1;
  }
  std::memset(&own_address_, 0, sizeof(own_address_));
  if (family != AF_INET) {
    sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(&own_address_);
    a->sin6_family = AF_INET6;
    a->sin6_port = 0;
    inet_pton(AF_INET6, "::1", &a->sin6_addr);
    own_address_length_ = sizeof(sockaddr_in6);
  } else {
    sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&own_address_);
    a->sin_family = AF_INET;
    a->sin_port = 0;
    inet_pton(AF_INET, "127.0.0.1", &a->sin_addr);
    own_address_length_ = sizeof(sockaddr_in);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&own_address_), own_address_length_) != 0) {
    QUIC_LOG(ERROR) << "bind() failed: " << std::strerror(errno);
    close(fd);
    return -1;
  }
  socklen_t len = own_address_length_;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&own_address_), &len) != 0) {
    QUIC_LOG(ERROR) << "getsockname failed: " << std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

int local_socket::open_fd() {
  // Without IPv6 loopback the wake-up datagrams would never arrive.
  return open_fd({AF_INET6, AF_INET});
}

int local_socket::open_fd(std::initializer_list<int> families) {
  std::lock_guard<std::mutex> lock(lock_);
  if (fd_ >= 0) return fd_;
  for (int family : families) {
    fd_ = TryOpen(family);
    if (fd_ >= 0) break;
  }
  return fd_;
}

void local_socket::close_fd() {
  std::lock_guard<std::mutex> lock(lock_);
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

int local_socket::send_to(const char* data, int length) {
  std::lock_guard<std::mutex> lock(lock_);
  if (fd_ < 0) return -1;
  return static_cast<int>(sendto(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&own_address_),
                                 own_address_length_));
}

int local_socket::recv_from(char* buffer, int size) {
  // Only the loop that closes the socket reads it, so no lock is needed here.
  const int fd = fd_.load();
  if (fd < 0) return -1;
  sockaddr_storage sender;
  socklen_t len = sizeof(sender);
  return static_cast<int>(recvfrom(fd, buffer, static_cast<size_t>(size), 0,
                                   reinterpret_cast<sockaddr*>(&sender), &len));
}

}  // namespace net
