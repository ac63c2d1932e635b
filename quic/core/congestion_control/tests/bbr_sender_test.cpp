/*
 * Checks the BBR sender at two levels. The fixture and several table tests feed it sends,
 * acknowledgements and losses by hand, keeping the unacked map in step because the sender reads
 * the bytes in flight from it. The simulation tests instead run a whole sent packet manager over a
 * modelled link and watch the sender's mode and recovery state through an observer. A last test
 * seeds the model from cached network parameters. Table cases that change the sender's state build
 * a fresh sender each, so no case inherits the model of the one before.
 */
#include "quic/core/congestion_control/bbr_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_sent_packet_manager.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_unacked_packet_map.h"
#include "quic/test_tools/mock_clock.h"
#include "quic/test_tools/scripted_config.h"
#include "quic/test_tools/sent_packet_manager_simulator.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace net {
namespace {

using test::MakeSentPacket;

// Starting at one second keeps the test instants apart from QuicTime::Zero(), which QuicTime
// treats as not initialized.
const QuicTime kStart = QuicTime::Zero() + QuicTime::Delta::FromSeconds(1);
QuicTime AtMs(int64_t ms) { return kStart + QuicTime::Delta::FromMilliseconds(ms); }

// Makes the sender's random choice predictable: a test sets `value`, and each 64-bit draw returns
// it unchanged.
class FixedRandom : public QuicRandom {
 public:
  void RandBytes(void* data, size_t len) override { memset(data, 0, len); }
  uint64_t RandUint64() override { return value; }
  void Reseed(const void*, size_t) override {}
  uint64_t value = 0;
};

// Drives a BBR sender directly: the test says what is sent, acknowledged and
// lost; the unacked map and the RTT statistics follow as the manager keeps them.
class BbrSenderTest : public ::testing::Test {
 protected:
  BbrSenderTest() : sender_(&rtt_, &map_, 32, 2000, &random_) {}

  void Send(QuicTime at, QuicPacketNumber n, QuicPacketLength bytes = 1000) {
    SerializedPacket packet = MakeSentPacket(n, bytes, true);
    // Read before the packet joins the map, so the sender is told what was out without it: 0 for
    // the first packet, 1000 for the second.
    const QuicByteCount in_flight = map_.bytes_in_flight();
    sender_.OnPacketSent(at, in_flight, n, bytes, HAS_RETRANSMITTABLE_DATA);
    map_.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, at, true);
    ClearSerializedPacket(&packet);
  }
  void Event(QuicTime at, std::vector<QuicPacketNumber> acked,
             std::vector<QuicPacketNumber> lost = {}) {
    // Taken before any packet leaves the flight; the sender gets this earlier figure as an
    // argument and can read the later one from the map.
    const QuicByteCount prior = map_.bytes_in_flight();
    SendAlgorithmPacketList acked_list, lost_list;
    for (QuicPacketNumber n : acked) {
      const QuicTransmissionInfo* info = map_.GetTransmissionInfo(n);
      acked_list.push_back({n, info->bytes_sent});
      // One RTT sample per event, from the last packet listed. An event with losses alone leaves
      // the statistics untouched.
      if (n == acked.back()) rtt_.UpdateRtt(at - info->sent_time, QuicTime::Delta::Zero(), at);
    }
    for (QuicPacketNumber n : lost)
      lost_list.push_back({n, map_.GetTransmissionInfo(n)->bytes_sent});
    for (QuicPacketNumber n : acked) {
      map_.IncreaseLargestObserved(std::max(map_.largest_observed(), n));
      map_.RemoveFromInFlight(n);
      map_.RemoveRetransmittability(n);
      map_.GetMutableTransmissionInfo(n)->is_unackable = true;
    }
    for (QuicPacketNumber n : lost) map_.RemoveFromInFlight(n);
    // The map must already reflect the event, since the recovery window is computed from the bytes
    // still in flight. With ten packets of 1000 bytes out, losing one and then acknowledging three
    // and losing another leaves 5000. Obsolete entries are dropped only afterwards, when no packet
    // information is needed any more.
    sender_.OnCongestionEvent(!acked.empty(), prior, at, acked_list, lost_list);
    map_.RemoveObsoletePackets();
  }
  // One packet per round: sent, then acknowledged `rtt_ms` later.
  void RunRounds(int rounds, int64_t rtt_ms, QuicPacketNumber* next, int64_t* now_ms) {
    // The packet number and the clock live with the caller, so a second call carries on where the
    // first stopped. Each packet is sent at the instant the previous one was acknowledged, with
    // nothing else in flight.
    for (int i = 0; i < rounds; ++i) {
      Send(AtMs(*now_ms), *next);
      *now_ms += rtt_ms;
      Event(AtMs(*now_ms), {*next});
      ++*next;
    }
  }

