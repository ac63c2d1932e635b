// A UDP relay on loopback between a client (the latest to send) and a server that drops,
// duplicates, reorders and damages (one flipped bit) datagrams in both directions by a seeded draw,
// lets a test damage or drop chosen datagrams, and can hold every datagram back by a fixed delay,
// so a client can be tested through a bad or a long path. The same seed gives the same draws.
#ifndef QUIC_TEST_TOOLS_UDP_RELAY_H_
#define QUIC_TEST_TOOLS_UDP_RELAY_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "quic/net/quic_socket_address.h"

namespace net {
namespace test {

class UdpRelay {
 public:
  // What a test's own look at a datagram decided; it may change the bytes in place.
  enum class Verdict { kPass, kChanged, kDrop };
  // Sees every datagram first, on the relay's thread; `to_server` gives the direction.
  using Tamper = std::function<Verdict(std::string& datagram, bool to_server)>;

  struct Fates {
    double drop = 0;
    double duplicate = 0;
    // Held back and sent after the next datagram of the same direction.
    double reorder = 0;
    // One bit, drawn at random, is flipped.
    double flip = 0;
    Tamper tamper;
    // Every datagram that goes out leaves this much later, in the order it would have left.
    std::chrono::microseconds delay{0};
    uint64_t seed = 1;
  };
  struct Stats {
    uint64_t forwarded = 0;
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t flipped = 0;
    // Datagrams the tamper changed or dropped.
    uint64_t tampered = 0;
  };

  UdpRelay(const QuicSocketAddress& server, Fates fates);
  ~UdpRelay();
  // Binds 127.0.0.1 on a free port and starts forwarding; false when it cannot bind.
  bool Start();
  void Stop();
  // Where the client sends.
  QuicSocketAddress address() const { return address_; }
  Stats stats();

 private:
  void Run();
  void Forward(std::string datagram, bool to_server);
  // Sends now, or queues behind the delay.
  void SendTo(const std::string& datagram, const QuicSocketAddress& to);
  void SendNow(const std::string& datagram, const QuicSocketAddress& to);
  // Sends what is due; the time until the next one is due, capped at `limit`.
  std::chrono::microseconds SendDue(std::chrono::microseconds limit);

  struct Delayed {
    std::chrono::steady_clock::time_point due;
    std::string datagram;
    QuicSocketAddress to;
  };

  QuicSocketAddress server_;
  Fates fates_;
  std::mt19937_64 random_;
  int fd_ = -1;
  QuicSocketAddress address_;
  std::optional<QuicSocketAddress> client_;
  std::optional<std::string> held_[2];
  std::deque<Delayed> delayed_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex stats_lock_;
  Stats stats_;
};

// Flips `bit` (0 to 255) of the diversification nonce in the first server datagram that
// carries one (public flags with 0x04 among the low three bits and an 8-byte connection id).
UdpRelay::Tamper FlipBitOfFirstNonce(int bit);

// Drops the first client datagram of `min_size` to `max_size` bytes: with a size that only one
// request can have, that request's first sending is lost.
UdpRelay::Tamper DropFirstClientDatagramSized(size_t min_size, size_t max_size);

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_UDP_RELAY_H_
