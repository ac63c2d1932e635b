/*
 * Relays datagrams between one server and the latest client through a single socket, on a thread
 * of its own. Run receives, tells the direction by the sender's address and passes the datagram to
 * Forward, which draws its fate; SendTo then sends it or queues it for SendDue. Once the thread
 * runs, only it touches the client address, the held datagrams, the queue and the random
 * generator, so these need no lock, while the stats are shared with callers under stats_lock_.
 */
#include "quic/test_tools/udp_relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace net {
namespace test {

UdpRelay::UdpRelay(const QuicSocketAddress& server, Fates fates)
    : server_(server), fates_(fates), random_(fates.seed) {}

UdpRelay::~UdpRelay() {
  // The thread polls and sends on fd_, so it must be joined before the socket is closed.
  Stop();
  if (fd_ >= 0) close(fd_);
}

bool UdpRelay::Start() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) return false;
  sockaddr_storage addr = QuicSocketAddress(QuicIpAddress::Loopback4(), 0).generic_address();
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(sockaddr_in)) != 0) return false;
  if (address_.FromSocket(fd_) != 0) return false;
  // Started last, so that the thread finds fd_ and address_ already set.
  thread_ = std::thread([this] { Run(); });
  return true;
}

void UdpRelay::Stop() {
  // Run checks the flag once a turn and polls for at most 10 ms, so the join is short.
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
    const std::chrono::microseconds wait = SendDue(std::chrono::milliseconds(10));
    pollfd p = {fd_, POLLIN, 0};
    // Rounded up: 300 us left gives 1 ms, where rounding down would give 0 and spin until the
    // datagram is due.
    const int wait_ms = static_cast<int>((wait.count() + 999) / 1000);
    if (poll(&p, 1, wait_ms) <= 0) {
      if (!delayed_.empty()) continue;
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
    // Forward dereferences client_ for this direction, so it must be set by now.
    if (from_server && !client_) continue;
    Forward(std::string(buffer, static_cast<size_t>(n)), !from_server);
  }
}

void UdpRelay::Forward(std::string datagram, bool to_server) {
  std::uniform_real_distribution<double> draw(0, 1);
  const QuicSocketAddress to = to_server ? server_ : *client_;
  std::optional<std::string>& held = held_[to_server ? 1 : 0];
  std::lock_guard<std::mutex> lock(stats_lock_);
  if (fates_.tamper) {
    // Called with stats_lock_ held, so a tamper must not call stats().
    const Verdict verdict = fates_.tamper(datagram, to_server);
    if (verdict != Verdict::kPass) ++stats_.tampered;
    if (verdict == Verdict::kDrop) return;
  }
  // Draws lie in [0, 1): a rate of 0 never drops and 1 always does. Both directions share the
  // generator, so repeating the fates also needs the same order of arrival.
  if (draw(random_) < fates_.drop) {
    ++stats_.dropped;
    return;
  }
  if (fates_.flip > 0 && !datagram.empty() && draw(random_) < fates_.flip) {
    std::uniform_int_distribution<size_t> bit(0, datagram.size() * 8 - 1);
    const size_t b = bit(random_);
    // Bit 13, for example, is in byte 1 under mask 0x20.
    datagram[b / 8] = static_cast<char>(datagram[b / 8] ^ (1 << (b % 8)));
    ++stats_.flipped;
  }
  // One slot per direction: with A held, B cannot be held too, so B goes out and A follows it. If
  // B is dropped, A keeps waiting.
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
  if (fates_.delay.count() == 0 && delayed_.empty()) {
    SendNow(datagram, to);
    return;
  }
  // The delay is the same for all, so due times never decrease and SendDue need only look at the
  // front.
  delayed_.push_back({std::chrono::steady_clock::now() + fates_.delay, datagram, to});
}

std::chrono::microseconds UdpRelay::SendDue(std::chrono::microseconds limit) {
  const auto now = std::chrono::steady_clock::now();
  while (!delayed_.empty() && delayed_.front().due <= now) {
    SendNow(delayed_.front().datagram, delayed_.front().to);
    delayed_.pop_front();
  }
  if (delayed_.empty()) return limit;
  return std::min(
      limit, std::chrono::duration_cast<std::chrono::microseconds>(delayed_.front().due - now));
}

void UdpRelay::SendNow(const std::string& datagram, const QuicSocketAddress& to) {
  sockaddr_storage raw = to.generic_address();
  sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&raw),
         sizeof(sockaddr_in));
}

UdpRelay::Tamper FlipBitOfFirstNonce(int bit) {
  // Shared, because copying the Tamper copies the lambda; all copies then act only once between
  // them.
  auto done = std::make_shared<bool>(false);
  return [done, bit](std::string& datagram, bool to_server) {
    // Flags, 8-byte connection id, 32-byte nonce, at least a 1-byte packet number.
    constexpr size_t kNonceOffset = 1 + 8;
    if (*done || to_server || datagram.size() < kNonceOffset + 32 + 1)
      return UdpRelay::Verdict::kPass;
    const uint8_t flags = static_cast<uint8_t>(datagram[0]);
    if ((flags & 0x07) != 0x04 || (flags & 0x08) == 0) return UdpRelay::Verdict::kPass;
    *done = true;
    // Bit 9 is mask 0x02 in datagram byte 10; bit 255 is in byte 40, the nonce's last.
    const size_t at = kNonceOffset + static_cast<size_t>(bit / 8);
    datagram[at] = static_cast<char>(datagram[at] ^ (1 << (bit % 8)));
    return UdpRelay::Verdict::kChanged;
  };
}

UdpRelay::Tamper DropFirstClientDatagramSized(size_t min_size, size_t max_size) {
  auto done = std::make_shared<bool>(false);
  return [done, min_size, max_size](std::string& datagram, bool to_server) {
    // Both bounds are inclusive, and datagrams of other sizes leave the one drop unused.
    if (*done || !to_server || datagram.size() < min_size || datagram.size() > max_size) {
      return UdpRelay::Verdict::kPass;
    }
    *done = true;
    return UdpRelay::Verdict::kDrop;
  };
}

}  // namespace test
}  // namespace net