  RttStats rtt_;
  QuicUnackedPacketMap map_;
  FixedRandom random_;
  // Declared last because it is given the addresses of the three members above: they are
  // constructed before it and destroyed after it.
  BbrSender sender_;
};

TEST_F(BbrSenderTest, InitialState) {
  EXPECT_EQ(32u * 1460, sender_.GetCongestionWindow());
  EXPECT_TRUE(sender_.InSlowStart());
  EXPECT_FALSE(sender_.InRecovery());
  EXPECT_EQ(kBBR, sender_.GetCongestionControlType());
  EXPECT_EQ(0u, sender_.GetSlowStartThreshold());
  EXPECT_EQ(BbrSender::STARTUP, sender_.mode());
  EXPECT_FLOAT_EQ(2.885f, sender_.pacing_gain());
  // One initial window per initial RTT of 100 ms, at the startup gain.
  EXPECT_EQ(10782976, sender_.PacingRate(0).ToBitsPerSecond());
  EXPECT_EQ(134787u, sender_.GetTargetCongestionWindow(2.885f));
  // A tenth of 46720 would be 4672 bytes, so the minimum window of 4 x 1460 = 5840 applies.
  EXPECT_EQ(5840u, sender_.GetTargetCongestionWindow(0.1f));
  EXPECT_EQ(100000, sender_.GetMinRtt().ToMicroseconds());
  // The value 4 lies past the last mode and must still give printable text.
  EXPECT_EQ("???", ModeToString(static_cast<BbrSender::Mode>(4)));
  EXPECT_EQ("PROBE_RTT", ModeToString(BbrSender::PROBE_RTT));
}

TEST_F(BbrSenderTest, FactoryBuildsOnlyBbr) {
  for (CongestionControlType type : {kCubic, kReno, kRenoBytes, kPCC, kBBR}) {
    std::unique_ptr<SendAlgorithmInterface> sender(
        SendAlgorithmInterface::Create(nullptr, &rtt_, &map_, type, &random_, nullptr, 10));
    EXPECT_EQ(type == kBBR, sender != nullptr) << type;
    if (sender) {
      EXPECT_EQ(10u * 1460, sender->GetCongestionWindow());
    }
  }
}

