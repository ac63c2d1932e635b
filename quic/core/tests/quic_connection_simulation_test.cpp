// Whole-connection scenarios on the deterministic simulator: a client sends
// over a bottleneck of set bandwidth and delay, and its pacing, RTT estimate
// and loss detection are checked against what the link did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "quic/core/congestion_control/bbr_sender.h"
#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/quic_tag.h"
#include "quic/core/tests/quic_connection_test_util.h"

namespace net {
namespace test {
namespace {

using Sim = QuicConnectionSimulator;

int64_t Us(QuicTime t) { return (t - QuicTime::Zero()).ToMicroseconds(); }
int64_t Us(QuicTime::Delta d) { return d.ToMicroseconds(); }

struct SentRecord {
  QuicPacketNumber number;
  QuicPacketNumber original;
  TransmissionType type;
  int64_t time_us;
  QuicPacketLength bytes;
  bool retransmittable;
  // Pacing state in force when the packet left.
  uint32_t burst_tokens;
  QuicBandwidth pacing_rate;
  QuicBandwidth bandwidth_estimate;
  BbrSender::Mode mode;
};

struct AckRecord {
  QuicPacketNumber largest;
  // The time-based loss delay in force after this ack's RTT update.
  int64_t loss_delay_us;
  int64_t ack_delay_us;
  int64_t receive_us;
  bool rtt_updated;
  int64_t latest_rtt_us;
  int64_t min_rtt_us;
  int64_t smoothed_rtt_us;
};

struct LossRecord {
  QuicPacketNumber number;
  int64_t time_us;
};

// What the client's connection did, read from its own debug hooks at the
// moment each event happened.
class ClientObserver : public QuicConnectionDebugVisitor {
 public:
  explicit ClientObserver(QuicConnection* connection) : connection_(connection) {
    connection_->set_debug_visitor(this);
  }
  ~ClientObserver() override { connection_->set_debug_visitor(nullptr); }

  void OnPacketSent(const SerializedPacket& packet, QuicPacketNumber original,
                    TransmissionType type, QuicTime sent_time) override {
    // Called before the sent packet manager hears of the packet, so the pacing
    // state is the one this packet is sent under.
    const QuicSentPacketManager& manager = connection_->sent_packet_manager();
    const auto* bbr = static_cast<const BbrSender*>(manager.GetSendAlgorithm());
    sent.push_back(
        {packet.packet_number, original, type, Us(sent_time), packet.encrypted_length,
         !packet.retransmittable_frames.empty(), manager.pacing_sender().burst_tokens(),
         manager.pacing_sender().PacingRate(manager.GetBytesInFlight() + packet.encrypted_length),
         manager.BandwidthEstimate(), bbr->mode()});
  }
  void OnIncomingAck(const QuicAckFrame& ack, QuicTime receive_time, QuicPacketNumber,
                     bool rtt_updated, QuicPacketNumber) override {
    const RttStats* rtt = connection_->sent_packet_manager().GetRttStats();
    const int64_t max_rtt = std::max(Us(rtt->previous_srtt()), Us(rtt->latest_rtt()));
    acks.push_back({ack.largest_observed, std::max<int64_t>(5000, max_rtt + max_rtt / 4),
                    Us(ack.ack_delay_time), Us(receive_time), rtt_updated, Us(rtt->latest_rtt()),
                    Us(rtt->min_rtt()), Us(rtt->smoothed_rtt())});
  }
  void OnPacketLoss(QuicPacketNumber number, TransmissionType, QuicTime time) override {
    losses.push_back({number, Us(time)});
  }

  const SentRecord* Find(QuicPacketNumber number) const {
    for (const SentRecord& s : sent) {
      if (s.number == number) return &s;
    }
    return nullptr;
  }
  std::vector<const SentRecord*> DataPackets() const {
    std::vector<const SentRecord*> out;
    for (const SentRecord& s : sent) {
      if (s.retransmittable) out.push_back(&s);
    }
    return out;
  }

  std::vector<SentRecord> sent;
  std::vector<AckRecord> acks;
  std::vector<LossRecord> losses;

