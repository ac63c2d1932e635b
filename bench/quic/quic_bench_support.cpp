/*
 * Sets up what the benchmark programs share, with the process-wide parts done once. The log
 * settings and the test server sit behind function-local statics, so the first call does the work
 * and later calls reuse it. Building a client asks for the server's id, which needs the server's
 * port, so that alone starts the server.
 */
#include "bench/quic/quic_bench_support.h"

#include <benchmark/benchmark.h>

#include <string>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"

namespace bench {

bool RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so anything left beyond the program name is
  // unknown and no benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

void QuietQuicLogs() {
  static bool done = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)done;
}

net::test::TestUdpServer& QuicTestServer() {
  static net::test::TestUdpServer* server = [] {
    // Held through a pointer that is never deleted, so no destructor runs for it at exit.
    auto* s = new net::test::TestUdpServer();
    s->Start();
    return s;
  }();
  return *server;
}

net::QuicServerId QuicTestServerId() {
  return net::QuicServerId("127.0.0.1", QuicTestServer().address().port());
}

std::unique_ptr<net::test::TestUdpClient> NewQuicTestClient(net::QuicCryptoClientConfig* config,
                                                            bool library_windows) {
  const net::QuicServerId id = QuicTestServerId();
  net::QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(id,
                                                                      config->LookupOrCreate(id));
  // Both users of the client library switch block streams off, and with them loss prediction.
  FLAGS_quic_reloadable_flag_enable_loss_prediction = false;
  net::QuicConfig quic_config;
  // Otherwise the QuicConfig keeps its own default windows. Both sizes are in bytes, the stream's
  // being 6 * 1024 * 1024 = 6291456.
  if (library_windows) {
    quic_config.SetInitialStreamFlowControlWindowToSend(6 * 1024 * 1024);
    quic_config.SetInitialSessionFlowControlWindowToSend(15 * 1024 * 1024);
  }
  quic_config.SetConnectionOptionsToSend({net::kTBBR, net::kACKD});
  return std::make_unique<net::test::TestUdpClient>(QuicTestServer().address(), config, id,
                                                    net::QuicVersionVector{net::QUIC_VERSION_39},
                                                    quic_config);
}

}  // namespace bench
