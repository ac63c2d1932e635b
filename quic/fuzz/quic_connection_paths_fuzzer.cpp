// Datagrams from a hostile server that also moves between addresses, handed
// to a client whose acknowledgement and time-out options the input chooses.
// Input: one option byte, then records of (path byte, u16 length, bytes).
//   option bits 0-1: none, ACKD, AKD2 or AKD4; bit 2: AKD3 as well;
//   bit 3: NSTP with stop-waiting frames off; bit 4: 5RTO; bit 5: encrypted.
//   path bits 0-1: the server, a new port, a new host or IPv6; bits 2-4: the
//   time to run after the datagram, in 10 ms steps.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_config.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_tag.h"
#include "quic/test_tools/quic_connection_simulator.h"

namespace {

net::QuicSocketAddress PathAddress(uint8_t selector) {
  net::QuicIpAddress host = net::QuicIpAddress::Loopback4();
  uint16_t port = 443;
  switch (selector & 3) {
    case 1:
      port = 444;
      break;
    case 2:
      host.FromString("10.1.2.3");
      break;
    case 3:
      host = net::QuicIpAddress::Loopback6();
      break;
  }
  return net::QuicSocketAddress(host, port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  logging::SetMinLogLevel(logging::LOG_FATAL + 1);
  const uint8_t option_bits = data[0];
  const bool saved_flag = FLAGS_quic_reloadable_flag_quic_no_stop_waiting_frames;
  FLAGS_quic_reloadable_flag_quic_no_stop_waiting_frames = (option_bits & 0x08) != 0;
  {
    net::test::QuicConnectionSimulator::Options options;
    options.encrypted = (option_bits & 0x20) != 0;
    net::test::QuicConnectionSimulator sim(options);
    // Only the input talks to the client: the simulated server would refuse
    // the client's acks of packets it never sent and close the connection.
    sim.set_drop_filter([](const net::test::LinkRecord& r) { return r.from_client; });
    net::QuicTagVector tags;
    const net::QuicTag ack_options[] = {0, net::kACKD, net::kAKD2, net::kAKD4};
    if ((option_bits & 3) != 0) tags.push_back(ack_options[option_bits & 3]);
    if (option_bits & 0x04) tags.push_back(net::kAKD3);
    if (option_bits & 0x08) tags.push_back(net::kNSTP);
    if (option_bits & 0x10) tags.push_back(net::k5RTO);
    net::QuicConfig config;
    config.SetConnectionOptionsToSend(tags);
    sim.client()->SetFromConfig(config);
    if (options.encrypted) sim.client_session().Send(std::string(3000, 'f'), false);
    sim.client()->SendPing();
    const net::QuicSocketAddress self(net::QuicIpAddress::Loopback4(), 40000);
    size_t offset = 1;
    while (offset + 3 <= size && sim.client()->connected()) {
      const uint8_t path = data[offset];
      const size_t length = (static_cast<size_t>(data[offset + 1]) << 8) | data[offset + 2];
      offset += 3;
      const size_t take = length < size - offset ? length : size - offset;
      net::QuicReceivedPacket packet(reinterpret_cast<const char*>(data + offset), take,
                                     sim.clock().Now());
      sim.client()->ProcessUdpPacket(self, PathAddress(path), packet);
      offset += take;
      sim.RunFor(net::QuicTime::Delta::FromMilliseconds(10 * ((path >> 2) & 7)));
    }
  }
  FLAGS_quic_reloadable_flag_quic_no_stop_waiting_frames = saved_flag;
  return 0;
}
