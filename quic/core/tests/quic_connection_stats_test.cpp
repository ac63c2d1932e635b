/*
 * Checks the record a connection keeps about itself: loss worked out from gaps among received
 * packet numbers, the printed forms of the record and of single samples, and the bounded histories
 * of samples. The first two tests fill a record by hand, so they must also set the largest
 * received number, against which loss is measured. The printing tests compare text exactly, so
 * field order and spacing count. The last test runs a client in simulated time, then calls its
 * sampling methods directly to overflow the histories.
 */
#include "quic/core/quic_connection_stats.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {
namespace {

TEST(QuicConnectionStatsTest, DownLossCountsGapsBelowTheLargest) {
  struct Case {
    std::vector<QuicPacketNumber> received;
    uint64_t lost;
    uint64_t longest;
  };
  // Numbers start at 1, so those below the first arrival are lost too. For {2, 4, 9, 10} the gaps
  // are 1, 3 and 5 to 8: six lost, with a longest run of four.
  const Case cases[] = {
      {{}, 0, 0},        {{1, 2, 5}, 2, 2},     {{5}, 4, 4},
      {{1, 2, 3}, 0, 0}, {{2, 4, 9, 10}, 6, 4}, {{1, 3, 5, 7}, 3, 1},
  };
  for (const Case& c : cases) {
    QuicConnectionStats stats;
    for (QuicPacketNumber n : c.received) {
      stats.received_packet_numbers.Add(n, n + 1);
      stats.largest_received_packet_number = std::max(stats.largest_received_packet_number, n);
    }
    EXPECT_EQ(c.lost, stats.down_loss_packet_count()) << ::testing::PrintToString(c.received);
    EXPECT_EQ(c.longest, stats.down_loss_runs().second);
  }
}

// Every received number is kept, however scattered: one that fills an old gap later is no
// longer counted as lost.
TEST(QuicConnectionStatsTest, EveryReceivedRunIsKeptAndLateArrivalsFillTheirGaps) {
  struct Case {
    const char* name;
    QuicPacketNumber first;
    QuicPacketNumber step;
    int count;
  };
  const Case cases[] = {
      {"odd numbers", 1, 2, 5000},
      {"every third", 1, 3, 4000},
      {"late start", 10, 2, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicConnectionStats stats;
    for (int i = 0; i < c.count; ++i) {
      const QuicPacketNumber n = c.first + i * c.step;
      stats.RecordReceivedPacketNumber(n);
      stats.largest_received_packet_number = n;
    }
    EXPECT_EQ(stats.received_packet_numbers.Size(), static_cast<size_t>(c.count));
    const QuicPacketNumber largest = c.first + (c.count - 1) * c.step;
    // All numbers up to the largest, less those received. The late start ends at 10 + 2999 * 2 =
    // 6008, so 3008 are lost: the 9 before the first arrival and 2999 single gaps.
    EXPECT_EQ(stats.down_loss_packet_count(), largest - c.count);
    EXPECT_EQ(stats.down_loss_runs().second, std::max<uint64_t>(c.step - 1, c.first - 1));
    // The number right after the first one received, long after.
    stats.RecordReceivedPacketNumber(c.first + 1);
    EXPECT_EQ(stats.down_loss_packet_count(), largest - c.count - 1);
  }
}

TEST(QuicConnectionStatsTest, PrintedFormOfAFreshRecord) {
  QuicConnectionStats stats;
  std::ostringstream os;
  os << stats;
  const std::string text = os.str();
  EXPECT_EQ(0u, text.find("{ bytes_sent: 0 packets_sent: 0 stream_bytes_sent: 0 "));
  // With no packets counted, a rate has nothing to divide by and must still print as 0.
  for (const char* part :
       {" down_packets_lost: 0 down_lost_rate: 0 packets_dropped: 0 ", " if_no_fec_total_bytes: 0 ",
        " addition_bytes: 0 ", " total_packets_sent: 0 ", " block_lost_rate: 0 "}) {
    EXPECT_NE(std::string::npos, text.find(part)) << part;
  }
  const std::string tail = " recorded_rtt: [] recorded_pending_delay: [] }";
  EXPECT_EQ(text.size() - tail.size(), text.rfind(tail));
}

TEST(QuicConnectionStatsTest, PrintedFormOfSamples) {
  struct Case {
    ConnectionSample sample;
    std::string text;
  };
  ConnectionSample quiet;
  quiet.srtt_ms = 42;
  ConnectionSample lossy = quiet;
  lossy.up_loss_rate = 0.3f;
  lossy.up_max_loss_burst = 3;
  lossy.down_loss_rate = 0.5f;
  lossy.down_max_loss_burst = 2;
  lossy.tlp_count = 1;
  ConnectionSample timed_out = lossy;
  timed_out.rto_count = 2;
  timed_out.max_consecutive_rto_count = 1;
  timed_out.largest_heading_block_time_ms = 80;
  timed_out.smoothed_heading_block_time_ms = 30;
  // The text grows with the sample: one field for the RTT alone, seven once there is loss, eleven
  // with blocking times and timeouts. The last two are max_consecutive_rto_count and then
  // rto_count.
  const Case cases[] = {{quiet, "42"},
                        {lossy, "42:0.30:3:0.50:2:0:1"},
                        {timed_out, "42:0.30:3:0.50:2:0:1:80:30:1:2"}};
  for (const Case& c : cases) {
    std::ostringstream os;
    os << c.sample << " " << 0.25;
    // The stream's notation is restored after the rates.
    EXPECT_EQ(c.text + " 0.25", os.str());
  }
}

TEST(QuicConnectionStatsTest, ClientSamplesEvery200MsAndKeepsTheLast300) {
  QuicConnectionSimulator sim(QuicConnectionSimulator::Options{});
  sim.client_session().Send("sampled", false);
  sim.RunFor(QuicTime::Delta::FromMilliseconds(1050));
  const QuicConnectionStats& stats = sim.client()->GetStats();
  ASSERT_EQ(5u, stats.recorded_rtt.size());
  EXPECT_EQ(200, stats.recorded_rtt[0].elapsed_time.ToMilliseconds());
  EXPECT_EQ(1000, stats.recorded_rtt[4].elapsed_time.ToMilliseconds());
  EXPECT_GT(stats.recorded_rtt[4].srtt_ms, 0);
  EXPECT_TRUE(sim.server()->GetStats().recorded_rtt.empty());
  // Called by hand, the handler adds samples at the current simulated time, 1050 ms. That makes
  // 305 in all, five over the limit.
  for (int i = 0; i < 300; ++i) sim.client()->on_sample_alarm();
  EXPECT_EQ(300u, sim.client()->GetStats().recorded_rtt.size());
  // The five timed samples were the oldest and are gone.
  EXPECT_EQ(1050, sim.client()->GetStats().recorded_rtt[0].elapsed_time.ToMilliseconds());
  // Entries 0 to 304 also exceed the limit by five, so the oldest one left is entry 5.
  for (int i = 0; i < 305; ++i) sim.client()->record_pending_delay(i, i * 10);
  EXPECT_EQ(300u, sim.client()->GetStats().recorded_pending_delay.size());
  EXPECT_EQ(5u, sim.client()->GetStats().recorded_pending_delay.front().first);
}

}  // namespace
}  // namespace test
}  // namespace net
