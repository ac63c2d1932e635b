#include "platform/rtcbase/socket_server.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace rtc {

namespace {

constexpr size_t kMaxDatagram = 64 * 1024;
constexpr int kReadsPerWakeUp = 16;

socklen_t ToSockaddr(const SocketAddress& address, sockaddr_storage* out) {
  std::memset(out, 0, sizeof *out);
  if (address.family() == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(out);
    in->sin_family = AF_INET;
    in->sin_port = htons(address.port());
    in->sin_addr = address.ipaddr().ipv4_address();
    return sizeof(sockaddr_in);
  }
  if (address.family() == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(address.port());
    in6->sin6_addr = address.ipaddr().ipv6_address();
    return sizeof(sockaddr_in6);
  }
  return 0;
}

SocketAddress FromSockaddr(const sockaddr_storage& in) {
  if (in.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(in);
    return SocketAddress(IPAddress(a.sin_addr), ntohs(a.sin_port));
  }
  if (in.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(in);
    return SocketAddress(IPAddress(a.sin6_addr), ntohs(a.sin6_port));
  }
  return SocketAddress();
}

// Errors of a datagram socket that concern one datagram, not the socket.
bool Transient(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNREFUSED ||
         error == EHOSTUNREACH || error == ENETUNREACH || error == EMSGSIZE;
}

}  // namespace

std::unique_ptr<SocketServer> SocketServer::Create() {
  const int epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return nullptr;
  const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    close(epoll_fd);
    return nullptr;
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = 0;  // the wake-up descriptor
  if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &event) != 0) {
    close(wake_fd);
    close(epoll_fd);
    return nullptr;
  }
  return std::unique_ptr<SocketServer>(new SocketServer(epoll_fd, wake_fd));
}

SocketServer::SocketServer(int epoll_fd, int wake_fd) : epoll_fd_(epoll_fd), wake_fd_(wake_fd) {}

SocketServer::~SocketServer() {
  close(wake_fd_);
  close(epoll_fd_);
}

AsyncUDPSocket* SocketServer::CreateAsyncUdpSocket(int family) {
  if (family != AF_INET && family != AF_INET6) return nullptr;
  const int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto* socket = new AsyncUDPSocket(this, fd, family);
  if (!Add(fd, socket)) {
    delete socket;
    return nullptr;
  }
  return socket;
}

bool SocketServer::Add(int fd, Dispatcher* dispatcher) {
  const uint64_t id = next_id_++;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = id;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  dispatchers_[id] = dispatcher;
  ids_[fd] = id;
  return true;
}

void SocketServer::Remove(int fd) {
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  const auto found = ids_.find(fd);
  if (found == ids_.end()) return;
  dispatchers_.erase(found->second);
  ids_.erase(found);
}

void SocketServer::WantWritable(int fd, Dispatcher*, bool want) {
  const auto found = ids_.find(fd);
  if (found == ids_.end()) return;
  epoll_event event{};
  event.events = EPOLLIN | (want ? EPOLLOUT : 0);
  event.data.u64 = found->second;
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &event);
}

void SocketServer::WakeUp() {
  const uint64_t one = 1;
  // A full counter already wakes the waiter.
  [[maybe_unused]] ssize_t ignored = write(wake_fd_, &one, sizeof one);
}

void SocketServer::Wait(int timeout_ms, const std::function<void(bool)>& busy) {
  epoll_event events[32];
  const int n = epoll_wait(epoll_fd_, events, 32, timeout_ms);
  if (n <= 0) return;
  busy(true);
  const auto registered = [&](uint64_t id) -> Dispatcher* {
    const auto found = dispatchers_.find(id);
    return found == dispatchers_.end() ? nullptr : found->second;
  };
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == 0) {
      uint64_t count;
      [[maybe_unused]] ssize_t ignored = read(wake_fd_, &count, sizeof count);
      continue;
    }
    // Handlers can delete sockets: each event goes only to a socket still registered.
    if (events[i].events & (EPOLLIN | EPOLLERR)) {
      if (Dispatcher* d = registered(events[i].data.u64)) d->OnReadable();
    }
  }
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == 0 || !(events[i].events & EPOLLOUT)) continue;
    if (Dispatcher* d = registered(events[i].data.u64)) d->OnWritable();
  }
  busy(false);
}

AsyncUDPSocket::AsyncUDPSocket(SocketServer* server, int fd, int family)
    : server_(server), fd_(fd), family_(family) {}

AsyncUDPSocket::~AsyncUDPSocket() {
  *alive_ = false;
  Close();
}

bool AsyncUDPSocket::Bind(const SocketAddress& address) {
  sockaddr_storage storage;
  const socklen_t length = ToSockaddr(address, &storage);
  if (length == 0 || address.family() != family_) {
    error_ = EAFNOSUPPORT;
    return false;
  }
  NetworkBinderInterface* binder = server_->network_binder();
  if (binder && !IPIsAny(address.ipaddr())) {
    // A socket that cannot be bound to its network still works on the address alone.
    const NetworkBindingResult result = binder->BindSocketToNetwork(fd_, address.ipaddr());
    if (result != NetworkBindingResult::SUCCESS &&
        result != NetworkBindingResult::NOT_IMPLEMENTED) {
      RTC_LOG(LS_INFO) << "Binding socket to network address " << address.ipaddr().ToString()
                       << " result " << NetworkBindingResultName(result);
    }
  }
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    error_ = errno;
    return false;
  }
  state_ = STATE_BOUND;
  return true;
}

