/*
 * Puts a real client between scripted ends so that a test can step it by hand. The constructor
 * moves the clock and calls rebuild; connect then brings the signalling up, and client is null
 * until that has made the scripted socket. Handlers queued on the client's io run only when settle
 * or advance polls it. Outgoing text gathers in the scripted socket, where take_sent decodes what
 * is new, while server_message packs a reply that deliver hands straight to the client, past the
 * socket. What the client reports lands in host.
 */
#pragma once
// A client driven on the test's own thread and the virtual clock: no worker or transport
// thread, a scripted signalling client, and helpers that read back what it sent and play the
// servers' messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "livenet/base64.h"
#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/control_packet.h"
#include "livenet/test_tools/scripted_host_lookup.h"
#include "livenet/test_tools/scripted_websocket_client.h"
#include "platform/rtcbase/virtual_clock.h"

namespace livenet_test {

// Reports are kept in arrival order without a lock, so read them only on the thread that makes
// them or once that thread is done. Texts must not be null, as a std::string is built from each.
struct HostRecorder : zkrtn::LiveNetCallback {
  void on_node(ZkrtnNodeState state, uint64_t node_id, bool main, const char* address) override {
    nodes.push_back({state, node_id, main, address});
  }
  void on_context(int32_t result, uint32_t context_id, const char* text) override {
    contexts.push_back({result, context_id, text});
  }
  void on_session(ZkrtnSessionState state, uint64_t session_id, uint32_t context_id, bool main,
                  bool no_relay, bool no_probe, const char* detail) override {
    sessions.push_back({state, session_id, context_id, main, no_relay, no_probe, detail});
  }
  void on_data(uint32_t, const uint8_t*, uint64_t) override {}
  void on_event(zkrtn::ZkrtnEvent event, const char* text) override {
    events.push_back({event, text});
  }

  struct NodeReport {
    ZkrtnNodeState state;
    uint64_t id;
    bool main;
    std::string address;
  };
  struct ContextReport {
    int32_t result;
    uint32_t context_id;
    std::string text;
  };
  struct SessionReport {
    ZkrtnSessionState state;
    uint64_t id;
    uint32_t context_id;
    bool main, no_relay, no_probe;
    std::string detail;
  };
  std::vector<NodeReport> nodes;
  std::vector<ContextReport> contexts;
  std::vector<SessionReport> sessions;
  std::vector<std::pair<zkrtn::ZkrtnEvent, std::string>> events;
};

// One message the client sent, decoded.
struct Sent {
  int type;
  std::string transaction;
  uint64_t node_id;
  std::string body;
};

inline zkrtn::ZkrtnOptions TestOptions() {
  zkrtn::ZkrtnOptions options{};
  options.user = 1001;
  std::snprintf(options.server, sizeof(options.server), "%s", "wss://localhost/signal");
  options.node_timeout = 15000;
  options.node_keepalive_interval = 5000;
  options.session_timeout = 10000;
  options.routed_session_timeout = 20000;
  options.session_probe_delay = 3000;
  options.signal_resend_times = 3;
  options.signal_resend_normal_timeout = 1000;
  options.signal_resend_urgent_timeout = 300;
  options.good_connection_short_term_lost = 0.1f;
  options.poor_connection_short_term_lost = 0.2f;
  options.poor_connection_burst_lost = 0.2f;
  return options;
}

class LiveNetFixture : public ::testing::Test {
 protected:
  explicit LiveNetFixture(zkrtn::ZkrtnOptions options = TestOptions()) : options_(options) {
    // Comes before rebuild, so that even times read while the client is constructed lie an hour
    // past the clock's start.
    clock.Advance(std::chrono::hours(1));
    rebuild();
  }

  // A fresh client with `options_`.
  void rebuild() {
    // The caches are static and outlive a client; an address left by an earlier test could spare
    // the lookup that connect answers.
    websocketpp::HostResolver::caches().clear();
    // Destroys the old client first. The assignment below would otherwise build the new one while
    // the old still exists.
    imp.reset();
    client = nullptr;
    taken_ = 0;
    imp = std::make_unique<zkrtn::LiveNetImp>(options_, &host);
    imp->adopt_current_thread_for_testing();
    lookup = std::make_shared<ScriptedHostLookup>(imp->io());
    imp->set_signal_client_factory_for_testing(
        [this](const std::string& url, uint32_t user, WebSocketCallback* callback) {
          auto made = std::make_unique<ScriptedWebsocketClient>(url, user, callback);
          // Ownership leaves with the return, so this pointer is valid only as long as the
          // receiver keeps the object.
          client = made.get();
          return made;
        },
        lookup);
  }