TEST_F(BbrSenderTest, StartupRoundsWithoutGrowthEndStartup) {
  // Every round delivers 1000 bytes in 50 ms, so only packet 1 raises the bandwidth. By default
  // three rounds without growth are needed, reached at packets 2, 3 and 4. The options shorten
  // this to one round or two, and with both set the two-round option wins.
  struct Case {
    std::vector<QuicTag> options;
    QuicPacketNumber full_at_packet;
  } cases[] = {
      {{}, 4},
      {{MakeQuicTag('1', 'R', 'T', 'T')}, 2},
      {{MakeQuicTag('2', 'R', 'T', 'T')}, 3},
      {{MakeQuicTag('1', 'R', 'T', 'T'), MakeQuicTag('2', 'R', 'T', 'T')}, 3},
  };
  for (const Case& c : cases) {
    RttStats rtt;
    QuicUnackedPacketMap map;
    FixedRandom random;
    BbrSender sender(&rtt, &map, 32, 2000, &random);
    test::ScriptedConfig config;
    config.requested_options.insert(c.options.begin(), c.options.end());
    sender.SetFromConfig(config, Perspective::IS_CLIENT);
    QuicPacketNumber reached = 0;
    // Six rounds are more than any case needs. If full bandwidth were not reported, `reached`
    // would stay 0 and the comparison below would fail instead of the loop running on.
    for (QuicPacketNumber n = 1; n <= 6 && reached == 0; ++n) {
      const QuicTime sent = AtMs(static_cast<int64_t>(n) * 100);
      SerializedPacket packet = MakeSentPacket(n, 1000, true);
      // Each packet is acknowledged 50 ms after its send and the next leaves 100 ms after it, so
      // nothing is in flight at any send.
      sender.OnPacketSent(sent, 0, n, 1000, HAS_RETRANSMITTABLE_DATA);
      map.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, sent, true);
      ClearSerializedPacket(&packet);
      const QuicTime acked = sent + QuicTime::Delta::FromMilliseconds(50);
      rtt.UpdateRtt(acked - sent, QuicTime::Delta::Zero(), acked);
      map.IncreaseLargestObserved(n);
      map.RemoveFromInFlight(n);
      sender.OnCongestionEvent(true, 1000, acked, {{n, 1000}}, {});
      if (sender.full_bandwidth_reached()) reached = n;
    }
    EXPECT_EQ(c.full_at_packet, reached) << c.options.size();
    // Nothing in flight: DRAIN ends in the same event.
    EXPECT_EQ(BbrSender::PROBE_BW, sender.mode());
  }
}

TEST_F(BbrSenderTest, ProbeBandwidthNeverStartsInTheDrainingPhase) {
  // The cycle has eight phases, and index 1 is the one that must not be chosen. The draw is
  // reduced modulo 7 and results from 1 up move one place on: 0 stays 0, 1 becomes 2, 6 becomes 7.
  // Draws 7 and 13 check the reduction, as they leave 0 and 6 and so give indexes 0 and 7.
  struct Case {
    uint64_t draw;
    int index;
    float gain;
  } cases[] = {{0, 0, 1.25f}, {1, 2, 1.f}, {6, 7, 1.f}, {7, 0, 1.25f}, {13, 7, 1.f}};
  for (const Case& c : cases) {
    RttStats rtt;
    QuicUnackedPacketMap map;
    FixedRandom random;
    random.value = c.draw;
    BbrSender sender(&rtt, &map, 32, 2000, &random);
    test::ScriptedConfig config;
    // With this option one round without growth ends startup, so two packets are enough to reach
    // PROBE_BW, where the random draw is used.
    config.requested_options.insert(MakeQuicTag('1', 'R', 'T', 'T'));
    sender.SetFromConfig(config, Perspective::IS_CLIENT);
    for (QuicPacketNumber n = 1; n <= 2; ++n) {
      const QuicTime sent = AtMs(static_cast<int64_t>(n) * 100);
      SerializedPacket packet = MakeSentPacket(n, 1000, true);
      sender.OnPacketSent(sent, 0, n, 1000, HAS_RETRANSMITTABLE_DATA);
      map.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, sent, true);
      ClearSerializedPacket(&packet);
      map.RemoveFromInFlight(n);
      sender.OnCongestionEvent(true, 1000, sent + QuicTime::Delta::FromMilliseconds(50),
                               {{n, 1000}}, {});
    }
    ASSERT_EQ(BbrSender::PROBE_BW, sender.mode());
    EXPECT_EQ(c.index, sender.gain_cycle_index()) << c.draw;
    EXPECT_FLOAT_EQ(c.gain, sender.pacing_gain()) << c.draw;
    EXPECT_FLOAT_EQ(2.0f, sender.congestion_window_gain());
  }
}

