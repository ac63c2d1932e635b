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
    sent.push_back({packet.packet_number, original, type, Us(sent_time), packet.encrypted_length,
                    !packet.retransmittable_frames.empty(),
                    manager.pacing_sender().burst_tokens(),
                    manager.pacing_sender().PacingRate(manager.GetBytesInFlight() +
                                                       packet.encrypted_length),
                    manager.BandwidthEstimate(), bbr->mode()});
  }
  void OnIncomingAck(const QuicAckFrame& ack, QuicTime receive_time, QuicPacketNumber,
                     bool rtt_updated, QuicPacketNumber) override {
    const RttStats* rtt = connection_->sent_packet_manager().GetRttStats();
    acks.push_back({ack.largest_observed, Us(ack.ack_delay_time), Us(receive_time), rtt_updated,
                    Us(rtt->latest_rtt()), Us(rtt->min_rtt()), Us(rtt->smoothed_rtt())});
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

// The packet number of a client datagram as the server reads it.
QuicPacketNumber PacketNumberOf(const LinkRecord& record) {
  RecordingVisitor visitor = Parse(record, QUIC_VERSION_39);
  return visitor.headers.empty() ? 0 : visitor.headers[0].packet_number;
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

}  // namespace
}  // namespace test
}  // namespace net
