// Datagrams from a hostile server, handed to a client connection that has
// data in flight. Input: a sequence of (u16 length, bytes) records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/base/logging.h"
#include "quic/test_tools/quic_connection_simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  logging::SetMinLogLevel(logging::LOG_FATAL + 1);
  net::test::QuicConnectionSimulator::Options options;
  options.encrypted = false;
  net::test::QuicConnectionSimulator sim(options);
  // Only the input talks to the client: the simulated server would refuse
  // the client's acks of packets it never sent and close the connection.
  sim.set_drop_filter([](const net::test::LinkRecord& r) { return r.from_client; });
  sim.client_session().Send(std::string(3000, 'f'), false);
  const net::QuicSocketAddress self(net::QuicIpAddress::Loopback4(), 40000);
  const net::QuicSocketAddress peer(net::QuicIpAddress::Loopback4(), 443);
  size_t offset = 0;
  while (offset + 2 <= size && sim.client()->connected()) {
    const size_t length = (static_cast<size_t>(data[offset]) << 8) | data[offset + 1];
    offset += 2;
    const size_t take = length < size - offset ? length : size - offset;
    net::QuicReceivedPacket packet(reinterpret_cast<const char*>(data + offset), take,
                                   sim.clock().Now());
    sim.client()->ProcessUdpPacket(self, peer, packet);
    offset += take;
    sim.RunFor(net::QuicTime::Delta::FromMilliseconds(30));
  }
  return 0;
}
