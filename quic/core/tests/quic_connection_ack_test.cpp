// When the connection acknowledges, what its acks carry, and how retransmission
// time-outs end it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_config.h"
#include "quic/core/quic_connection.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_tag.h"
#include "quic/core/tests/quic_connection_test_util.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace net {
namespace test {
namespace {

using Sim = QuicConnectionSimulator;


// One packet to hand to the client: its packet number, and its arrival time in milliseconds
// counted from the start of the run, not from the previous packet.
struct Arrival {
  QuicPacketNumber number;
  int64_t at_ms;
};

// Delivers pinging packets at their times and returns when the client acked.
std::vector<int64_t> AckTimes(HandFedClient& feed, const std::vector<Arrival>& arrivals) {
  // Remembering the current traffic size leaves out acks sent earlier, for instance during the
  // warm-up, and the start time makes the returned times relative to the first arrival.
  const size_t from = feed.sim().traffic().size();
  const QuicTime start = feed.sim().clock().Now();
  for (const Arrival& a : arrivals) {
    const QuicTime at = start + Ms(a.at_ms);
    // The simulator runs only when the arrival lies ahead, so alarms due up to that moment fire
    // before the packet is delivered. Arrivals must be listed in time order, because one whose
    // time has already passed is delivered immediately and would shift the expected ack times.
    if (at > feed.sim().clock().Now()) feed.sim().RunFor(at - feed.sim().clock().Now());
    feed.DeliverNumbered(a.number, PingFrames());
  }
  // The extra 100 ms let a pending delayed ack go out. The longest delay the tables here expect is
  // 25 ms, so no ack is cut off at the end.
  feed.sim().RunFor(Ms(100));
  return feed.PacketTimesWith("ack", from, start);
}

// Evenly(101, 20, 3) gives packets 101 to 120 arriving at 0, 3, 6 and so on up to 57 ms.
std::vector<Arrival> Evenly(QuicPacketNumber first, int count, int64_t spacing_ms) {
  std::vector<Arrival> arrivals;
  for (int i = 0; i < count; ++i) arrivals.push_back({first + i, i * spacing_ms});
  return arrivals;
}

// Every(5, 6, 10) gives 5, 11, 17 and so on up to 59, the ack times of a sender whose packets are
// acked in equal groups.
std::vector<int64_t> Every(int64_t first, int64_t step, int count) {
  std::vector<int64_t> times;
  for (int i = 0; i < count; ++i) times.push_back(first + i * step);
  return times;
}

TEST(QuicConnectionAckTest, DecimationOptionsSetTheAckPolicy) {
  struct Case {
    const char* name;
    QuicTagVector options;
    AckMode mode;
    float delay;
  };
  // The delay is a fraction of the RTT. In the last two rows the stronger option stands first once
  // and last once, so its place in the list does not decide; the options with the shorter delay
  // win over the others.
  const Case cases[] = {
      {"none", {}, ACK_MODE_DEFAULT, 0.25f},
      {"ACKD", {kACKD}, ACK_MODE_DECIMATION, 0.25f},
      {"AKD2", {kAKD2}, ACK_MODE_DECIMATION_WITH_REORDERING, 0.25f},
      {"AKD3", {kAKD3}, ACK_MODE_DECIMATION, 0.125f},
      {"AKD4", {kAKD4}, ACK_MODE_DECIMATION_WITH_REORDERING, 0.125f},
      {"AKD4 beats ACKD", {kAKD4, kACKD}, ACK_MODE_DECIMATION_WITH_REORDERING, 0.125f},
      {"AKD3 beats AKD2", {kAKD2, kAKD3}, ACK_MODE_DECIMATION, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed(c.options, 0);
    EXPECT_EQ(c.mode, feed.client()->ack_mode());
    EXPECT_FLOAT_EQ(c.delay, feed.client()->ack_decimation_delay());
  }
}

TEST(QuicConnectionAckTest, AcksPerPacketsUnderEachDecimationOption) {
  struct Case {
    const char* name;
    QuicTagVector options;
    int64_t rtt_ms;
    int64_t spacing_ms;
    std::vector<int64_t> ack_times_ms;
  };
  // With ACKD and 3 ms spacing the packet at 0 sets a deadline of 10, which covers 0, 3, 6 and 9;
  // the packet at 12 starts the next one, due at 22. In the dense AKD3 row the alarm at 5 fires
  // before the packet of that same moment is delivered, so that packet starts the next wait and
  // the following ack comes at 10, not 11. With a 200 ms RTT, 27 + 25 gives 52.
  const Case cases[] = {
      // Every second packet.
      {"default", {}, 40, 1, Every(1, 2, 10)},
      {"default, slow arrivals", {}, 40, 30, Every(25, 30, 20)},
      // Every tenth packet, or a quarter RTT (10 ms) after the first unacked one.
      {"ACKD, dense", {kACKD}, 40, 1, {9, 19}},
      {"ACKD, sparse", {kACKD}, 40, 3, {10, 22, 34, 46, 58}},
      {"AKD2, dense", {kAKD2}, 40, 1, {9, 19}},
      // An eighth of the RTT: 5 ms.
      {"AKD3, sparse", {kAKD3}, 40, 3, Every(5, 6, 10)},
      {"AKD3, dense", {kAKD3}, 40, 1, {5, 10, 15, 20}},
      {"AKD4, sparse", {kAKD4}, 40, 3, Every(5, 6, 10)},
      // A quarter of 200 ms is capped at 25 ms.
      {"ACKD, long RTT", {kACKD}, 200, 3, {25, 52, 79}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed(c.options, c.rtt_ms);
    // Up to packet 100 every option acks every second packet.
    const size_t before = feed.sim().traffic().size();
    const QuicTime start = feed.sim().clock().Now();
    feed.WarmUp();
    // One hundred warm-up packets must give fifty acks under each option, which also shows that
    // decimation has not begun early. The measured packets therefore start at 101, the first
    // number to which it applies.
    EXPECT_EQ(50u, feed.PacketTimesWith("ack", before, start).size());
    EXPECT_EQ(c.ack_times_ms, AckTimes(feed, Evenly(101, 20, c.spacing_ms)));
    EXPECT_TRUE(feed.client()->connected());
  }
}

TEST(QuicConnectionAckTest, GapsAndReorderingUnderEachOption) {
  struct Case {
    const char* name;
    QuicTagVector options;
    std::vector<Arrival> arrivals;
    std::vector<int64_t> ack_times_ms;
  };
  // With a 40 ms RTT, AKD2 first sets a deadline of 10 for packet 101. The gap seen at 1 ms asks
  // for 1 + 5 = 6, which is sooner and replaces it. Under AKD4 packet 101 already asked for 5, so
  // the 6 from the gap must not push it back. A late packet that arrives after its gap was acked
  // is acked on arrival, hence the 8.
  const Case cases[] = {
      {"default: a gap acks at once", {}, {{101, 0}, {103, 30}}, {25, 30}},
      {"ACKD: a gap acks at once", {kACKD}, {{101, 0}, {103, 1}}, {1}},
      {"ACKD: the late packet acks at once", {kACKD}, {{101, 0}, {103, 1}, {102, 3}}, {1, 3}},
      // With reordering tolerated a gap waits an eighth of the RTT (5 ms).
      {"AKD2: a gap waits", {kAKD2}, {{101, 0}, {103, 1}}, {6}},
      {"AKD2: a gap filled before the ack", {kAKD2}, {{101, 0}, {103, 1}, {102, 3}}, {6}},
      {"AKD2: a gap filled after the ack", {kAKD2}, {{101, 0}, {103, 1}, {102, 8}}, {6, 8}},
      // The earlier decimation alarm (5 ms after packet 101) stays.
      {"AKD4: the earlier deadline holds", {kAKD4}, {{101, 0}, {103, 1}}, {5}},
      {"ACKD then AKD4", {kACKD, kAKD4}, {{101, 0}, {103, 1}}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed(c.options, 40);
    // Without the warm-up the packets would still fall under the rule of one ack per two, and
    // packet 101 would not follow directly on the last number received.
    feed.WarmUp();
    EXPECT_EQ(c.ack_times_ms, AckTimes(feed, c.arrivals));
  }
}

TEST(QuicConnectionAckTest, PacketsThatInstigateNoAck) {
  struct Case {
    QuicVersion version;
    size_t acks;
  };
  // Up to version 38 every twentieth packet of any kind is acked.
  const Case cases[] = {{QUIC_VERSION_39, 0}, {QUIC_VERSION_38, 2}, {QUIC_VERSION_37, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    HandFedClient feed({}, 0, c.version);
    const size_t from = feed.sim().traffic().size();
    // Forty-five padding-only packets pass the count of twenty twice, at 20 and at 40, which gives
    // 2 acks; the remaining five do not reach a third. Padding asks for no ack by itself, so
    // version 39 sends none.
    for (int i = 0; i < 45; ++i) {
      feed.Deliver({QuicFrame(QuicPaddingFrame(20))});
      feed.sim().RunFor(Ms(5));
    }
    feed.sim().RunFor(Ms(100));
    EXPECT_EQ(c.acks, feed.PacketTimesWith("ack", from, feed.sim().clock().Now()).size());
  }
}

TEST(QuicConnectionAckTest, StopWaitingFramesFollowTheFlagOptionAndVersion) {
  struct Case {
    const char* name;
    bool flag;
    bool nstp;
    QuicVersion version;
    bool stop_waiting_sent;
  };
  // Stop-waiting frames disappear only when the flag is on, the option was sent and the version is
  // above 37. Each of the other rows takes away at least one of these conditions, and the frames
  // must then still be sent.
  const Case cases[] = {
      {"default", false, false, QUIC_VERSION_39, true},
      {"option without the flag", false, true, QUIC_VERSION_39, true},
      {"flag without the option", true, false, QUIC_VERSION_39, true},
      {"flag and option", true, true, QUIC_VERSION_39, false},
      {"flag and option, version 38", true, true, QUIC_VERSION_38, false},
      {"flag and option, version 37", true, true, QUIC_VERSION_37, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFlag<bool> flag(&FLAGS_quic_reloadable_flag_quic_no_stop_waiting_frames, c.flag);
    HandFedClient feed(c.nstp ? QuicTagVector{kNSTP} : QuicTagVector{}, 0, c.version);
    EXPECT_EQ(!c.stop_waiting_sent, feed.client()->no_stop_waiting_frames());
    const size_t from = feed.sim().traffic().size();
    // Six pinging packets give three acks, one per two packets. When stop-waiting frames are in
    // use, each of those acks is expected to bring one, so the two counts are equal; otherwise the
    // second count is 0.
    for (int i = 0; i < 6; ++i) feed.Deliver(PingFrames());
    feed.sim().RunFor(Ms(50));
    const QuicTime zero = feed.sim().clock().Now();
    const size_t acks = feed.PacketTimesWith("ack", from, zero).size();
    EXPECT_EQ(3u, acks);
    EXPECT_EQ(c.stop_waiting_sent ? acks : 0u, feed.PacketTimesWith("stop", from, zero).size());
    // A stop-waiting frame that goes back on an earlier one closes the
    // connection, unless stop-waiting frames are off, when both are ignored.
    QuicStopWaitingFrame first;
    first.least_unacked = 5;
    feed.Deliver({QuicFrame(&first)});
    ASSERT_TRUE(feed.client()->connected());
    QuicStopWaitingFrame back;
    // The value drops from 5 to 2, although the lowest packet number a peer still waits for can
    // only grow. That is what makes the second frame invalid where such frames are honoured.
    back.least_unacked = 2;
    feed.Deliver({QuicFrame(&back)});
    EXPECT_EQ(!c.stop_waiting_sent, feed.client()->connected());
    if (c.stop_waiting_sent) {
      EXPECT_EQ(QUIC_INVALID_STOP_WAITING_DATA, feed.sim().client_session().close_error);
      EXPECT_EQ("Least unacked too small.", feed.sim().client_session().close_details);
    }
  }
}

TEST(QuicConnectionAckTest, TransfersWithoutStopWaitingFrames) {
  ScopedFlag<bool> flag(&FLAGS_quic_reloadable_flag_quic_no_stop_waiting_frames, true);
  for (double loss : {0.0, 0.05}) {
    SCOPED_TRACE(loss);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(20000);
    options.link.loss = loss;
    Sim sim(options);
    QuicConfig client_config;
    client_config.SetConnectionOptionsToSend({kNSTP});
    sim.client()->SetFromConfig(client_config);
    QuicConfig server_config;
    // The two ends learn of the option in different ways: the client reads what it will send, the
    // server what it has received. Both must be set, since no real handshake runs here to carry
    // the option across.
    server_config.SetInitialReceivedConnectionOptions({kNSTP});
    sim.server()->SetFromConfig(server_config);
    ASSERT_TRUE(sim.client()->no_stop_waiting_frames());
    ASSERT_TRUE(sim.server()->no_stop_waiting_frames());
    const std::string data(300000, 'n');
    sim.client_session().Send(data, true);
    ASSERT_TRUE(sim.RunUntil([&] { return sim.server_session().fin_received; }, Secs(8)));
    EXPECT_EQ(data, sim.server_session().received);
    EXPECT_EQ(0, CountPacketsWith(sim, true, "stop", QUIC_VERSION_39));
    EXPECT_EQ(0, CountPacketsWith(sim, false, "stop", QUIC_VERSION_39));
    // The receiver stops tracking what the sender knows it has seen acked, so
    // its acks stay short even though nothing tells it to stop waiting.
    size_t longest_ack = 0;
    // A run of consecutive packet numbers is one interval and each hole splits it. Lost data is
    // sent again under a new number, so a hole is never filled and would stay in each later ack
    // unless the receiver dropped the old range.
    for (const LinkRecord& r : sim.traffic()) {
      if (r.from_client) continue;
      for (const QuicAckFrame& ack : Parse(r, QUIC_VERSION_39).acks) {
        longest_ack = std::max<size_t>(longest_ack, ack.packets.NumIntervals());
      }
    }
    EXPECT_LT(longest_ack, 20u);
  }
}

TEST(QuicConnectionAckTest, LongRunsOfAckOnlyPacketsGetAPing) {
  struct Case {
    const char* name;
    QuicVersion version;
    std::string session_data;
    std::vector<int> packets_with_ping;  // 1-based among the client's packets
    int stream_packets;
    int asked;
  };
  // Forty ack-only packets reach the limit of twenty twice, so version 39 adds a ping to packets
  // 20 and 40. When the session answers the request with data, those two packets carry stream
  // frames and the ping is not needed, though the session was still asked twice. Version 38 does
  // not ask at all.
  const Case cases[] = {
      {"version 39", QUIC_VERSION_39, "", {20, 40}, 0, 2},
      {"version 38", QUIC_VERSION_38, "", {}, 0, 0},
      // A session that has something to send is asked first; no ping then.
      {"session sends data", QUIC_VERSION_39, "data", {}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandFedClient feed({}, 0, c.version, /*encrypted=*/true);
    feed.sim().client_session().data_for_ack = c.session_data;
    // Two pinging packets per ack: forty acks.
    for (int i = 0; i < 40; ++i) {
      feed.Deliver(PingFrames());
      feed.Deliver(PingFrames());
      feed.sim().RunFor(Ms(1));
    }
    std::vector<int> with_ping;
    int stream_packets = 0;
    int index = 0;
    for (const LinkRecord& r : feed.sim().traffic()) {
      if (!r.from_client) continue;
      // The index is raised before it is used and counts only the client's own packets, which
      // makes it match the 1-based numbers in the table.
      ++index;
      if (HasFrame(r, "ping", c.version)) with_ping.push_back(index);
      if (HasFrame(r, "stream", c.version)) ++stream_packets;
    }
    EXPECT_EQ(c.packets_with_ping, with_ping);
    EXPECT_EQ(c.stream_packets, stream_packets);
    EXPECT_EQ(c.asked, feed.sim().client_session().acks_needing_retransmittable_frame);
  }
}

TEST(QuicConnectionAckTest, RetransmissionTimeoutLimits) {
  struct Case {
    const char* name;
    QuicTagVector options;
    bool three_rto_flag;
    bool open_streams;
    const char* details;  // null: no time-out limit closes it
    size_t rto_count;
  };
  // The limit of three needs its flag and also needs the session to have no open streams; the
  // limit of five needs neither. With both options set, the lower limit closes first when it
  // applies, and otherwise the fifth timeout does.
  const Case cases[] = {
      {"no option", {}, true, false, nullptr, 0},
      {"5RTO", {k5RTO}, false, false, "5 consecutive retransmission timeouts", 4},
      {"3RTO", {k3RTO}, true, false, "3 consecutive retransmission timeouts", 2},
      {"3RTO without its flag", {k3RTO}, false, false, nullptr, 0},
      {"3RTO with open streams", {k3RTO}, true, true, nullptr, 0},
      {"3RTO with open streams and 5RTO",
       {k3RTO, k5RTO},
       true,
       true,
       "5 consecutive retransmission timeouts",
       4},
      {"3RTO and 5RTO", {k3RTO, k5RTO}, true, false, "3 consecutive retransmission timeouts", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedFlag<bool> flag(&FLAGS_quic_reloadable_flag_quic_enable_3rtos, c.three_rto_flag);
    Sim sim(Sim::Options{});
    NegotiateClient(sim.client(), c.options, 60);
    // The idle timeout of 59 seconds is longer than the 50 seconds of the run below. Without this
    // margin an idle close could end the connection and hide whether a retransmission limit was in
    // force.
    ASSERT_EQ(Secs(59), sim.client()->idle_network_timeout());
    // Nothing gets through either way.
    sim.set_drop_filter([](const LinkRecord&) { return true; });
    sim.client_session().Send("lost", false);
    sim.client_session().open_streams = c.open_streams;
    // The result is left unchecked because the rows without a limit are meant to run the full 50
    // seconds and stay open.
    sim.RunUntil([&] { return sim.client_session().closed; }, Secs(50));
    if (c.details == nullptr) {
      EXPECT_NE(QUIC_TOO_MANY_RTOS, sim.client_session().close_error);
      EXPECT_FALSE(sim.client_session().closed);
      // At least five timeouts must have been counted. This shows that the connection outlived
      // both limits and did not merely stop too soon to reach them.
      EXPECT_GE(sim.client()->GetStats().rto_count, 5u);
      continue;
    }
    ASSERT_TRUE(sim.client_session().closed);
    EXPECT_EQ(QUIC_TOO_MANY_RTOS, sim.client_session().close_error);
    EXPECT_EQ(c.details, sim.client_session().close_details);
    // The timeout that reaches the limit closes the connection instead of being counted, so a
    // limit of 5 leaves 4 and a limit of 3 leaves 2. The two tail loss probes sent before the
    // first timeout have their own counter and do not use up the limit.
    EXPECT_EQ(c.rto_count, sim.client()->GetStats().rto_count);
    EXPECT_EQ(2u, sim.client()->GetStats().tlp_count);
    // The traffic record also holds datagrams that the drop filter discards, so the close packet
    // can be found here although the peer does not receive it.
    EXPECT_TRUE(HasFrame(sim.traffic().back(), "close", QUIC_VERSION_39));
  }
}

TEST(QuicConnectionAckTest, EachDatagramMovesTheRetransmissionAlarmOnce) {
  struct Case {
    const char* name;
    double loss;
  };
  const Case cases[] = {{"clean", 0}, {"lossy", 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(20000);
    options.link.loss = c.loss;
    Sim sim(options);
    // Both ends send, so each datagram may carry data and an ack together, the case in which the
    // alarm could be set more than once.
    for (RecordingSession* session : {&sim.client_session(), &sim.server_session()}) {
      session->Send(std::string(100000, 'x'), true);
    }
    int most_per_datagram = 0;
    int armed_before = 0;
    int datagrams = 0;
    // The observer runs before and after each delivery. The first call stores how often the
    // receiver's alarm has been armed and the second takes the difference, so arming done between
    // deliveries, such as by a send, is left out.
    sim.set_delivery_observer([&](bool to_server, bool done) {
      const QuicAlarm* alarm =
          to_server ? sim.server()->retransmission_alarm() : sim.client()->retransmission_alarm();
      if (!done) {
        armed_before = SimulatorAlarmArmCount(alarm);
        return;
      }
      ++datagrams;
      most_per_datagram = std::max(most_per_datagram, SimulatorAlarmArmCount(alarm) - armed_before);
    });
    ASSERT_TRUE(sim.RunUntil(
        [&] { return sim.server_session().fin_received && sim.client_session().fin_received; },
        Secs(8)));
    EXPECT_GT(datagrams, 100);
    // The expected value is exactly 1: more means repeated arming within a datagram, while 0 would
    // mean that the observer saw no arming at all and the test proved nothing.
    EXPECT_EQ(1, most_per_datagram);
  }
}

TEST(QuicConnectionAckTest, DecimatedAcksOverARealTransfer) {
  struct Case {
    const char* name;
    QuicTagVector options;
    double most_acks_per_data_packet;
    double fewest_acks_per_data_packet;
  };
  // Take 450 data packets as an example. The first 100 give 50 acks and the other 350 about 35, so
  // the ratio is 85 / 450, or 0.19, just inside the upper bound of 0.2.
  const Case cases[] = {
      // One ack per two packets.
      {"default", {}, 0.55, 0.45},
      // One per two packets up to packet 100, then about one per ten.
      {"ACKD", {kACKD}, 0.2, 0.1},
      {"AKD4", {kAKD4}, 0.2, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(20000);
    Sim sim(options);
    // The client receives; its options decide how it acks.
    ApplyClientOptions(sim.client(), c.options);
    const std::string data(600000, 'd');
    sim.server_session().Send(data, true);
    ASSERT_TRUE(sim.RunUntil([&] { return sim.client_session().fin_received; }, Secs(10)));
    EXPECT_EQ(data, sim.client_session().received);
    int data_packets = 0;
    int acks = 0;
    for (const LinkRecord& r : sim.traffic()) {
      if (!r.from_client && HasFrame(r, "stream", QUIC_VERSION_39)) ++data_packets;
      if (r.from_client && HasFrame(r, "ack", QUIC_VERSION_39)) ++acks;
    }
    // The bounds hold only for a long transfer. With 200 packets the ratio would be about 60 / 200
    // = 0.3, because the undecimated first hundred would weigh too much.
    ASSERT_GT(data_packets, 400);
    const double ratio = static_cast<double>(acks) / data_packets;
    EXPECT_LE(ratio, c.most_acks_per_data_packet);
    EXPECT_GE(ratio, c.fewest_acks_per_data_packet);
  }
}

}  // namespace
}  // namespace test
}  // namespace net