TEST_F(BbrSenderTest, RecoveryStatesAndWindows) {
  // Ten packets of 1000 bytes go out together. The steps below share this one sender, so each
  // expected window depends on all the events before it.
  for (QuicPacketNumber n = 1; n <= 10; ++n) Send(AtMs(0), n);
  struct Step {
    int64_t at_ms;
    std::vector<QuicPacketNumber> send;
    std::vector<QuicPacketNumber> acked;
    std::vector<QuicPacketNumber> lost;
    BbrSender::RecoveryState state;
    QuicByteCount recovery_window;  // 0 when not in recovery
  } steps[] = {
      // Losses without acknowledgements never enter recovery.
      {90, {}, {}, {10}, BbrSender::NOT_IN_RECOVERY, 0},
      // 5000 in flight after this event, 3000 acked: conservation.
      {100, {}, {1, 2, 3}, {4}, BbrSender::CONSERVATION, 5000 + 3000},
      // 4000 + 1000 is below the minimum window.
      {110, {}, {5}, {}, BbrSender::CONSERVATION, 5840},
      {120, {11, 12}, {}, {}, BbrSender::CONSERVATION, 5840},
      // The next round, with a loss: growth, bytes in flight + 2 x acked.
      {200, {}, {11}, {6}, BbrSender::GROWTH, 4000 + 2 * 1000},
      // Not above the packet sent last at the loss (12): still growing.
      {210, {13}, {12}, {}, BbrSender::GROWTH, 4000 + 2 * 1000},
      {220, {}, {13}, {}, BbrSender::NOT_IN_RECOVERY, 0},
  };
  // Sends come before the event of the same step. In the step at 210 ms packet 13 is therefore
  // already in flight when 12 is acknowledged: 7, 8, 9 and 13 make up the 4000 bytes.
  for (const Step& s : steps) {
    for (QuicPacketNumber n : s.send) Send(AtMs(s.at_ms), n);
    if (!s.acked.empty() || !s.lost.empty()) Event(AtMs(s.at_ms), s.acked, s.lost);
    EXPECT_EQ(s.state, sender_.recovery_state()) << s.at_ms;
    if (s.state != BbrSender::NOT_IN_RECOVERY) {
      EXPECT_EQ(s.recovery_window, sender_.recovery_window()) << s.at_ms;
      // During recovery the recovery window is an upper bound on the congestion window, whatever
      // the model would allow.
      EXPECT_LE(sender_.GetCongestionWindow(), s.recovery_window) << s.at_ms;
    }
  }
}

TEST_F(BbrSenderTest, MinRttExpiresStrictlyAfterTenSecondsAndProbeRttDrainsFirst) {
  // Two limits are tested on both sides. The minimum RTT is still valid at exactly 10 s and
  // expired one microsecond later. Once in PROBE_RTT, the exit is scheduled only when the bytes in
  // flight are below 7292, which is 1452 above the 5840-byte window: 7291 passes, 7292 does not.
  struct Case {
    int64_t event_after_us;
    QuicPacketLength outstanding;
    BbrSender::Mode mode;
    bool exit_scheduled;
  } cases[] = {
      {10000000, 1000, BbrSender::STARTUP, false},
      {10000001, 1000, BbrSender::PROBE_RTT, true},
      {10000001, 7291, BbrSender::PROBE_RTT, true},
      {10000001, 7292, BbrSender::PROBE_RTT, false},
  };
  for (const Case& c : cases) {
    RttStats rtt;
    QuicUnackedPacketMap map;
    FixedRandom random;
    BbrSender sender(&rtt, &map, 32, 2000, &random);
    auto send = [&](QuicTime at, QuicPacketNumber n, QuicPacketLength bytes) {
      SerializedPacket packet = MakeSentPacket(n, bytes, true);
      sender.OnPacketSent(at, map.bytes_in_flight(), n, bytes, HAS_RETRANSMITTABLE_DATA);
      map.AddSentPacket(&packet, 0, NOT_RETRANSMISSION, at, true);
      ClearSerializedPacket(&packet);
    };
    auto ack = [&](QuicTime at, QuicPacketNumber n) {
      const QuicByteCount prior = map.bytes_in_flight();
      // The size and the prior flight are read before the packet is removed, as both describe the
      // state the acknowledgement found.
      const QuicPacketLength bytes = map.GetTransmissionInfo(n)->bytes_sent;
      map.RemoveFromInFlight(n);
      sender.OnCongestionEvent(true, prior, at, {{n, bytes}}, {});
    };
    send(AtMs(0), 1, 1000);
    ack(AtMs(50), 1);  // min RTT 50 ms set at 50 ms
    send(AtMs(60), 2, 1000);
    // Packet 3 is left unacknowledged, so after the acknowledgement of packet 2 exactly
    // `outstanding` bytes remain in flight.
    send(AtMs(60), 3, c.outstanding);
    const QuicTime event = AtMs(50) + QuicTime::Delta::FromMicroseconds(c.event_after_us);
    ack(event, 2);  // a 50 ms-plus sample, no new minimum
    EXPECT_EQ(c.mode, sender.mode()) << c.event_after_us << " " << c.outstanding;
    EXPECT_EQ(c.exit_scheduled, sender.probe_rtt_exit_time().IsInitialized());
    if (c.exit_scheduled) {
      // The 200 ms count from the event that found the flight drained, not from the last minimum
      // RTT.
      EXPECT_EQ(event + QuicTime::Delta::FromMilliseconds(200), sender.probe_rtt_exit_time());
    }
    if (c.mode == BbrSender::PROBE_RTT) {
      EXPECT_EQ(5840u, sender.GetCongestionWindow());
      EXPECT_FLOAT_EQ(1.f, sender.pacing_gain());
    }
  }
}

