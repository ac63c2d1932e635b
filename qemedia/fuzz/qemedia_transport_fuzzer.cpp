// Bytes from the media server: chunks into the socket's message framing, then
// every message through the data decoder and the two handshake readers.
// Input: chunks, each after a one-byte length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qemedia/net/message_framer.h"
#include "qemedia/net/session_crypto.h"

using namespace qemedia::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SessionCrypto* crypto = [] {
    auto key = rsa::generate(1024);
    return new SessionCrypto({rsa::publicDer(*key)});
  }();
  static DecodeBuffers* buffers = new DecodeBuffers();
  MessageFramer framer;
  size_t at = 0;
  while (at < size) {
    const size_t n = std::min<size_t>(size - at - 1, data[at]);
    framer.append(data + at + 1, n);
    at += 1 + n;
    for (auto m = framer.next(true); !m.empty(); m = framer.next(true)) {
      if (m.size() < kTransportHeaderSize) std::abort();
      if (const auto decoded = crypto->decodeData(m, *buffers)) {
        if (decoded->length > kDecodeBufferSize) std::abort();
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < decoded->length; ++i) sum = sum + decoded->data[i];
      }
      crypto->readServerHello(m);
      crypto->readServerKey(m);
      framer.consume(m.size());
    }
  }
  return 0;
}
