// What the QUIC benchmarks share: quiet logs, the process's test server on loopback, and test
// clients set up as the client library sets up its own.
#ifndef BENCH_QUIC_QUIC_BENCH_SUPPORT_H_
#define BENCH_QUIC_QUIC_BENCH_SUPPORT_H_

#include <memory>

#include "quic/core/crypto/quic_crypto_client_config.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace bench {

// Runs the benchmarks the command line selects and prints their table; false on an argument it
// does not know. The programs then print their summaries, ratios last.
bool RunBenchmarks(int argc, char** argv);

// Turns the library's logs off for the rest of the run: the benchmarks measure, they do not log.
void QuietQuicLogs();

// The process's test server (version 39), started on first use and kept for the run.
net::test::TestUdpServer& QuicTestServer();
net::QuicServerId QuicTestServerId();

// A client of the test server, its cached state taken from the process-wide store, with block
// streams off and decimated acks as the client library asks for them; with `library_windows`
// the library's receive windows (6 MiB a stream, 15 MiB the session) instead of the defaults.
std::unique_ptr<net::test::TestUdpClient> NewQuicTestClient(net::QuicCryptoClientConfig* config,
                                                            bool library_windows = false);

}  // namespace bench

#endif  // BENCH_QUIC_QUIC_BENCH_SUPPORT_H_