TEST_F(BbrSenderTest, ApplicationLimitedOnlyBelowTheWindow) {
  Send(AtMs(0), 5);
  // A full window means the network is the limit, not the application, so this call must not open
  // a phase.
  sender_.OnApplicationLimited(sender_.GetCongestionWindow());
  EXPECT_EQ(0u, sender_.ExportDebugState().end_of_app_limited_phase);
  sender_.OnApplicationLimited(1000);
  // With 1000 bytes in flight there is room left, and the phase runs up to the last packet sent,
  // number 5.
  EXPECT_EQ(5u, sender_.ExportDebugState().end_of_app_limited_phase);
}

TEST_F(BbrSenderTest, DebugStateCarriesTheRoundAndStartupCounters) {
  // One packet per 50 ms round: the bandwidth never grows by a quarter after
  // the first round, so the fourth round start reaches full bandwidth.
  QuicPacketNumber next = 1;
  int64_t now_ms = 0;
  RunRounds(3, 50, &next, &now_ms);
  BbrSender::DebugState state = sender_.ExportDebugState();
  EXPECT_EQ(3u, state.round_trip_counter);
  // The first round counts as growth from zero, so of three rounds only the second and third are
  // without gain.
  EXPECT_EQ(2u, state.rounds_without_gain);
  EXPECT_FALSE(state.full_bandwidth_reached);
  RunRounds(1, 50, &next, &now_ms);
  state = sender_.ExportDebugState();
  EXPECT_EQ(4u, state.round_trip_counter);
  EXPECT_EQ(3u, state.rounds_without_gain);
  EXPECT_TRUE(state.full_bandwidth_reached);
}

// The text shows the stored minimum RTT, still 0 before any sample, whereas GetMinRtt() falls back
// to the initial 100 ms. The window of 46720 bytes is 32 x 1460.
TEST_F(BbrSenderTest, DebugText) {
  EXPECT_EQ(
      "Mode: STARTUP\n"
      "Maximum bandwidth: 0 bits/s (0 bytes/s)\n"
      "Round trip counter: 0\n"
      "Gain cycle index: 0\n"
      "Congestion window: 46720 bytes\n"
      "(startup) Bandwidth at last round: 0 bits/s (0 bytes/s)\n"
      "(startup) Rounds without gain: 0\n"
      "Minimum RTT: 0us\n"
      "Minimum RTT timestamp: 0\n"
      "Last sample is app-limited: no",
      sender_.GetDebugState());
}

