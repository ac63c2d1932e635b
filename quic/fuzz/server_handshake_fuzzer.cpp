// The server side of the handshake as a peer's client hellos reach it: the input is cut into
// crypto-stream frames (each either raw bytes or a hello rebuilt from fuzzed tag-value pairs,
// so the hello logic past the framer is reached too) and handed to the test server's session.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_framer.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/test_tools/quic_connection_simulator.h"
#include "quic/test_tools/test_sessions.h"

namespace {

// Tags a hello may carry, so fuzzed pairs hit the values the server reads.
constexpr net::QuicTag kTags[] = {net::kVER,  net::kSCID, net::kNONP, net::kPUBS, net::kNONC,
                                  net::kSNO,  net::kSTK,  net::kKEXS, net::kAEAD, net::kPDMD,
                                  net::kCSCT, net::kXLCT, net::kICSL, net::kCFCW, net::kSFCW};

std::string HelloFrom(const uint8_t* data, size_t size) {
  net::CryptoHandshakeMessage hello;
  hello.set_tag(net::kCHLO);
  hello.SetValue(net::kVER, net::QuicVersionToQuicTag(net::QUIC_VERSION_39));
  size_t pos = 0;
  while (pos + 2 <= size) {
    const net::QuicTag tag = kTags[data[pos] % (sizeof(kTags) / sizeof(kTags[0]))];
    const size_t len = std::min<size_t>(data[pos + 1], size - pos - 2);
    hello.SetStringPiece(tag,
                         base::StringPiece(reinterpret_cast<const char*>(data + pos + 2), len));
    pos += 2 + len;
  }
  std::unique_ptr<net::QuicData> bytes(
      net::CryptoFramer::ConstructHandshakeMessage(hello, net::Perspective::IS_CLIENT));
  return bytes ? bytes->AsStringPiece().as_string() : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)quiet;
  static const net::test::TestServerConfig server_config(net::QuicRandom::GetInstance());
  net::test::QuicConnectionSimulator::Options options;
  options.encrypted = false;
  net::test::QuicConnectionSimulator sim(options);
  auto session = std::make_unique<net::test::TestServerSession>(sim.server(), net::QuicConfig(),
                                                                &server_config);
  // Records: one flag byte, a 16-bit length, then that many bytes.
  net::QuicStreamOffset offset = 0;
  for (size_t pos = 0; pos + 3 <= size && sim.server()->connected();) {
    const uint8_t flags = data[pos];
    const size_t len =
        std::min<size_t>((size_t{data[pos + 1]} << 8) | data[pos + 2], size - pos - 3);
    const uint8_t* body = data + pos + 3;
    pos += 3 + len;
    const std::string bytes =
        (flags & 1) ? HelloFrom(body, len) : std::string(reinterpret_cast<const char*>(body), len);
    if (bytes.empty()) continue;
    // Bit 1 resends at the last offset; otherwise the data follows on.
    const net::QuicStreamOffset at = (flags & 2) ? 0 : offset;
    for (size_t done = 0; done < bytes.size();) {
      const size_t chunk = std::min<size_t>(bytes.size() - done, 1200);
      net::QuicStreamFrame frame(net::kCryptoStreamId, false, at + done,
                                 base::StringPiece(bytes.data() + done, chunk));
      session->OnStreamFrame(frame);
      done += chunk;
    }
    if (!(flags & 2)) offset += bytes.size();
    session->PostProcessAfterData();
  }
  sim.server()->SetSessionNotifier(nullptr);
  sim.server()->set_visitor(&sim.server_session());
  session.reset();
  return 0;
}
