// Feeds arbitrary bytes to the handshake-message framer in one shot and in
// small pieces, and renders and re-serialises what it accepts.
#include <cstddef>
#include <cstdint>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_framer.h"

namespace {

class Visitor : public net::CryptoFramerVisitorInterface {
 public:
  void OnError(net::CryptoFramer*) override {}
  void OnHandshakeMessage(const net::CryptoHandshakeMessage& message) override {
    sum += message.DebugString(net::Perspective::IS_CLIENT).size();
  }
  size_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)quiet;
  base::StringPiece input(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<net::CryptoHandshakeMessage> message =
      net::CryptoFramer::ParseMessage(input, net::Perspective::IS_SERVER);
  if (message) {
    message->DebugString(net::Perspective::IS_SERVER);
    const net::QuicData& again = message->GetSerialized(net::Perspective::IS_SERVER);
    // What was accepted serialises to bytes that parse to the same entries.
    std::unique_ptr<net::CryptoHandshakeMessage> reparsed =
        net::CryptoFramer::ParseMessage(again.AsStringPiece(), net::Perspective::IS_SERVER);
    if (!reparsed || reparsed->tag() != message->tag() ||
        reparsed->tag_value_map() != message->tag_value_map()) {
      __builtin_trap();
    }
  }
  net::CryptoFramer framer;
  Visitor visitor;
  framer.set_visitor(&visitor);
  size_t chunk = size > 0 ? (data[0] % 7) + 1 : 1;
  for (size_t pos = 0; pos < size; pos += chunk) {
    if (!framer.ProcessInput(input.substr(pos, chunk), net::Perspective::IS_SERVER)) break;
  }
  return 0;
}
