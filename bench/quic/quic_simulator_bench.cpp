// Goodput of a client connection over the simulated bottleneck, and the CPU
// the two connections spend per megabyte moved.
#include <benchmark/benchmark.h>

#include <string>

#include "quic/base/logging.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace {

using namespace net;
using net::test::QuicConnectionSimulator;

constexpr size_t kTransferBytes = 4 * 1000 * 1000;

// Moves one fixed payload from client to server per iteration. The clock that gives goodput is the
// simulator's own, while the benchmark's timer measures what the run costs this machine.
void BM_SimulatedTransfer(benchmark::State& state) {
  logging::SetMinLogLevel(logging::LOG_FATAL + 1);
  const int64_t bandwidth_kbps = state.range(0);
  const int64_t rtt_ms = state.range(1);
  // The argument counts lost packets per thousand, so 10 becomes a loss rate of 0.01.
  const double loss = static_cast<double>(state.range(2)) / 1000.0;
  const std::string data(kTransferBytes, 'g');
  double simulated_seconds = 0;
  uint64_t retransmitted = 0;
  for (auto _ : state) {
    QuicConnectionSimulator::Options options;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(bandwidth_kbps);
    // Half the round trip in microseconds: an rtt_ms of 50 gives 25000 us each way.
    options.link.one_way_delay = QuicTime::Delta::FromMicroseconds(rtt_ms * 500);
    options.link.loss = loss;
    // Built anew inside the timed loop, so no connection state carries over between transfers and
    // the setup is part of the measured time.
    QuicConnectionSimulator sim(options);
    const QuicTime start = sim.clock().Now();
    sim.client_session().Send(data, true);
    const bool done = sim.RunUntil([&] { return sim.server_session().fin_received; },
                                   QuicTime::Delta::FromSeconds(600));
    if (!done || sim.server_session().received.size() != data.size()) {
      state.SkipWithError("transfer did not complete");
      return;
    }
    // Overwritten rather than summed, so the goodput and retransmission counters describe the last
    // iteration alone.
    simulated_seconds = (sim.clock().Now() - start).ToMicroseconds() / 1e6;
    retransmitted = sim.client()->GetStats().packets_retransmitted;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransferBytes));
  // Bits over simulated seconds: 4,000,000 bytes delivered in 4 s would show as 8 Mbps.
  state.counters["goodput_Mbps"] = kTransferBytes * 8 / simulated_seconds / 1e6;
  state.counters["link_Mbps"] = bandwidth_kbps / 1000.0;
  state.counters["retransmitted"] = static_cast<double>(retransmitted);
}

BENCHMARK(BM_SimulatedTransfer)
    ->ArgNames({"kbps", "rtt_ms", "loss_permille"})
    ->Args({10000, 50, 0})
    ->Args({10000, 50, 10})
    ->Args({50000, 20, 0})
    ->Args({50000, 100, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace
