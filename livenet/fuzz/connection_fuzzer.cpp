// Datagrams from a relay node into a connection's receive path: a port on a recording socket,
// one connection, and a run of datagrams, each a two-byte big-endian length and its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>

#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/connection.h"
#include "livenet/p2p/udp_port.h"
#include "livenet/test_tools/recording_socket.h"

namespace {

struct Sink : sigslot::has_slots {
  void OnRead(cricket::Connection*, uint64_t, uint64_t, const uint8_t* data, size_t size,
              int64_t) {
    // The payload must be readable for the whole call.
    for (size_t i = 0; i < size; ++i) sum += data[i];
  }
  unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<rtc::Thread> thread = rtc::Thread::Create();
  static livenet_test::RecordingFactory factory;
  static rtc::Network network("lo", "lo", rtc::IPAddress(0x7F000000u), 8,
                              rtc::ADAPTER_TYPE_ETHERNET);
  static const bool once = [] {
    network.AddIP(rtc::IPAddress(0x7F000001u));
    return true;
  }();
  (void)once;

  cricket::UDPPort port(thread.get(), &factory, &network, 0, 0);
  port.set_local_node_id(42);
  if (!port.Init()) abort();
  port.PrepareAddress();
  cricket::Candidate relay(cricket::UDP_PROTOCOL_NAME,
                           rtc::SocketAddress(rtc::IPAddress(0x7F000001u), 9000),
                           cricket::LOCAL_PORT_TYPE, 0, 0);
  cricket::Connection* connection = port.CreateConnection(relay);
  if (!connection) abort();
  Sink sink;
  connection->SignalReadPacket.connect(&sink, &Sink::OnRead);

  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = std::min<size_t>((size_t{data[at]} << 8) | data[at + 1], size - at - 2);
    connection->OnReadPacket(reinterpret_cast<const char*>(data + at + 2), length, 0);
    at += 2 + length;
  }
  if ((connection->remote_candidate().node_id() >> 48) != 0) abort();
  return 0;
}
