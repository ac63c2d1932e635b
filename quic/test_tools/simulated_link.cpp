/*
 * Turns each sent datagram into zero, one or two entries of a map ordered by arrival time, from
 * which TakeArrived collects whatever the clock has reached. Send settles the fate first, then
 * charges the datagram to the bottleneck and adds the one-way delay. No timer runs here: the
 * caller moves the clock on, and NextArrivalTime says when to.
 */
#include "quic/test_tools/simulated_link.h"

#include <algorithm>
#include <utility>

namespace net {
namespace test {

SimulatedLink::SimulatedLink(const QuicClock* clock, Config config)
    : clock_(clock), config_(config), random_(config.seed), order_(0) {}

SimulatedLink::Fate SimulatedLink::Draw(uint64_t index, const std::string& datagram) {
  // Drawn for every datagram, so a script does not shift the random sequence.
  std::uniform_real_distribution<double> uniform(0, 1);
  const double draw = uniform(random_);
  if (script_) {
    if (std::optional<Fate> fate = script_(index, datagram)) return *fate;
  }
  // The chances are adjacent bands of one draw: with drop 0.1, duplicate 0.2 and reorder 0.1, a
  // draw of 0.25 duplicates, 0.35 reorders and 0.5 delivers.
  if (draw < config_.drop_probability) return Fate::kDrop;
  if (draw < config_.drop_probability + config_.duplicate_probability) return Fate::kDuplicate;
  if (draw <
      config_.drop_probability + config_.duplicate_probability + config_.reorder_probability) {
    return Fate::kReorder;
  }
  return Fate::kDeliver;
}

void SimulatedLink::Schedule(QuicTime arrival, std::string datagram) {
  // The running number breaks ties, so datagrams due at the same instant come out in the order
  // they were scheduled.
  in_transit_.emplace(std::make_pair(arrival, order_++), std::move(datagram));
}

void SimulatedLink::Send(std::string datagram) {
  const uint64_t index = stats_.sent++;
  const QuicTime now = clock_->Now();
  const Fate fate = Draw(index, datagram);
  if (fate == Fate::kDrop) {
    ++stats_.dropped;
    return;
  }
  QuicTime departure = now;
  if (!config_.bandwidth.IsZero() && config_.bandwidth != QuicBandwidth::Infinite()) {
    while (!queued_.empty() && queued_.front().first <= now) queued_.pop_front();
    uint64_t queued_bytes = 0;
    for (const auto& entry : queued_) queued_bytes += entry.second;
    // The newcomer's own size is left out: with a limit of 1000 and 900 bytes queued, a 500-byte
    // datagram still gets in.
    if (config_.queue_limit_bytes > 0 && queued_bytes > config_.queue_limit_bytes) {
      ++stats_.overflowed;
      return;
    }
    departure =
        std::max(now, bottleneck_free_at_) + config_.bandwidth.TransferTime(datagram.size());
    bottleneck_free_at_ = departure;
    queued_.push_back(std::make_pair(departure, datagram.size()));
  }
  QuicTime arrival = departure + config_.one_way_delay;
  switch (fate) {
    case Fate::kDuplicate:
      ++stats_.duplicated;
      // Both copies share one arrival time and one charge at the bottleneck.
      Schedule(arrival, datagram);
      break;
    case Fate::kReorder:
      ++stats_.reordered;
      // Only the arrival moves, not bottleneck_free_at_, so datagrams sent later can overtake this
      // one.
      arrival = arrival + config_.reorder_delay;
      break;
    case Fate::kDeliver:
    case Fate::kDrop:
      break;
  }
  Schedule(arrival, std::move(datagram));
}

std::vector<std::string> SimulatedLink::TakeArrived() {
  std::vector<std::string> arrived;
  const QuicTime now = clock_->Now();
  while (!in_transit_.empty() && in_transit_.begin()->first.first <= now) {
    arrived.push_back(std::move(in_transit_.begin()->second));
    in_transit_.erase(in_transit_.begin());
  }
  stats_.delivered += arrived.size();
  return arrived;
}

QuicTime SimulatedLink::NextArrivalTime() const {
  return in_transit_.empty() ? QuicTime::Infinite() : in_transit_.begin()->first.first;
}

}  // namespace test
}  // namespace net
