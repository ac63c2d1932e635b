// A UDP relay on loopback between a client (the latest to send) and a server that drops, duplicates
// and reorders datagrams in both directions by a seeded draw, so a client can be tested through a
// bad path.
#ifndef QUIC_TEST_TOOLS_UDP_RELAY_H_
#define QUIC_TEST_TOOLS_UDP_RELAY_H_

#include <atomic>
#include <cstdint>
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
  void SendTo(const std::string& datagram, const QuicSocketAddress& to);

  QuicSocketAddress server_;
  Fates fates_;
  std::mt19937_64 random_;
  int fd_ = -1;
  QuicSocketAddress address_;
  std::optional<QuicSocketAddress> client_;
  std::optional<std::string> held_[2];
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex stats_lock_;
  Stats stats_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_UDP_RELAY_H_
