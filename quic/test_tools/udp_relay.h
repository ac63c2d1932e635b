// A UDP relay on loopback between a client (the latest to send) and a server that drops, duplicates
// and reorders datagrams in both directions by a seeded draw, and can hold every datagram back
// by a fixed delay, so a client can be tested through a bad or a long path.
#ifndef QUIC_TEST_TOOLS_UDP_RELAY_H_
#define QUIC_TEST_TOOLS_UDP_RELAY_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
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
  struct Fates {
    double drop = 0;
    double duplicate = 0;
    // Held back and sent after the next datagram of the same direction.
    double reorder = 0;
    // Every datagram that goes out leaves this much later, in the order it would have left.
    std::chrono::microseconds delay{0};
    uint64_t seed = 1;
  };
  struct Stats {
    uint64_t forwarded = 0;
    uint64_t dropped = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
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
  void Forward(const std::string& datagram, bool to_server);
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

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_UDP_RELAY_H_
