// Received WebSocket messages: the JSON envelope, its ids, base64 data and keepalives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "livenet/test_tools/scripted_host_lookup.h"
#include "livenet/test_tools/scripted_websocket_client.h"

namespace {

struct Sink : WebSocketCallback {
  void on_open() override {}
  void on_close() override {}
  int on_message(const uint8_t* data, int len) override {
    // Touch every byte handed over.
    for (int i = 0; i < len; ++i) sum += data[i];
    return 0;
  }
  unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static boost::asio::io_context io;
  static Sink sink;
  static auto* client = [] {
    auto* c = new livenet_test::ScriptedWebsocketClient("wss://signal.example/signal", 7, &sink);
    // No name lookup: the envelope handling is what is fuzzed.
    c->init(io, std::make_shared<livenet_test::ScriptedHostLookup>(io));
    return c;
  }();
  client->receive(std::string(reinterpret_cast<const char*>(data), size));
  client->sent.clear();
  return 0;
}
