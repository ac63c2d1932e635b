// Block streams over the simulated link with random loss, FEC copies on and off side by side:
// simulated goodput of the blocks the receiver's application got, the blocks that arrived as
// their FEC copy, and the mean time from a block's send to its delivery.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/quic_block_stream.h"
#include "quic/core/quic_client_block_session.h"
#include "quic/core/tests/handshake_pair.h"

namespace {

using namespace net;
using net::test::BlockClient;
using net::test::HandshakePair;
using net::test::QuicConnectionSimulator;

constexpr uint32_t kBlocks = 300;
constexpr size_t kBlockBytes = 1000;

std::string Payload(char kind, uint32_t id, size_t size) {
  std::string s = kind + std::to_string(id) + ":";
  s.resize(size, 'p');
  return s;
}

void BM_BlockStreamLoss(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_FATAL + 1);
  const double loss = static_cast<double>(state.range(0)) / 100.0;
  const bool fec_on = state.range(1) != 0;
  double goodput_mbps = 0, copies = 0, mean_delay_ms = 0;
  for (auto _ : state) {
    QuicConnectionSimulator::Options options = net::test::Unencrypted();
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(20000);
    options.link.one_way_delay = QuicTime::Delta::FromMilliseconds(20);
    HandshakePair<BlockClient> pair(options);
    if (!pair.Connect()) {
      state.SkipWithError("handshake failed");
      return;
    }
    // Loss only once connected, on both directions' datagrams.
    std::mt19937_64 random(7);
    pair.sim().set_drop_filter([&](const net::test::LinkRecord&) {
      return std::uniform_real_distribution<double>(0, 1)(random) < loss;
    });
    auto* stream = static_cast<QuicBlockStream*>(pair.client().CreateOutgoingDynamicStream(3, 1));
    AdaptiveBlockFecAlgorithm fec;
    if (fec_on) stream->set_fec_algorithm(&fec);
    std::map<uint32_t, QuicTime> sent_at;
    const QuicTime start = pair.sim().clock().Now();
    size_t seen = 0;
    double delay_sum_ms = 0;
    size_t fec_copies = 0;
    auto& blocks = pair.server().blocks;
    QuicTime last = start;
    // Takes in what was delivered since the last look, at the simulated time it is seen.
    auto collect = [&] {
      for (; seen < blocks.size(); ++seen) {
        const uint32_t id = static_cast<uint32_t>(std::stoul(blocks[seen].substr(1)));
        delay_sum_ms += (pair.sim().clock().Now() - sent_at[id]).ToMicroseconds() / 1000.0;
        fec_copies += blocks[seen][0] == 'F';
        last = pair.sim().clock().Now();
      }
      return blocks.size() == kBlocks;
    };
    for (uint32_t id = 1; id <= kBlocks; ++id) {
      sent_at[id] = pair.sim().clock().Now();
      const std::string data = Payload('D', id, kBlockBytes);
      if (fec_on) {
        stream->SendRequest(data, Payload('F', id, kBlockBytes), id == kBlocks);
      } else {
        stream->SendRequest(data, BLOCK_TYPE_P0, id == kBlocks);
      }
      // One block every 2 ms: a paced source, as a media sender would be.
      pair.sim().RunUntil(collect, QuicTime::Delta::FromMilliseconds(2));
    }
    pair.sim().RunUntil(collect, QuicTime::Delta::FromSeconds(60));
    if (blocks.size() != kBlocks) {
      state.SkipWithError("not every block arrived");
      return;
    }
    goodput_mbps = kBlocks * kBlockBytes * 8 / ((last - start).ToMicroseconds() / 1e6) / 1e6;
    copies = static_cast<double>(fec_copies);
    mean_delay_ms = delay_sum_ms / kBlocks;
  }
  state.counters["goodput_Mbps"] = goodput_mbps;
  state.counters["fec_copies"] = copies;
  state.counters["mean_delay_ms"] = mean_delay_ms;
}

BENCHMARK(BM_BlockStreamLoss)
    ->ArgNames({"loss_pct", "fec"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
