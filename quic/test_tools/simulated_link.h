// One direction of an in-memory datagram link on a mock clock: a bottleneck of
// some bandwidth with a bounded queue, a one-way delay, and per-datagram fates
// (drop, duplicate, reorder by an extra delay) chosen by a script or by a seeded
// random draw, so every run is the same.
#ifndef QUIC_TEST_TOOLS_SIMULATED_LINK_H_
#define QUIC_TEST_TOOLS_SIMULATED_LINK_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/quic_clock.h"
#include "quic/core/quic_time.h"

namespace net {
namespace test {

class SimulatedLink {
 public:
  enum class Fate { kDeliver, kDrop, kDuplicate, kReorder };

  struct Config {
    // Infinite: no serialisation delay and no queue.
    QuicBandwidth bandwidth = QuicBandwidth::Infinite();
    QuicTime::Delta one_way_delay = QuicTime::Delta::FromMilliseconds(25);
    // Bytes waiting at the bottleneck beyond which datagrams are dropped; 0 = unlimited.
    uint64_t queue_limit_bytes = 0;
    double drop_probability = 0;
    double duplicate_probability = 0;
    double reorder_probability = 0;
    // A reordered datagram arrives this much later than it would have.
    QuicTime::Delta reorder_delay = QuicTime::Delta::FromMilliseconds(10);
    uint64_t seed = 1;
  };

  struct Stats {
    uint64_t sent = 0;
    uint64_t dropped = 0;
    uint64_t overflowed = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
    uint64_t delivered = 0;
  };

  SimulatedLink(const QuicClock* clock, Config config);

  // Chooses the fate of the n-th datagram (from 0); no answer leaves it to the
  // random draw.
  void set_script(
      std::function<std::optional<Fate>(uint64_t index, const std::string& datagram)> script) {
    script_ = std::move(script);
  }
  void set_bandwidth(QuicBandwidth bandwidth) { config_.bandwidth = bandwidth; }

  void Send(std::string datagram);
  // Datagrams that have arrived by now, in arrival order.
  std::vector<std::string> TakeArrived();
  // Infinite when nothing is on the way.
  QuicTime NextArrivalTime() const;
  bool empty() const { return in_transit_.empty(); }
  const Stats& stats() const { return stats_; }

 private:
  Fate Draw(uint64_t index, const std::string& datagram);
  void Schedule(QuicTime arrival, std::string datagram);

  const QuicClock* clock_;
  Config config_;
  std::function<std::optional<Fate>(uint64_t, const std::string&)> script_;
  std::mt19937_64 random_;
  QuicTime bottleneck_free_at_;
  // Departure times and sizes of what waits at the bottleneck.
  std::deque<std::pair<QuicTime, uint64_t>> queued_;
  // Arrival time, then sending order, to datagram.
  std::multimap<std::pair<QuicTime, uint64_t>, std::string> in_transit_;
  uint64_t order_;
  Stats stats_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_SIMULATED_LINK_H_