 private:
  QuicConnection* connection_;
};

// Keeps the client's stream busy: tops its queue up so that it is never
// short of data, and the sending rate is the connection's own.
void RunBulkTransfer(Sim& sim, QuicTime::Delta duration) {
  const QuicTime end = sim.clock().Now() + duration;
  while (sim.clock().Now() < end) {
    if (sim.client_session().pending_data.size() < 100000) {
      sim.client_session().Send(std::string(200000, 'b'), false);
    }
    sim.RunFor(Ms(50));
  }
}

// Pacing over a bottleneck: after the initial burst every data packet leaves
// on the pacing schedule, whose step is the packet's transfer time at the
// pacing rate in force; once BBR probes the bandwidth that rate is its gain
// times an estimate that matches the link.
TEST(QuicConnectionSimulationTest, PacketsLeaveOnThePacingSchedule) {
  struct Case {
    const char* name;
    int64_t bandwidth_kbps;
    int64_t one_way_ms;
    int64_t max_pacing_kbps;  // 0: no cap
  };
  const Case cases[] = {
      {"4 Mbit/s, 40 ms", 4000, 20, 0},
      {"10 Mbit/s, 20 ms", 10000, 10, 0},
      {"1.5 Mbit/s, 100 ms", 1500, 50, 0},
      {"10 Mbit/s capped at 2 Mbit/s", 10000, 20, 2000},
  };
  // A packet may leave this much before its slot rather than wait for it.
  constexpr int64_t kGranularityUs = 1000;
  constexpr uint32_t kInitialBurst = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(c.bandwidth_kbps);
    options.link.one_way_delay = Ms(c.one_way_ms);
    Sim sim(options);
    if (c.max_pacing_kbps > 0) {
      sim.client()->SetMaxPacingRate(QuicBandwidth::FromKBitsPerSecond(c.max_pacing_kbps));
    }
    ClientObserver observer(sim.client());
    RunBulkTransfer(sim, Secs(4));
    ASSERT_FALSE(sim.client_session().closed);
    ASSERT_TRUE(observer.losses.empty()) << "the bottleneck queue is unlimited";
    ASSERT_FALSE(observer.acks.empty());
    const std::vector<const SentRecord*> data = observer.DataPackets();
    ASSERT_GT(data.size(), 200u);

    // The initial burst: ten packets on their burst tokens, at one instant;
    // the tokens never come back while data stays in flight.
    for (uint32_t i = 0; i < kInitialBurst; ++i) {
      EXPECT_EQ(data[i]->burst_tokens, kInitialBurst - i) << i;
      EXPECT_EQ(data[i]->time_us, data[0]->time_us) << i;
    }
    for (size_t i = kInitialBurst; i < data.size(); ++i) {
      ASSERT_EQ(data[i]->burst_tokens, 0u) << "packet " << data[i]->number;
    }

    // From the first paced packet on, no run of packets ever leaves faster
    // than the schedule allows: the time from packet k to packet m is at least
    // the sum of their transfer times, less one timer granularity.
    int64_t schedule_us = 0;  // transfer times of the paced packets so far
    int64_t latest_start = INT64_MIN;
    for (size_t i = kInitialBurst; i < data.size(); ++i) {
      const int64_t position = data[i]->time_us - schedule_us;
      latest_start = std::max(latest_start, position);
      ASSERT_GE(position, latest_start - kGranularityUs) << "burst at packet " << data[i]->number;
      schedule_us += Us(data[i]->pacing_rate.TransferTime(data[i]->bytes));
    }

    // Until the first acknowledgement arrives nothing but pacing holds the
    // packets back (the window is wider than the burst and the paced part),
    // so each follows the one before by exactly its transfer time.
    const int64_t first_ack_us = observer.acks.front().receive_us;
    size_t exact = 0;
    for (size_t i = kInitialBurst + 1; i < data.size() && data[i]->time_us < first_ack_us; ++i) {
      const int64_t step = Us(data[i - 1]->pacing_rate.TransferTime(data[i - 1]->bytes));
      ASSERT_GT(step, kGranularityUs);
      EXPECT_EQ(data[i]->time_us - data[i - 1]->time_us, step) << "packet " << data[i]->number;
      ++exact;
    }
    EXPECT_GE(exact, 5u);

    // Probing the bandwidth: the pacing rate is a gain of 5/4, 3/4 or 1 on
    // the estimate (or the cap), and the estimate is the bottleneck rate.
    const int64_t limit_bps =
        (c.max_pacing_kbps > 0 ? std::min(c.max_pacing_kbps, c.bandwidth_kbps) : c.bandwidth_kbps) *
        1000;
    std::set<int> gains_seen;
    const SentRecord* first_probe = nullptr;
    const SentRecord* last_probe = nullptr;
    QuicByteCount probe_bytes = 0;
    for (const SentRecord* s : data) {
      if (s->mode != BbrSender::PROBE_BW) continue;
      if (first_probe == nullptr) first_probe = s;
      if (s != first_probe) probe_bytes += s->bytes;
      last_probe = s;
      const double estimate = static_cast<double>(s->bandwidth_estimate.ToBitsPerSecond());
      const double rate = static_cast<double>(s->pacing_rate.ToBitsPerSecond());
      if (c.max_pacing_kbps > 0) {
        // The initial burst, sent faster than the cap, may still be the best
        // sample; the cap keeps the rate in bounds all the same.
        EXPECT_LE(rate, c.max_pacing_kbps * 1000.0) << "packet " << s->number;
      } else {
        EXPECT_GE(estimate, 0.97 * limit_bps) << "packet " << s->number;
        EXPECT_LE(estimate, 1.001 * limit_bps) << "packet " << s->number;
      }
      bool matched = false;
      for (int gain_percent : {75, 100, 125}) {
        double expected = estimate * gain_percent / 100;
        if (c.max_pacing_kbps > 0) expected = std::min(expected, c.max_pacing_kbps * 1000.0);
        if (std::abs(rate - expected) <= expected * 1e-4) {
          gains_seen.insert(gain_percent);
          matched = true;
        }
      }
      EXPECT_TRUE(matched) << "packet " << s->number << " rate " << rate << " estimate "
                           << estimate;
    }
    ASSERT_NE(first_probe, nullptr) << "never left start-up";
    if (c.max_pacing_kbps == 0) EXPECT_EQ(gains_seen.size(), 3u) << "a whole gain cycle";
    // Over the probing stretch the client sends at the bottleneck rate.
    const double seconds = (last_probe->time_us - first_probe->time_us) / 1e6;
    ASSERT_GT(seconds, 1.0);
    const double sent_bps = probe_bytes * 8 / seconds;
    EXPECT_GT(sent_bps, 0.95 * limit_bps);
    EXPECT_LT(sent_bps, 1.03 * limit_bps);
  }
}

// RTT measurement over an idle bottleneck. A flight of two packets (a full
// one and a short one) leaves at once and its second packet is acked at once,
// so the sample is the link's round trip plus the serialisation of the flight
// and of the ack; a lone packet's ack is held back, and the delay the peer
// reports is taken off the sample but not off the minimum. A bulk start first
// fills the queue, so that the estimates have something to converge from.
TEST(QuicConnectionSimulationTest, RttEstimatesConvergeToThePathDelay) {
  struct Case {
    const char* name;
    int64_t bandwidth_kbps;
    int64_t one_way_ms;
    size_t flight_bytes;
    size_t flight_packets;
  };
  const Case cases[] = {
      {"4 Mbit/s, 40 ms, two packets", 4000, 20, 1400, 2},
      {"1 Mbit/s, 100 ms, two packets", 1000, 50, 1400, 2},
      {"20 Mbit/s, 10 ms, two packets", 20000, 5, 1400, 2},
      {"4 Mbit/s, 40 ms, one packet with a delayed ack", 4000, 20, 100, 1},
  };
  constexpr int kRounds = 60;
  // Well apart, and all within the connection's 15 s life without a handshake.
  const QuicTime::Delta kRoundGap = Ms(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    const QuicBandwidth bandwidth = QuicBandwidth::FromKBitsPerSecond(c.bandwidth_kbps);
    options.link.bandwidth = bandwidth;
    options.link.one_way_delay = Ms(c.one_way_ms);
    Sim sim(options);
    ClientObserver observer(sim.client());
    const RttStats* rtt = sim.client()->sent_packet_manager().GetRttStats();

    sim.client_session().Send(std::string(60000, 'q'), false);
    ASSERT_TRUE(sim.RunUntil(
        [&] {
          return sim.client_session().pending_data.empty() &&
                 sim.client()->sent_packet_manager().GetBytesInFlight() == 0;
        },
        Secs(10)));
    sim.RunFor(kRoundGap);
    const int64_t queued_srtt = Us(rtt->smoothed_rtt());
    const int64_t queued_min = Us(rtt->min_rtt());

    // The path's samples vary by a few bytes of ack from flight to flight.
    int64_t smallest_path = INT64_MAX;
    int64_t largest_path = 0;
    int64_t smallest_raw = INT64_MAX;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      const size_t sent_before = observer.sent.size();
      const size_t acks_before = observer.acks.size();
      const size_t traffic_before = sim.traffic().size();
      const int64_t start = Us(sim.clock().Now());
      sim.client_session().Send(std::string(c.flight_bytes, 'r'), false);
      sim.RunFor(kRoundGap);

      // The flight leaves at one instant (the idle connection got its burst
      // back with the first packet).
      std::vector<const SentRecord*> flight;
      for (size_t i = sent_before; i < observer.sent.size(); ++i) {
        if (observer.sent[i].retransmittable) flight.push_back(&observer.sent[i]);
      }
      ASSERT_EQ(flight.size(), c.flight_packets);
      for (const SentRecord* f : flight) EXPECT_EQ(f->time_us, start);
      // The server's one ack of it.
      const LinkRecord* ack_datagram = nullptr;
      for (size_t i = traffic_before; i < sim.traffic().size(); ++i) {
        if (sim.traffic()[i].from_client) continue;
        ASSERT_EQ(ack_datagram, nullptr) << "one answer per flight";
        ack_datagram = &sim.traffic()[i];
      }
      ASSERT_NE(ack_datagram, nullptr);
      ASSERT_EQ(observer.acks.size(), acks_before + 1);
      const AckRecord& ack = observer.acks.back();
      ASSERT_EQ(ack.largest, flight.back()->number);
      ASSERT_TRUE(ack.rtt_updated);
      if (c.flight_packets == 2) {
        EXPECT_EQ(ack.ack_delay_us, 0) << "the second packet is acked at once";
      } else {
        EXPECT_GT(ack.ack_delay_us, 0) << "a lone packet's ack waits";
      }

      // Round trip plus serialisation of the flight and of the ack, from the
      // configured link alone.
      int64_t path =
          2 * c.one_way_ms * 1000 + Us(bandwidth.TransferTime(ack_datagram->bytes.size()));
      for (const SentRecord* f : flight) path += Us(bandwidth.TransferTime(f->bytes));
      // The simulator's timeline: sent to acked is the path plus the time the
      // server held its ack, which is the delay it reports.
      const int64_t raw = ack.receive_us - flight.back()->time_us;
      EXPECT_EQ(raw, path + ack.ack_delay_us);
      EXPECT_EQ(ack.latest_rtt_us, path);
      smallest_path = std::min(smallest_path, path);
      largest_path = std::max(largest_path, path);
      smallest_raw = std::min(smallest_raw, raw);
      EXPECT_EQ(ack.min_rtt_us, std::min(queued_min, smallest_raw));
      // The smoothed RTT loses 1/8 of its distance to the sample each time,
      // give or take a microsecond of rounding per step and the spread of the
      // samples.
      const double bound =
          std::abs(static_cast<double>(queued_srtt - path)) * std::pow(0.875, round + 1) + 8 +
          (largest_path - smallest_path);
      EXPECT_LE(std::abs(static_cast<double>(ack.smoothed_rtt_us - path)), bound);
    }
    // The queue of the start had made the smoothed RTT larger than the path.
    EXPECT_GT(queued_srtt, largest_path + 2000);
    EXPECT_LE(Us(rtt->smoothed_rtt()), largest_path + 8);
    EXPECT_GE(Us(rtt->smoothed_rtt()), smallest_path - 8);
    if (c.flight_packets == 2) {
      // The minimum came down from the queued start to the path itself.
      EXPECT_GT(queued_min, smallest_path);
      EXPECT_EQ(Us(rtt->min_rtt()), smallest_path);
    } else {
      // Every raw sample held the ack delay: the minimum is still the start's.
      EXPECT_EQ(Us(rtt->min_rtt()), queued_min);
    }
  }
}

// Scripted drops of a transfer's first transmissions: exactly the dropped
// packets are declared lost, each when the rule of the loss detection in use
// says so, and each is sent again once.
TEST(QuicConnectionSimulationTest, ScriptedDropsAreTheLostPackets) {
  struct Case {
    const char* name;
    QuicTagVector options;
    std::set<QuicPacketNumber> dropped;
    bool drop_last;  // also the packet that carries the fin
    // Packet-number distance: lost when an ack reaches three past it.
    bool by_distance;
  };
  const QuicTag kTime = MakeQuicTag('T', 'I', 'M', 'E');
  const Case cases[] = {
      {"one packet", {}, {5}, false, true},
      {"three in a row", {}, {6, 7, 8}, false, true},
      {"two apart", {}, {3, 14}, false, true},
      {"first of the connection", {}, {1}, false, true},
      {"time-based detection", {kTime}, {5}, false, false},
      {"time-based, three in a row", {kTime}, {6, 7, 8}, false, false},
      {"the tail, found after the probe", {}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(4000);
    options.link.one_way_delay = Ms(20);
    Sim sim(options);
    if (!c.options.empty()) {
      // Options of the client's own, beside the default BBR.
      QuicConfig config;
      QuicTagVector client_options = {MakeQuicTag('T', 'B', 'B', 'R')};
      client_options.insert(client_options.end(), c.options.begin(), c.options.end());
      config.SetClientConnectionOptions(client_options);
      sim.client()->SetFromConfig(config);
    }
    ClientObserver observer(sim.client());
    std::set<QuicPacketNumber> dropped;
    sim.set_drop_filter([&](const LinkRecord& r) {
      if (!r.from_client) return false;
      const RecordingVisitor parsed = Parse(r, QUIC_VERSION_39);
      const QuicPacketNumber number = parsed.headers.empty() ? 0 : parsed.headers[0].packet_number;
      bool carries_fin = false;
      for (const std::string& frame : parsed.frames) {
        carries_fin |= frame.rfind("stream", 0) == 0 && frame.find("fin: 1") != std::string::npos;
      }
      const bool drop =
          c.dropped.count(number) > 0 || (c.drop_last && dropped.empty() && carries_fin);
      if (drop) dropped.insert(number);
      return drop;
    });
    const std::string data(40000, 'L');
    sim.client_session().Send(data, true);
    ASSERT_TRUE(sim.RunUntil([&] { return sim.server_session().fin_received; }, Secs(20)));
    sim.RunFor(Secs(1));
    EXPECT_EQ(sim.server_session().received, data);
    if (!c.drop_last) EXPECT_EQ(dropped, c.dropped);
    ASSERT_EQ(dropped.size(), c.dropped.size() + (c.drop_last ? 1 : 0));

    std::set<QuicPacketNumber> lost;
    for (const LossRecord& l : observer.losses) {
      EXPECT_TRUE(lost.insert(l.number).second) << "declared lost twice: " << l.number;
    }
    EXPECT_EQ(lost, dropped);

    for (const LossRecord& l : observer.losses) {
      SCOPED_TRACE(l.number);
      const SentRecord* original = observer.Find(l.number);
      ASSERT_NE(original, nullptr);
      // The first ack that reaches three packets past it.
      const AckRecord* past = nullptr;
      for (const AckRecord& a : observer.acks) {
        if (a.largest >= l.number + 3) {
          past = &a;
          break;
        }
      }
      if (c.by_distance) {
        ASSERT_NE(past, nullptr);
        EXPECT_EQ(l.time_us, past->receive_us);
      } else {
        // By time: lost at the first moment it has been out a quarter of an
        // RTT beyond the larger of the last two RTT estimates, at an ack or by
        // the loss alarm, whatever the packet-number distance.
        const AckRecord* last_ack = nullptr;
        for (const AckRecord& a : observer.acks) {
          if (a.receive_us > l.time_us) break;
          if (a.receive_us < l.time_us && a.receive_us > original->time_us) {
            EXPECT_LT(a.receive_us - original->time_us, a.loss_delay_us)
                << "not yet lost at the ack of " << a.largest;
          }
          last_ack = &a;
        }
        ASSERT_NE(last_ack, nullptr);
        if (last_ack->receive_us == l.time_us) {
          EXPECT_GE(l.time_us - original->time_us, last_ack->loss_delay_us);
        } else {
          EXPECT_EQ(l.time_us - original->time_us, last_ack->loss_delay_us) << "the loss alarm";
        }
        // Distance alone did not make it lost.
        if (past != nullptr) EXPECT_LT(past->receive_us, l.time_us);
      }
      // Sent again once: after the loss, or for the tail by the probe that
      // made its loss visible.
      std::vector<TransmissionType> resends;
      for (const SentRecord& s : observer.sent) {
        if (s.original != l.number) continue;
        resends.push_back(s.type);
        if (s.type == LOSS_RETRANSMISSION) EXPECT_GE(s.time_us, l.time_us);
        if (s.type == TLP_RETRANSMISSION) EXPECT_LT(s.time_us, l.time_us);
      }
      const bool is_tail = c.drop_last && c.dropped.count(l.number) == 0;
      EXPECT_EQ(resends,
                std::vector<TransmissionType>{is_tail ? TLP_RETRANSMISSION : LOSS_RETRANSMISSION});
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace net