SocketAddress AsyncUDPSocket::GetLocalAddress() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
    return SocketAddress();
  }
  return FromSockaddr(storage);
}

int AsyncUDPSocket::SendTo(const void* data, size_t size, const SocketAddress& to,
                           const PacketOptions& options) {
  sockaddr_storage storage;
  const socklen_t length = ToSockaddr(to, &storage);
  if (fd_ < 0 || length == 0) {
    error_ = fd_ < 0 ? EBADF : EAFNOSUPPORT;
    return -1;
  }
  const ssize_t sent = sendto(fd_, data, size, MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&storage), length);
  if (sent < 0) {
    error_ = errno;
    if ((error_ == EAGAIN || error_ == EWOULDBLOCK) && !want_writable_) {
      want_writable_ = true;
      server_->WantWritable(fd_, this, true);
    }
    return -1;
  }
  SignalSentPacket(this, SentPacket(options.packet_id, TimeMillis()));
  return static_cast<int>(sent);
}

int AsyncUDPSocket::Close() {
  if (fd_ < 0) return 0;
  server_->Remove(fd_);
  const int result = close(fd_);
  fd_ = -1;
  state_ = STATE_CLOSED;
  return result;
}

int AsyncUDPSocket::GetOption(Socket::Option option, int* value) {
  int level, name;
  switch (option) {
    case Socket::OPT_RCVBUF: level = SOL_SOCKET; name = SO_RCVBUF; break;
    case Socket::OPT_SNDBUF: level = SOL_SOCKET; name = SO_SNDBUF; break;
    case Socket::OPT_DSCP:
      level = family_ == AF_INET6 ? IPPROTO_IPV6 : IPPROTO_IP;
      name = family_ == AF_INET6 ? IPV6_TCLASS : IP_TOS;
      break;
    case Socket::OPT_DONTFRAGMENT: level = IPPROTO_IP; name = IP_MTU_DISCOVER; break;
    default:
      error_ = ENOPROTOOPT;
      return -1;
  }
  socklen_t length = sizeof *value;
  if (getsockopt(fd_, level, name, value, &length) != 0) {
    error_ = errno;
    return -1;
  }
  if (option == Socket::OPT_DSCP) *value >>= 2;
  if (option == Socket::OPT_DONTFRAGMENT) *value = *value != IP_PMTUDISC_DONT;
  // The system reports twice the size asked for, its bookkeeping included.
  if (option == Socket::OPT_RCVBUF || option == Socket::OPT_SNDBUF) *value /= 2;
  return 0;
}

int AsyncUDPSocket::SetOption(Socket::Option option, int value) {
  int result;
  switch (option) {
    case Socket::OPT_RCVBUF:
      result = setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &value, sizeof value);
      break;
    case Socket::OPT_SNDBUF:
      result = setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &value, sizeof value);
      break;
    case Socket::OPT_DSCP: {
      const int tos = value << 2;
      result = family_ == AF_INET6 ? setsockopt(fd_, IPPROTO_IPV6, IPV6_TCLASS, &tos, sizeof tos)
                                   : setsockopt(fd_, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
      break;
    }
    case Socket::OPT_DONTFRAGMENT: {
      const int mode = value ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
      result = setsockopt(fd_, IPPROTO_IP, IP_MTU_DISCOVER, &mode, sizeof mode);
      break;
    }
    case Socket::OPT_BOUND_IF: {
      // Linux binds to a device by name.
      char name[IF_NAMESIZE] = {};
      if (!if_indextoname(static_cast<unsigned>(value), name)) {
        error_ = errno;
        return -1;
      }
      result = setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, name,
                          static_cast<socklen_t>(strlen(name)));
      break;
    }
    default:
      error_ = ENOPROTOOPT;
      return -1;
  }
  if (result != 0) error_ = errno;
  return result;
}

void AsyncUDPSocket::OnReadable() {
  static thread_local char buffer[kMaxDatagram];
  const std::shared_ptr<bool> alive = alive_;
  // A few datagrams per wake-up; what is left wakes the server again.
  for (int i = 0; i < kReadsPerWakeUp && *alive && fd_ >= 0; ++i) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
      const int error = errno;
      if (Transient(error)) return;
      error_ = error;
      SignalClose(this, error);
      return;
    }
    SignalReadPacket(this, buffer, static_cast<size_t>(n), FromSockaddr(from), TimeMicros());
  }
}

void AsyncUDPSocket::OnWritable() {
  if (!want_writable_ || fd_ < 0) return;
  want_writable_ = false;
  server_->WantWritable(fd_, this, false);
  SignalReadyToSend(this);
}

}  // namespace rtc