// The whole cycle on a simulated 10 Mbit/s, 50 ms link, through the sent packet
// manager with pacing.
TEST(BbrSimulationTest, ModesFollowStartupDrainProbeBandwidthProbeRtt) {
  test::MockClock clock;
  QuicConnectionStats stats;
  QuicSentPacketManager manager(Perspective::IS_CLIENT, &clock, &stats, kBBR, LOSS_DETECTION_FACK);
  manager.SetFromConfig(test::ScriptedConfig());
  manager.SetHandshakeConfirmed();
  ASSERT_TRUE(manager.using_pacing());
  test::SentPacketManagerSimulator::Link link;
  link.bandwidth = QuicBandwidth::FromKBitsPerSecond(10000);
  link.rtt = QuicTime::Delta::FromMilliseconds(50);
  test::SentPacketManagerSimulator simulator(&clock, &manager, link);
  // The cast is unchecked and relies on the manager having been built with kBBR above.
  const BbrSender* bbr = static_cast<const BbrSender*>(manager.GetSendAlgorithm());

  struct Change {
    BbrSender::Mode mode;
    QuicTime at;
  };
  // Seeding the list with the current mode lets the observer compare with back() from its first
  // call and makes STARTUP entry 0.
  std::vector<Change> changes{{bbr->mode(), clock.Now()}};
  QuicByteCount probe_rtt_largest_window = 0;
  simulator.set_observer([&] {
    if (bbr->mode() != changes.back().mode) changes.push_back({bbr->mode(), clock.Now()});
    if (bbr->mode() == BbrSender::PROBE_RTT) {
      probe_rtt_largest_window = std::max(probe_rtt_largest_window, bbr->GetCongestionWindow());
    }
  });
  // Twelve seconds leave room for startup, the ten-second life of the minimum RTT and the probe
  // that follows. A much shorter run would end before PROBE_RTT.
  simulator.RunFor(QuicTime::Delta::FromSeconds(12));

  std::vector<BbrSender::Mode> modes;
  for (const Change& c : changes) modes.push_back(c.mode);
  // An ASSERT, because the checks below index the list up to entry 4. Entry 1 is the start of
  // DRAIN, 3 the start of PROBE_RTT and 4 the return to PROBE_BW.
  ASSERT_EQ((std::vector<BbrSender::Mode>{BbrSender::STARTUP, BbrSender::DRAIN, BbrSender::PROBE_BW,
                                          BbrSender::PROBE_RTT, BbrSender::PROBE_BW}),
            modes);
  EXPECT_TRUE(bbr->full_bandwidth_reached());
  // Startup finds the bottleneck within a second.
  EXPECT_LT(changes[1].at - changes[0].at, QuicTime::Delta::FromSeconds(1));
  // The minimum RTT seen in startup expires ten seconds later.
  EXPECT_GT(changes[3].at - changes[1].at, QuicTime::Delta::FromSeconds(9));
  // The probe lasts its 200 ms once the window drained, plus at most a few rounds.
  const QuicTime::Delta probe = changes[4].at - changes[3].at;
  EXPECT_GE(probe, QuicTime::Delta::FromMilliseconds(200));
  EXPECT_LT(probe, QuicTime::Delta::FromMilliseconds(500));
  EXPECT_EQ(5840u, probe_rtt_largest_window);
  const int64_t estimate = manager.BandwidthEstimate().ToKBitsPerSecond();
  EXPECT_GT(estimate, 9000);
  EXPECT_LE(estimate, 10100);
  // Dividing and multiplying by 1000 drops the part below a millisecond, so 50000 to 50999 us
  // pass.
  EXPECT_EQ(50000, bbr->GetMinRtt().ToMicroseconds() / 1000 * 1000);
  EXPECT_EQ(0u, simulator.packets_dropped());
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// A shallow bottleneck queue overflows in start-up: the losses are recovered,
// BBR passes through recovery and the whole transfer is acknowledged.
TEST(BbrSimulationTest, ShallowQueueLossesAreRecovered) {
  // The limits are in bytes, for 30 and 8 packets of 1200. The case with 0 expects no drops at
  // all.
  struct Case {
    QuicByteCount queue_limit;
    bool expect_losses;
  } cases[] = {{0, false}, {30 * 1200, true}, {8 * 1200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue_limit);
    test::MockClock clock;
    QuicConnectionStats stats;
    QuicSentPacketManager manager(Perspective::IS_CLIENT, &clock, &stats, kBBR,
                                  LOSS_DETECTION_FACK);
    manager.SetFromConfig(test::ScriptedConfig());
    manager.SetHandshakeConfirmed();
    test::SentPacketManagerSimulator::Link link;
    link.queue_limit_bytes = c.queue_limit;
    test::SentPacketManagerSimulator simulator(&clock, &manager, link);
    const BbrSender* bbr = static_cast<const BbrSender*>(manager.GetSendAlgorithm());
    bool entered_recovery = false;
    // Recovery is over by the end of the run, so it has to be latched while the simulation is
    // going on.
    simulator.set_observer([&] { entered_recovery |= bbr->InRecovery(); });
    simulator.set_bytes_to_send(2000 * 1200);
    simulator.RunFor(QuicTime::Delta::FromSeconds(10));
    EXPECT_EQ(c.expect_losses, simulator.packets_dropped() > 0);
    EXPECT_EQ(c.expect_losses, entered_recovery);
    // Not an equality: a packet may be declared lost and sent again although the link did not drop
    // it.
    EXPECT_GE(simulator.retransmissions_sent(), simulator.packets_dropped());
    // The transfer is exactly 2000 packets of 1200 bytes, so anything sent beyond that must be a
    // retransmission.
    EXPECT_EQ(2000u + simulator.retransmissions_sent(), simulator.packets_sent());
    EXPECT_FALSE(manager.HasUnackedPackets());
    EXPECT_FALSE(bbr->InRecovery());
    EXPECT_TRUE(bbr->full_bandwidth_reached());
  }
}

}  // namespace
}  // namespace net