  // The channel made, the server resolved and the connection open.
  void connect() {
    // A failed ASSERT returns from connect alone; the calling test goes on.
    ASSERT_TRUE(imp->create_signal_channel());
    lookup->answer({"10.1.2.3"});
    // The factory has to run in here, since the next line dereferences client.
    settle();
    client->open();
    settle();
  }
  // Running one handler may queue others, so polling repeats until a pass runs none. A poll that
  // runs out of work stops the io, and without restart later polls would do nothing.
  void settle() {
    while (imp->io().poll() > 0) imp->io().restart();
    imp->io().restart();
  }
  // The clock jumps in one go: after advance(3000) the handlers polled here see 3000 ms gone, not
  // 1000 and then 2000. Use several calls to watch periodic work.
  void advance(int64_t ms) {
    clock.Advance(std::chrono::milliseconds(ms));
    settle();
  }

  static uint64_t NodeId(uint16_t network, uint32_t user = 1001) {
    // User in bits 0 to 31, 7 in bits 32 to 35, network from bit 36: NodeId(1) is 0x17000003E9.
    // The cast comes first because a shift by 36 overflows an int.
    return (static_cast<uint64_t>(network) << 36) | (7ull << 32) | user;
  }
  // An own node on `network` (Ethernet unless told), observed by the client.
  zkrtn::Node& add_node(uint16_t network, int adapter_type = 1,
                        const char* address = "192.168.1.9:50000") {
    auto node = std::make_unique<zkrtn::Node>();
    node->role = 1;
    node->id = NodeId(network);
    node->local_addr.FromString(address);
    cricket::Candidate candidate("udp", node->local_addr, "local", network, 10);
    candidate.set_node_id(node->id);
    candidate.set_network_type(adapter_type);
    node->local_candidate = candidate;
    zkrtn::Node& ref = *node;
    node->set_callback(imp.get());
    // A second node on the same network replaces the first and leaves its returned reference
    // dangling.
    imp->nodes()[ref.id] = std::move(node);
    return ref;
  }
  zkrtn::Session& add_session(uint32_t context, const zkrtn::Node& node,
                              ZkrtnSessionType type = ZKRTN_SESSION_PUB) {
    // The client derives the id, so its own lookups by context and node find this session; the
    // same pair again replaces it.
    const uint64_t id = imp->session_id_of(context, node.id);
    auto session = std::make_unique<zkrtn::Session>(type, context, id, node.id);
    zkrtn::Session& ref = *session;
    session->set_callback(imp.get());
    imp->sessions()[id] = std::move(session);
    return ref;
  }

  // Everything the client sent since the last call.
  std::vector<Sent> take_sent() {
    std::vector<Sent> out;
    if (!client) return out;
    for (size_t i = taken_; i < client->sent.size(); ++i) {
      const auto json = nlohmann::json::parse(client->sent[i]);
      const auto bytes = livenet::base64_decode(json.value("data", std::string()));
      zkrtn::ControlPacket packet;
      if (!bytes || packet.parse(bytes->data(), bytes->size()) != 0) {
        // Not fatal: the message is left out and the rest are still decoded.
        ADD_FAILURE() << "undecodable message sent";
        continue;
      }
      out.push_back({static_cast<int>(packet.rtn_msg.type()), packet.rtn_msg.transaction(),
                     packet.node.id, packet.rtn_msg.body()});
    }
    taken_ = client->sent.size();
    return out;
  }
  static std::vector<std::string> Transactions(const std::vector<Sent>& sent) {
    std::vector<std::string> out;
    for (const Sent& s : sent) out.push_back(s.transaction);
    return out;
  }

  // A server message to the own node `node_id`; `code` < 0 leaves the reply out.
  std::string server_message(zkrtn::MsgType type, uint64_t node_id,
                             const std::string& transaction, int64_t code = 0,
                             std::unique_ptr<zkrtn::Msg> body = nullptr) {
    zkrtn::Node node;
    node.role = 1;
    node.id = node_id;
    zkrtn::ControlPacket packet(type, node);
    packet.rtn_msg.set_transaction(transaction);
    if (body) packet.set_msg(type, std::move(body));
    // The signed 64-bit code holds each 32-bit reply code and still leaves negatives to mean none.
    if (code >= 0) packet.set_reply(static_cast<uint32_t>(code), code == 0 ? "success" : "no");
    return packet.pack();
  }
  // Takes the bare packet, without the JSON and base64 that take_sent unwraps. Work the client
  // queues meanwhile waits for settle.
  int deliver(const std::string& bytes) {
    return imp->handle_message(reinterpret_cast<const uint8_t*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  }

  // Members are destroyed in reverse order, so the clock and host outlive the client that uses
  // them.
  rtc::VirtualClock clock;
  // Read on each rebuild: change it and call rebuild to get a client with other options.
  zkrtn::ZkrtnOptions options_;
  HostRecorder host;
  std::unique_ptr<zkrtn::LiveNetImp> imp;
  std::shared_ptr<ScriptedHostLookup> lookup;
  ScriptedWebsocketClient* client = nullptr;

 private:
  size_t taken_ = 0;
};

}  // namespace livenet_test
