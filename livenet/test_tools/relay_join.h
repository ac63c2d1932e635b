#pragma once
// Joins a bare transport stack to the test relay and announces one session on it, as the
// client's core would after routing: for a party that talks to the relay alone.
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "livenet/test_tools/relay_node.h"
#include "livenet/test_tools/transport_stack.h"

namespace livenet_test {

// The network the stack reaches the relay on, none when it found none within 10 s.
inline std::optional<uint16_t> JoinRelay(livenet_test::TransportStack& stack, rtc::Thread* relay_thread,
                          livenet_test::RelayNode& relay, uint64_t node,
                          cricket::CarriedSession session) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<uint16_t> ids;
  while (ids.empty() && std::chrono::steady_clock::now() < until) {
    stack.thread()->Invoke([&] { ids = stack.channel()->GetNetworkIDs(); });
    if (ids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ids.empty()) return std::nullopt;
  const uint16_t id = ids[0];
  rtc::SocketAddress relay_address;
  relay_thread->Invoke([&] { relay_address = relay.address(); });
  const uint64_t relay_id = relay.node_id();
  stack.thread()->Invoke([&] {
    stack.channel()->SetZkrtnLocalNodeID(id, node);
    stack.channel()->AddRemoteCandidate(
        cricket::Candidate(cricket::UDP_PROTOCOL_NAME, relay_address, cricket::LOCAL_PORT_TYPE, 0, 0),
        id);
  });
  cricket::Connection* connection = nullptr;
  while (!connection && std::chrono::steady_clock::now() < until) {
    stack.thread()->Invoke([&] { connection = stack.channel()->FindConnection(id, relay_id); });
    if (!connection) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stack.thread()->Invoke(
      [&] { stack.channel()->SetZkrtnRelayNodeID(id, {{relay_id, {session}}}); });
  if (!connection) return std::nullopt;
  return id;
}

}  // namespace livenet_test
