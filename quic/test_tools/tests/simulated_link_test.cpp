/*
 * Drives the link with a mock clock, so a datagram arrives only once the test has advanced time
 * far enough. Send puts datagrams in, TakeArrived collects those that are due, and the stats tell
 * what became of the rest. Fates come from a script in the first test and from seeded
 * probabilities in the last.
 */
#include "quic/test_tools/simulated_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/test_tools/mock_clock.h"

namespace net {
namespace test {
namespace {

using Fate = SimulatedLink::Fate;

TEST(SimulatedLinkTest, ScriptedFatesAndArrivalOrder) {
  MockClock clock;
  SimulatedLink::Config config;
  config.one_way_delay = QuicTime::Delta::FromMilliseconds(20);
  config.reorder_delay = QuicTime::Delta::FromMilliseconds(17);
  SimulatedLink link(&clock, config);
  const Fate fates[] = {Fate::kDeliver, Fate::kReorder, Fate::kDrop, Fate::kDuplicate,
                        Fate::kDeliver};
  // The index counts sends from 0, so a to e take the five fates in order; a sixth Send would read
  // past the array.
  link.set_script(
      [&](uint64_t index, const std::string&) -> std::optional<Fate> { return fates[index]; });
  const QuicTime start = clock.Now();
  for (const char* datagram : {"a", "b", "c", "d", "e"}) {
    link.Send(datagram);
    clock.AdvanceMilliseconds(5);
  }
  struct Step {
    int64_t at_ms;
    std::vector<std::string> arrived;
  } steps[] = {
      {19, {}},    {20, {"a"}}, {35, {"d", "d"}},  // sent at 15 ms, twice; c (10 ms) was dropped
      {40, {"e"}}, {42, {"b"}},                    // sent at 5 ms, reordered behind e
  };
  for (const Step& s : steps) {
    // Steps are measured from start. The sends left the clock at 25 ms, so the first delta is -6
    // ms, to look just before a is due at 20 ms.
    clock.AdvanceTime(start + QuicTime::Delta::FromMilliseconds(s.at_ms) - clock.Now());
    EXPECT_EQ(s.arrived, link.TakeArrived()) << s.at_ms;
  }
  EXPECT_TRUE(link.empty());
  EXPECT_EQ(QuicTime::Infinite(), link.NextArrivalTime());
  EXPECT_EQ(5u, link.stats().sent);
  EXPECT_EQ(1u, link.stats().dropped);
  EXPECT_EQ(1u, link.stats().duplicated);
  EXPECT_EQ(1u, link.stats().reordered);
  // a, b and e once and d twice make five, though c never arrived.
  EXPECT_EQ(5u, link.stats().delivered);
}

TEST(SimulatedLinkTest, BottleneckSerialisesAndOverflows) {
  MockClock clock;
  SimulatedLink::Config config;
  config.bandwidth = QuicBandwidth::FromBitsPerSecond(8000000);  // 1000 bytes per ms
  config.one_way_delay = QuicTime::Delta::FromMilliseconds(10);
  config.queue_limit_bytes = 2000;
  SimulatedLink link(&clock, config);
  const QuicTime start = clock.Now();
  for (int i = 0; i < 5; ++i) link.Send(std::string(1000, 'x'));
  // Departures at 1, 2 and 3 ms; the fourth finds 3000 bytes waiting, so it
  // and the fifth overflow.
  EXPECT_EQ(start + QuicTime::Delta::FromMilliseconds(11), link.NextArrivalTime());
  EXPECT_EQ(2u, link.stats().overflowed);
  // The third datagram departs at 3 ms and travels 10 ms, so it is due exactly now.
  clock.AdvanceMilliseconds(13);
  EXPECT_EQ(3u, link.TakeArrived().size());
}

TEST(SimulatedLinkTest, RandomFatesAreRepeatableAndNearTheirRates) {
  auto run = [](uint64_t seed) {
    MockClock clock;
    SimulatedLink::Config config;
    config.drop_probability = 0.1;
    config.duplicate_probability = 0.05;
    config.reorder_probability = 0.2;
    config.seed = seed;
    SimulatedLink link(&clock, config);
    for (int i = 0; i < 10000; ++i) link.Send(std::to_string(i));
    // The clock never moves here: the fates are counted on Send, without any arrival.
    return link.stats();
  };
  SimulatedLink::Stats first = run(7), again = run(7), other = run(8);
  EXPECT_EQ(first.dropped, again.dropped);
  EXPECT_EQ(first.reordered, again.reordered);
  EXPECT_NE(first.dropped, other.dropped);
  // 10000 draws at 0.1 have a standard deviation of 30, so 150 allows five of them.
  EXPECT_NEAR(1000, static_cast<double>(first.dropped), 150);
  EXPECT_NEAR(500, static_cast<double>(first.duplicated), 100);
  EXPECT_NEAR(2000, static_cast<double>(first.reordered), 200);
}

}  // namespace
}  // namespace test
}  // namespace net