namespace net {
namespace {

TEST(BbrResumptionTest, CachedParametersSeedTheModelOnlyWithTheFlag) {
  // The cached bandwidths are in bytes per second: 10000 becomes 80000 bits/s, and the maximum of
  // 20000 becomes 160000 when it is asked for. Without a positive cached RTT the initial 100 ms
  // stays in force.
  struct Case {
    bool flag;
    bool max_bandwidth;
    int32_t min_rtt_ms;
    int64_t bandwidth_bps;
    int64_t min_rtt_us;
  } cases[] = {
      {false, false, 30, 0, 100000},  // off by default: nothing
      {true, false, 30, 80000, 30000},  {true, true, 30, 160000, 30000},
      {true, false, 0, 80000, 100000},   // no minimum RTT given
      {true, false, -5, 80000, 100000},  // a negative one is ignored
  };
  for (const Case& c : cases) {
    const bool saved = FLAGS_quic_reloadable_flag_quic_bbr_bandwidth_resumption;
    FLAGS_quic_reloadable_flag_quic_bbr_bandwidth_resumption = c.flag;
    RttStats rtt;
    QuicUnackedPacketMap map;
    BbrSender sender(&rtt, &map, 32, 2000, QuicRandom::GetInstance());
    CachedNetworkParameters params;
    params.set_bandwidth_estimate_bytes_per_second(10000);
    params.set_max_bandwidth_estimate_bytes_per_second(20000);
    params.set_min_rtt_ms(c.min_rtt_ms);
    sender.ResumeConnectionState(params, c.max_bandwidth);
    // Restored as soon as the call that depends on it is done, so neither the next case nor
    // another test sees the changed global.
    FLAGS_quic_reloadable_flag_quic_bbr_bandwidth_resumption = saved;
    EXPECT_EQ(c.bandwidth_bps, sender.BandwidthEstimate().ToBitsPerSecond()) << c.min_rtt_ms;
    EXPECT_EQ(c.min_rtt_us, sender.GetMinRtt().ToMicroseconds()) << c.min_rtt_ms;
  }
}

}  // namespace
}  // namespace net
