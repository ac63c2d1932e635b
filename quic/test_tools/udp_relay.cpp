#include "quic/test_tools/udp_relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {
namespace test {

UdpRelay::UdpRelay(const QuicSocketAddress& server, Fates fates)
    : server_(server), fates_(fates), random_(fates.seed) {}

UdpRelay::~UdpRelay() {
  Stop();
  if (fd_ >= 0) close(fd_);
}

bool UdpRelay::Start() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) return false;
  sockaddr_storage addr = QuicSocketAddress(QuicIpAddress::Loopback4(), 0).generic_address();
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(sockaddr_in)) != 0) return false;
  if (address_.FromSocket(fd_) != 0) return false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void UdpRelay::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

UdpRelay::Stats UdpRelay::stats() {
  std::lock_guard<std::mutex> lock(stats_lock_);
  return stats_;
}

void UdpRelay::Run() {
  char buffer[2048];
  while (!stop_.load()) {
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) {
      // A quiet path lets what was held back go, late.
      std::lock_guard<std::mutex> lock(stats_lock_);
      for (int i = 0; i < 2; ++i) {
        if (held_[i] && client_) SendTo(*held_[i], i == 1 ? server_ : *client_);
        held_[i].reset();
      }
      continue;
    }
    sockaddr_storage from;
    socklen_t from_length = sizeof(from);
    const ssize_t n =
        recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n < 0) continue;
    const QuicSocketAddress sender(from);
    const bool from_server = sender == server_;
    // One client at a time: the latest one to send (a reconnect comes from a new port).
    if (!from_server) client_ = sender;
    if (from_server && !client_) continue;
    Forward(std::string(buffer, static_cast<size_t>(n)), !from_server);
  }
}

void UdpRelay::Forward(const std::string& datagram, bool to_server) {
  std::uniform_real_distribution<double> draw(0, 1);
  const QuicSocketAddress to = to_server ? server_ : *client_;
  std::optional<std::string>& held = held_[to_server ? 1 : 0];
  std::lock_guard<std::mutex> lock(stats_lock_);
  if (draw(random_) < fates_.drop) {
    ++stats_.dropped;
    return;
  }
  if (!held && draw(random_) < fates_.reorder) {
    held = datagram;
    ++stats_.reordered;
    return;
  }
  SendTo(datagram, to);
  ++stats_.forwarded;
  if (draw(random_) < fates_.duplicate) {
    SendTo(datagram, to);
    ++stats_.duplicated;
  }
  if (held) {
    SendTo(*held, to);
    held.reset();
  }
}

void UdpRelay::SendTo(const std::string& datagram, const QuicSocketAddress& to) {
  sockaddr_storage raw = to.generic_address();
  sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&raw),
         sizeof(sockaddr_in));
}

}  // namespace test
}  // namespace net
