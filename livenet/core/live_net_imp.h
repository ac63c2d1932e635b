#pragma once
// The one client object: the host's LiveNet, the signalling channel's callback and the
// observer of its own node and session records. Its tables belong to the worker thread
// "rtn-signal", which runs the I/O context; the transport objects belong to the transport
// thread "rtn-transport". The host's threads reach the worker by handing over a task and
// waiting for it a bounded time; a task handed over holds copies or shared state only, as it
// may still run after the wait gave up.
//
// Split by concern: live_net_imp.cpp (life, threads, hand-over), live_net_imp_signal.cpp
// (requests, resends and keepalive), live_net_imp_message.cpp (what the servers send),
// live_net_imp_check.cpp (application state and the periodic check).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "livenet/asio_clock.h"
#include "livenet/core/live_net.h"
#include "livenet/core/node.h"
#include "livenet/core/route_section.h"
#include "livenet/core/session.h"
#include "livenet/i_websocket_client.h"
#include "livenet/p2p/connection_info.h"
#include "livenet/p2p/p2p_transport_channel.h"
#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/thread.h"

namespace rtc {
class BasicNetworkManager;
class BasicPacketSocketFactory;
}  // namespace rtc
namespace cricket {
class BasicPortAllocator;
}

namespace zkrtn {

class ControlPacket;

inline constexpr const char* kLiveNetVersion = "V1.0.7";
inline constexpr const char* kLiveNetBuild = "99cf3cd";

// Bits 36 to 47 of a node id.
inline uint16_t NetworkIdOfNode(uint64_t node_id) {
  return static_cast<uint16_t>((node_id >> 36) & 0xFFF);
}

// Its public address if set, else its private one, else its local one.
const rtc::SocketAddress& RelayDisplayAddress(const Node& node);

class LiveNetImp : public LiveNet,
                   public WebSocketCallback,
                   private rtc::MessageHandler,
                   public sigslot::has_slots,
                   public Node::Callback,
                   public Session::Callback {
 public:
  // One pending signalling request, under its transaction text.
  struct request {
    std::string data;       // the encoded packet, sent unchanged every time
    int32_t send_count = 0;  // successful sends; 0 never sent
    int64_t last_send = 0;   // monotonic ms; 0 never sent
    int32_t limit = 0;       // unforced rounds stop sending at this count
  };
  // One reported path measurement.
  struct SignalProbe {
    cricket::ConnectionInfo connection;
    int64_t sent = 0;          // wall-clock ms
    int64_t acknowledged = 0;  // wall-clock ms, 0 until the server's ack
  };

  using NodeTable = std::map<uint64_t, std::unique_ptr<Node>>;
  using SessionTable = std::map<uint64_t, std::unique_ptr<Session>>;
  using ContextTable = std::map<uint32_t, std::unique_ptr<Context>>;

  static constexpr int kChannelWaitMs = 3000;
  static constexpr int kStateWaitMs = 1000;

  LiveNetImp(const ZkrtnOptions& options, LiveNetCallback* callback);
  ~LiveNetImp() override;
  LiveNetImp(const LiveNetImp&) = delete;
  LiveNetImp& operator=(const LiveNetImp&) = delete;

  // Starts "rtn-signal"; false when the thread could not be made.
  bool start_worker();
  // Both false on failure (logged); callers dispose what was made.
  bool create_signal_channel();
  bool create_transport_channel();
  void dispose_signal_channel();
  void dispose_transport_channel();

  // LiveNet.
  void app_online() override;
  void app_offline() override;
  ZkrtnErrCode carry_network_traffic(bool carry) override;
  ZkrtnErrCode enable_multipath_traffic(bool enable) override;
  ZkrtnErrCode open_session(uint32_t context_id, ZkrtnSessionType type) override;
  ZkrtnErrCode send_session(uint32_t context_id, const uint8_t* data, uint64_t length) override;
  ZkrtnErrCode close_session(uint32_t context_id) override;
  bool rtt(const uint32_t* context_ids, uint64_t* rtts, int64_t* ages, int32_t count) override;

  // WebSocketCallback, on the worker thread.
  void on_open() override;
  void on_close() override;
  int on_message(const uint8_t* data, int len) override { return handle_message(data, len); }
  // 0 when handled or ignored; -1 when the bytes do not decode or name no own node.
  int handle_message(const uint8_t* data, int len);
  // "ip:port" as a local udp candidate of no network and no node; an address that does not
  // parse stays empty.
  static cricket::Candidate to_candidate(const std::string& address);

  // Observers of the records, on the worker thread.
  void on_node_state(Node& node, ZkrtnNodeState state) override;
  void on_session_state(Session& session, ZkrtnSessionState state) override;

  // Signalling requests, on the worker thread.
  void signal_send_request(const std::string& key, const std::string& data);
  void signal_periodic_check(const std::vector<std::string>& prefixes, bool force);
  void periodic_keepalive(const boost::system::error_code& error);
  void signal_register(const Node& node);
  void signal_keepalive(const Node& node, bool info);
  void signal_open_session(const Node& node, const Session& session);
  void signal_close_session(const Node& node, const Session& session);
  void signal_open_session_with_probe(const Node& node, const Session& session,
                                      const cricket::IceTransportStats& stats);
  void signal_route_probe(const cricket::ConnectionInfo& connection, bool info);

  // Sessions, on the worker thread: brings the session table in line with the contexts and
  // nodes, or gives a new or returning node the sessions of every open context.
  void check_session_on_context_change();
  void check_session_on_node_create(Node& node);

  // Transport events as the worker thread handles them (posted there by the *_n handlers).
  void on_candidate_gathered(const cricket::Candidate& candidate);
  void on_candidates_removed(const std::vector<cricket::Candidate>& candidates);
  void on_connection_state(const cricket::ConnectionInfo& info);
  void on_default_address_changed(const rtc::IPAddress& address, uint16_t network_id);
  // A network's quality class changed: multipath on, prolonged or off (main network only).
  void on_transport_quality(uint16_t network_id, int quality);
  // The end of an allocation pass: chooses the main network.
  void transport_update_networks();
  // (network id << 36) | (7 << 32) | user.
  uint64_t own_node_id(uint16_t network_id) const;

  // Routes, from the worker thread to the transport thread (none waits; nothing happens
  // without a transport thread, except that an update still prepares).
  void transport_update_routes(const Node& node, uint64_t session_id,
                               const std::optional<Route>& route);
  void transport_prepare_routes(const ContextTable& contexts);
  void transport_check_routes(const std::vector<uint64_t>& session_ids);

  // The 100 ms housekeeping, on the worker thread.
  void periodic_check(const boost::system::error_code& error);

  // Posts the event to the worker thread, which tells the host; returns at once.
  void on_event(ZkrtnEvent event, const std::string& text);

  // The session of `context_id` on the own node `node_id`, or on the network `network_id`.
  uint64_t session_id_of(uint32_t context_id, uint64_t node_id) const {
    return session_id_on_network(context_id, NetworkIdOfNode(node_id));
  }
  uint64_t session_id_on_network(uint32_t context_id, uint16_t network_id) const;

  // For tests that drive the client on their own thread: tasks handed over from it run in
  // place, and `factory` makes the signalling client (with `lookup` as its name lookup).
  using SignalClientFactory = std::function<std::unique_ptr<IWebsocketClient>(
      const std::string& url, uint32_t user, WebSocketCallback* callback)>;
  void adopt_current_thread_for_testing() { worker_id_ = std::this_thread::get_id(); }
  // For tests of the whole client: the transport's network manager (a scripted interface list
  // and default route instead of the system's). Set before the client is made.
  using NetworkManagerFactory = std::function<std::unique_ptr<rtc::BasicNetworkManager>()>;
  static void set_network_manager_factory_for_testing(NetworkManagerFactory factory);
  void set_signal_client_factory_for_testing(SignalClientFactory factory,
                                             std::shared_ptr<websocketpp::HostLookup> lookup) {
    signal_client_factory_ = std::move(factory);
    signal_lookup_ = std::move(lookup);
  }

  boost::asio::io_context& io() { return *io_; }
  const ZkrtnOptions& options() const { return options_; }
  IWebsocketClient* signal_client() const { return signal_client_.get(); }
  NodeTable& nodes() { return nodes_; }
  SessionTable& sessions() { return sessions_; }
  ContextTable& contexts() { return contexts_; }
  NodeTable& relay_nodes() { return relay_nodes_; }
  const std::map<uint64_t, std::set<std::string>>& route_peers() const { return route_peers_; }
  const std::map<std::string, request>& pending_requests() const { return requests_; }
  const std::map<std::string, SignalProbe>& sent_probes() const { return sent_probes_; }
  const std::map<std::string, SignalProbe>& acked_probes() const { return acked_probes_; }
  uint16_t& session_salt() { return salt_; }
  std::atomic<uint16_t>& main_network_id() { return main_network_id_; }
  rtc::Thread* transport_thread() const { return transport_thread_.get(); }
  std::atomic<int64_t>& multipath_deadline() { return multipath_deadline_; }
  std::atomic<int64_t>& multipath_start() { return multipath_start_; }
  std::atomic<uint16_t>& second_network_id() { return second_network_id_; }
  // On the transport thread: opens and closes the sections of each context on `networks`
  // (cheapest first); the second path's network, or 0.
  uint16_t choose_sections_n(const std::vector<uint32_t>& context_ids, uint16_t salt,
                             const std::vector<uint16_t>& networks,
                             const std::map<uint16_t, int>& adapter_types);
  std::map<uint64_t, RouteSection>& transport_sections_for_testing() { return transport_sections_; }
  // The transport channel, on the transport thread; null before it is made.
  cricket::P2PTransportChannel* channel_for_testing() const { return channel_.get(); }
  ZkrtnOptions& options_for_testing() { return options_; }
  // The counted send-error and recovery lines of a context or session id (transport thread).
  void send_error_n(uint64_t key, const std::string& text);
  void send_recovered_n(uint64_t key, const std::string& text);
  // For tests of the receive path without a transport thread.
  void deliver_for_testing(uint16_t network_id, uint64_t session_id, uint64_t seq,
                           const uint8_t* data, size_t length, int64_t receive_time) {
    OnReadPacket_n(nullptr, network_id, session_id, seq, data, length, receive_time);
  }

 private:
  void OnMessage(rtc::Message* msg) override;

  bool on_worker_thread() const { return worker_id_.load() == std::this_thread::get_id(); }
  // Runs `task` on the worker thread and waits `timeout_ms` for its result; in place when
  // called there. Null on time-out: the task stays queued and may still run.
  std::optional<bool> hand_over(std::function<bool()> task, int timeout_ms);
  void run_s();

  // A relay measured from an own node, as a publish or subscribe request lists it.
  struct ProbeEntry {
    Node relay;
    int32_t lost;
    int32_t rtt;
  };
  void send_open_request(const Node& node, const Session& session,
                         const std::vector<ProbeEntry>& probes);
  // Runs an open or close on the worker thread, waiting at most a second.
  ZkrtnErrCode run_session_work(std::function<void()> work);
  void open_context(uint32_t context_id, ZkrtnSessionType type);
  void close_context(uint32_t context_id);
  // Inserts the session, observes it and reports its first state.
  void attach_new_session(const Context& context, const Node& node, uint64_t session_id);
  void send_ack(int type, const Node& node, const std::string& transaction);
  // Encodes `packet`; logs and gives an empty text when that fails.
  static std::string encode(ControlPacket& packet);
  void handle_register_reply(ControlPacket& packet, Node& node);
  void handle_session_reply(ControlPacket& packet, Session& session, bool publish);
  void handle_route_peer(ControlPacket& packet, Node& node);
  void handle_route_ctrl_notify(ControlPacket& packet, Node& node);
  void handle_route_ctrl(ControlPacket& packet, Node& node);
  // On the transport thread.
  void prepare_routes_n(const std::vector<uint32_t>& context_ids, uint16_t salt);
  void check_routes_n(const std::vector<uint64_t>& session_ids);
  void clear_dedup_n();
  void connect_receive_signals();
  void OnReadPacket_n(cricket::P2PTransportChannel*, uint16_t network_id, uint64_t session_id,
                      uint64_t seq, const uint8_t* data, size_t length, int64_t receive_time);
  void OnTransportQuality_n(cricket::P2PTransportChannel*, uint16_t network_id,
                            cricket::TransportQuality quality);
  // Reports the node's pinged connections as connection states.
  void SyncTransportStats(uint64_t node_id);
  void post_sync_transport_stats(uint64_t node_id);
  std::string multipath_label() const;
  // The data path, on the transport thread.
  void send_payload_n(uint32_t context_id, const uint8_t* data, uint64_t length);
  // Closing a context: its sequence and its send-error entries go.
  void forget_context_n(uint32_t context_id);

  // On the transport thread: copy and post to the worker thread.
  void OnCandidateGathered_n(cricket::P2PTransportChannel*, const cricket::Candidate& candidate);
  void OnCandidatesRemoved_n(cricket::P2PTransportChannel*,
                             const std::vector<cricket::Candidate>& candidates);
  void OnCandidateError_n(cricket::P2PTransportChannel*,
                          const cricket::IceCandidateErrorEvent& error);
  void OnCandidatesAllocationDone_n(cricket::P2PTransportChannel*,
                                    const std::vector<cricket::Candidate>& candidates);
  void OnConnectionState_n(cricket::P2PTransportChannel*, const cricket::ConnectionInfo& info);
  void OnNetworkConnectivityChanged_n(const rtc::IPAddress& address, uint16_t network_id);
  void OnNetworkQueryListFailed_n();
  void connect_transport_signals();
  void connect_channel_signals();
  // Gives the network's port every peer of the node's route-peer entry.
  void add_route_peers(uint64_t node_id);

  void BInitializeOnSocketThread();
  void DestroyOnSocketThread();
  // Runs `task` on the transport thread and waits; false without a transport thread.
  bool invoke_on_transport(const std::function<void()>& task);
  cricket::IceTransportStats GetTransportStats();
  // The failure report of a session: the JSON text, and whether the node has no relay and
  // no pinged path.
  std::string diagnostic(const Session& session, bool* no_relay, bool* no_probe);
  // The display address of the relay the session's best route starts with; empty if unknown.
  std::string routed_relay(const Session& session) const;

  // 1. options, 2. callback.
  ZkrtnOptions options_;
  LiveNetCallback* callback_;
  // 3., 4. the worker thread.
  std::thread worker_;
  std::atomic<std::thread::id> worker_id_{};
  // 5. the I/O context and the guard that keeps it running.
  std::shared_ptr<boost::asio::io_context> io_;
  std::shared_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>
      work_guard_;
  // 6. timers.
  std::unique_ptr<websocketpp::steady_timer> check_timer_;
  std::unique_ptr<websocketpp::steady_timer> keepalive_timer_;
  // 7. the signalling client.
  std::unique_ptr<IWebsocketClient> signal_client_;
  SignalClientFactory signal_client_factory_;
  std::shared_ptr<websocketpp::HostLookup> signal_lookup_;
  // 8. tables.
  NodeTable nodes_;
  std::map<uint64_t, std::set<std::string>> route_peers_;
  NodeTable relay_nodes_;
  ContextTable contexts_;
  SessionTable sessions_;
  // 9.
  uint16_t salt_ = 0;
  // 10.
  std::map<std::string, request> requests_;
  std::map<std::string, SignalProbe> sent_probes_;
  std::map<std::string, SignalProbe> acked_probes_;
  // 11.
  rtc::IPAddress wildcard_ip_;
  std::atomic<uint16_t> reported_network_id_{0};
  std::atomic<uint16_t> main_network_id_{0};
  // 13. the transport thread and what lives on it.
  std::unique_ptr<rtc::Thread> transport_thread_;
  std::unique_ptr<rtc::BasicNetworkManager> network_manager_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> socket_factory_;
  std::unique_ptr<cricket::BasicPortAllocator> allocator_;
  std::unique_ptr<cricket::P2PTransportChannel> channel_;
  // 12. transport side: the route sections and the last overview logged.
  std::map<uint64_t, RouteSection> transport_sections_;
  std::vector<std::string> route_overview_;
  std::map<uint32_t, uint64_t> send_sequences_;
  std::map<uint64_t, uint32_t> send_errors_;
  // 14.
  std::atomic<int64_t> multipath_start_{0};
  std::atomic<int64_t> multipath_deadline_{0};
  std::atomic<uint16_t> second_network_id_{0};
  // 15. de-duplication while multipath carries every payload twice (transport thread).
  static constexpr int64_t kDuplicateWindowMs = 10000;
  std::map<uint32_t, std::map<uint64_t, int64_t>> received_sequences_;
  std::map<uint32_t, int64_t> prune_times_;
};

}  // namespace zkrtn
