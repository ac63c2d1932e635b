/*
 * Ties allocator sessions, their ports and the connections on those ports together, and passes
 * their events on as signals of one channel. Ports arrive through session signals and sit in
 * either the active or the pruned list; connections are created only when a remote candidate is
 * added, and are filed by network id. Ports and connections are held as raw pointers that leave
 * the lists when their destroyed signals arrive, so those slots must stay connected for as long as
 * the lists are used. Quality is computed per network as the worst among selected connections and
 * signalled on change. Nothing is locked: all of it relies on running on one thread.
 */
#include "livenet/p2p/p2p_transport_channel.h"

#include <algorithm>
#include <sstream>

#include "livenet/core/packet/frames/base_frame.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/logging.h"

namespace cricket {

namespace {

// A closed socket waiting to be replaced.
class PortResetSocketInGoogleThread : public rtc::MessageData {
 public:
  // Owns neither pointer. The port may be gone by the time the message runs, so `OnMessage` looks
  // it up in the lists before using it.
  PortResetSocketInGoogleThread(Port* port, rtc::AsyncPacketSocket* socket)
      : port(port), socket(socket) {}
  Port* port;
  rtc::AsyncPacketSocket* socket;
};

bool Contains(const std::vector<Port*>& ports, const Port* port) {
  return std::find(ports.begin(), ports.end(), port) != ports.end();
}

uint16_t NetworkIdOf(const Port* port) { return port->Network()->id(); }

}  // namespace

// The thread current at construction is kept for posting socket resets, so the object has to be
// built on the network thread.
P2PTransportChannel::P2PTransportChannel(PortAllocator* allocator)
    : network_thread_(rtc::Thread::Current()), allocator_(allocator) {}

P2PTransportChannel::~P2PTransportChannel() {
  // Pending resets, including delayed retries, name this object as their handler and would
  // otherwise run after it is gone.
  if (network_thread_) network_thread_->Clear(this);
  connections_.clear();
  remote_candidates_.clear();
  ports_.clear();
  pruned_ports_.clear();
  while (!allocator_sessions_.empty()) allocator_sessions_.pop_back();
  // Disconnecting last means that signals raised while the sessions go down still reach the slots,
  // which then find empty containers.
  disconnect_all();
}

// Searches active ports only and returns the first match, so a network whose port has been pruned
// gives null here.
Port* P2PTransportChannel::PortOfNetwork(uint16_t network_id) const {
  for (Port* port : ports_) {
    if (NetworkIdOf(port) == network_id) return port;
  }
  return nullptr;
}

int P2PTransportChannel::SetOption(rtc::Socket::Option option, int value) {
  const auto found = options_.find(option);
  // The value is remembered for ports that appear later, and repeating a stored value returns
  // before any port is touched.
  if (found != options_.end() && found->second == value) return 0;
  options_[option] = value;
  for (Port* port : ports_) {
    // A refusal by one port is only logged: the others still get the option and the caller still
    // sees 0.
    if (port->SetOption(option, value) < 0) {
      RTC_LOG(LS_WARNING) << "SetOption(" << option << ", " << value
                          << ") failed: " << port->GetError();
    }
  }
  return 0;
}

// Makes `session` the current one. Its signals are connected before it is stored or started, so no
// port or candidate it announces is missed.
void P2PTransportChannel::AddAllocatorSession(std::unique_ptr<PortAllocatorSession> session) {
  session->SignalPortReady.connect(this, &P2PTransportChannel::Session_OnPortReady);
  session->SignalPortsPruned.connect(this, &P2PTransportChannel::Session_OnPortsPruned);
  session->SignalCandidatesReady.connect(this, &P2PTransportChannel::Session_OnCandidatesReady);
  session->SignalCandidateError.connect(this, &P2PTransportChannel::Session_OnCandidateError);
  session->SignalCandidatesRemoved.connect(this,
                                           &P2PTransportChannel::Session_OnCandidatesRemoved);
  session->SignalCandidatesAllocationDone.connect(
      this, &P2PTransportChannel::Session_OnCandidatesAllocationDone);
  // Pruning may already move ports through `Session_OnPortsPruned`. What is still active
  // afterwards is moved below, so no port is listed twice and the new session starts with an empty
  // active list. The older session stays owned here.
  if (!allocator_sessions_.empty()) allocator_sessions_.back()->PruneAllPorts();
  allocator_sessions_.push_back(std::move(session));
  pruned_ports_.insert(pruned_ports_.end(), ports_.begin(), ports_.end());
  ports_.clear();
}

// Only the first call creates a session and starts it. Later calls hand the new flags to the
// newest session and raise the network manager's change signal instead of gathering from scratch.
void P2PTransportChannel::MaybeStartGathering(uint32_t flags) {
  allocator_->set_flags(flags);
  if (allocator_sessions_.empty()) {
    AddAllocatorSession(allocator_->CreateSession());
    allocator_sessions_.back()->StartGettingPorts();
    return;
  }
  allocator_sessions_.back()->set_flags(flags);
  allocator_->network_manager()->SignalNetworksChanged();
}

// Sorts `ports_` itself, cheapest network first, so the call also changes the order in which other
// methods walk the active ports. An id appears twice if two active ports share a network.
std::vector<uint16_t> P2PTransportChannel::GetNetworkIDs() {
  std::sort(ports_.begin(), ports_.end(), [](const Port* a, const Port* b) {
    return a->network_cost() < b->network_cost();
  });
  std::vector<uint16_t> ids;
  for (const Port* port : ports_) ids.push_back(NetworkIdOf(port));
  return ids;
}

// Reaches each active port of the network, not just the first; pruned ports keep the node id they
// had.
void P2PTransportChannel::SetZkrtnLocalNodeID(uint16_t network_id, uint64_t node_id) {
  for (Port* port : ports_) {
    if (NetworkIdOf(port) == network_id) port->set_local_node_id(node_id);
  }
}

// Hands each connection of the network the sessions its relay node carries, selects it by the
// answer, then compares the network's quality with the class stored before the loop.
void P2PTransportChannel::SetZkrtnRelayNodeID(uint16_t network_id,
                                              const CarriedSessions& sessions) {
  const auto stored = transport_quality_.find(network_id);
  const TransportQuality old =
      stored == transport_quality_.end() ? TRANSPORT_QUALITY_UNKNOWN : stored->second;
  const auto list = connections_.find(network_id);
  if (list != connections_.end()) {
    static const std::vector<CarriedSession> kNothing;
    // A copy: selection may not change the list, but its callers' signals might.
    const std::vector<Connection*> connections = list->second;
    for (Connection* connection : connections) {
      const auto carried = sessions.find(connection->remote_candidate().node_id());
      bool open = false;
      // A relay node absent from the map gets an empty list rather than being skipped, so sessions
      // it carried earlier are withdrawn. `open` starts false, and the connection is selected only
      // if the call sets it.
      connection->SetCarriedSession(carried == sessions.end() ? kNothing : carried->second, &open);
      connection->set_selected(open);
    }
  }
  const TransportQuality quality = GetTransportQuality(network_id);
  if (quality != old) {
    transport_quality_[network_id] = quality;
    SignalTransportQuality(this, network_id, quality);
  }
}

TransportQuality P2PTransportChannel::GetTransportQuality(uint16_t network_id) const {
  const auto list = connections_.find(network_id);
  if (list == connections_.end()) return TRANSPORT_QUALITY_UNKNOWN;
  int worst = TRANSPORT_QUALITY_UNKNOWN;
  for (const Connection* connection : list->second) {
    // Unselected connections count as 0 and so cannot worsen the result. Larger values are worse:
    // two selected connections at 2 and 3 give 3.
    const int quality = connection->selected() ? connection->transport_quality() : 0;
    worst = std::max(worst, quality);
  }
  return static_cast<TransportQuality>(worst);
}

void P2PTransportChannel::UpdateNetworkQuality(uint16_t network_id) {
  const auto stored = transport_quality_.find(network_id);
  const TransportQuality old =
      stored == transport_quality_.end() ? TRANSPORT_QUALITY_UNKNOWN : stored->second;
  const TransportQuality quality = GetTransportQuality(network_id);
  // A network without a stored entry counts as unknown, so a first result of unknown raises no
  // signal.
  if (quality == old) return;
  // Stored before the signal, so a slot that calls back in compares against the new class.
  transport_quality_[network_id] = quality;
  SignalTransportQuality(this, network_id, quality);
}

// Collects from the connections of the network's active port; the result is empty when that port
// has been pruned.
std::vector<Candidate> P2PTransportChannel::GetPrflxCandidates(uint16_t network_id) const {
  std::vector<Candidate> candidates;
  const Port* port = PortOfNetwork(network_id);
  if (!port) return candidates;
  for (const auto& entry : port->connections()) {
    if (entry.second->prflx_candidate()) candidates.push_back(*entry.second->prflx_candidate());
  }
  return candidates;
}

void P2PTransportChannel::AddRemoteCandidate(const Candidate& candidate, uint16_t network_id) {
  Port* port = PortOfNetwork(network_id);
  if (!port) {
    RTC_LOG(LS_ERROR) << "port on network-id:" << network_id
                      << " has been pruned when add remote candidate " << candidate.ToString();
    return;
  }
  // The address alone decides identity on a port. A candidate with a known address never replaces
  // the existing connection; a difference in its other fields is only logged.
  if (Connection* existing = port->GetConnection(candidate.address())) {
    if (!candidate.IsEquivalent(existing->remote_candidate())) {
      RTC_LOG(LS_VERBOSE) << "Attempt to change a remote candidate. Existing remote candidate: "
                          << existing->remote_candidate().ToString()
                          << "New remote candidate: " << candidate.ToString();
    }
    return;
  }
  Connection* connection = port->CreateConnection(candidate);
  if (!connection) return;
  // All slots are connected before the connection is listed, the destroyed one included, since
  // that slot is what later takes the raw pointer out of `connections_`.
  connection->SignalPrflxCandidate.connect(
      this, &P2PTransportChannel::Connection_OnConnectionPrflxCandidate);
  connection->SignalReadPacket.connect(this, &P2PTransportChannel::Connection_OnReadPacket);
  connection->SignalReadyToSend.connect(this, &P2PTransportChannel::Connection_OnReadyToSend);
  connection->SignalStateChange.connect(
      this, &P2PTransportChannel::Connection_OnConnectionStateChange);
  connection->SignalTransportQualityChange.connect(
      this, &P2PTransportChannel::Connection_OnTransportQualityChange);
  connection->SignalDestroyed.connect(this,
                                      &P2PTransportChannel::Connection_OnConnectionDestroyed);
  connections_[NetworkIdOf(port)].push_back(connection);
  RTC_LOG(LS_INFO) << "Create " << connection->ToString() << " on network " << network_id;
  RTC_LOG(LS_INFO) << port->ToString() << " Created connection. total:"
                   << port->connections().size();
  RTC_LOG(LS_INFO) << "port on network-id:" << network_id << " add candidate "
                   << candidate.ToString();
  // A match is possible although the connection is new: when a connection is destroyed its
  // candidate record stays, so adding the same candidate again builds a connection but must not
  // add a second record.
  const bool duplicate =
      std::any_of(remote_candidates_.begin(), remote_candidates_.end(),
                  [&](const RemoteCandidate& r) {
                    return r.port == port && r.candidate.IsEquivalent(candidate);
                  });
  if (duplicate) {
    RTC_LOG(LS_INFO) << "Duplicate candidate: " << candidate.ToString();
    return;
  }
  remote_candidates_.push_back(RemoteCandidate{candidate, port});
}

// Works on the network's active port only; candidates of pruned ports go through
// `RemoveAllRemoteCandidates`.
void P2PTransportChannel::RemoveRemoteCandidate(const Candidate& candidate, uint16_t network_id) {
  Port* port = PortOfNetwork(network_id);
  if (!port) {
    RTC_LOG(LS_ERROR) << "port on network-id:" << network_id
                      << " has been pruned when remove remote candidate " << candidate.ToString();
    return;
  }
  const size_t before = remote_candidates_.size();
  remote_candidates_.erase(
      std::remove_if(remote_candidates_.begin(), remote_candidates_.end(),
                     [&](const RemoteCandidate& r) {
                       return r.port == port && r.candidate.MatchesForRemoval(candidate);
                     }),
      remote_candidates_.end());
  if (remote_candidates_.size() != before) {
    RTC_LOG(LS_INFO) << "port on network-id:" << network_id << " remove candidate "
                     << candidate.ToString();
  }
  // Looked up by address whether or not a record was erased. The pointer leaves `connections_`
  // through `Connection_OnConnectionDestroyed`, not here.
  if (Connection* connection = port->GetConnection(candidate.address())) connection->Destroy();
}

// The counterpart for pruned ports: active ports of the same network keep their candidates and
// connections. The loop does not stop at the first match, as several pruned ports can share a
// network id.
void P2PTransportChannel::RemoveAllRemoteCandidates(uint16_t network_id) {
  bool found = false;
  for (Port* port : pruned_ports_) {
    if (NetworkIdOf(port) != network_id) continue;
    found = true;
    for (auto it = remote_candidates_.begin(); it != remote_candidates_.end();) {
      if (it->port != port) {
        ++it;
        continue;
      }
      RTC_LOG(LS_INFO) << "port on network-id:" << network_id << " remove candidate "
                       << it->candidate.ToString();
      // `erase` returns the next element, so the iterator must not be advanced as well.
      it = remote_candidates_.erase(it);
    }
    for (const auto& entry : port->connections()) entry.second->Destroy();
  }
  if (!found) {
    RTC_LOG(LS_ERROR) << "pruned port on network-id:" << network_id
                      << " has been destroyed when remove all candidates";
  }
}

// Searches by network rather than by port list, so connections on a pruned port are still found
// and usable until they are destroyed.
Connection* P2PTransportChannel::FindConnection(uint16_t network_id, uint64_t node_id) const {
  const auto list = connections_.find(network_id);
  if (list == connections_.end()) return nullptr;
  for (Connection* connection : list->second) {
    if (connection->remote_candidate().node_id() == node_id) return connection;
  }
  return nullptr;
}

int P2PTransportChannel::SendPacket(zkrtn::BaseFrame* frame, uint16_t network_id,
                                    uint64_t node_id) {
  Connection* connection = FindConnection(network_id, node_id);
  if (!connection) {
    // No connection takes the frame over on this path, so it is freed here; the caller must not
    // touch it after the call.
    delete frame;
    return -1;
  }
  return connection->SendZkrtnFrames({frame}, false);
}

// Replaces the old content of `stats` and refreshes each connection's snapshot, selected or not.
// The networks come in no particular order, as the map is unordered.
bool P2PTransportChannel::GetStats(IceTransportStats* stats) {
  stats->connection_infos.clear();
  for (const auto& entry : connections_) {
    for (Connection* connection : entry.second) {
      stats->connection_infos.push_back(connection->stats());
    }
  }
  return true;
}

void P2PTransportChannel::OnMessage(rtc::Message* msg) {
  // Taking ownership at once frees the request on each return path, and clearing `pdata` leaves no
  // second pointer to it.
  std::unique_ptr<PortResetSocketInGoogleThread> request(
      static_cast<PortResetSocketInGoogleThread*>(msg->pdata));
  msg->pdata = nullptr;
  if (!request) return;
  Port* port = request->port;
  // Only the pointer value is compared until the port is found. A destroyed port has left both
  // lists, so it is never dereferenced, which is also why the last branch logs no port name.
  if (Contains(ports_, port)) {
    if (port->ResetUnderlyingSocket(request->socket) == -1) {
      RTC_LOG(LS_ERROR) << port->ToString() << ": reset socket failed. Try again later.";
      // The retry needs a new request because the current one is freed on return. It repeats every
      // 1000 ms until the reset succeeds or the port is no longer active.
      network_thread_->PostDelayed(kResetRetryMs, this, kMsgResetSocket,
                                   new PortResetSocketInGoogleThread(port, request->socket));
    }
  } else if (Contains(pruned_ports_, port)) {
    RTC_LOG(LS_ERROR) << "do not reset socket as port is pruned.";
  } else {
    RTC_LOG(LS_ERROR) << "do not reset socket as port is destroyed.";
  }
}

void P2PTransportChannel::Session_OnPortReady(PortAllocatorSession*, Port* port) {
  // Options set before this port existed are replayed, so that it matches the ports that received
  // them directly.
  for (const auto& [option, value] : options_) {
    if (port->SetOption(option, value) < 0) {
      RTC_LOG(LS_INFO) << port->ToString() << ": SetOption(" << option << ", " << value
                       << ") failed: " << port->GetError();
    }
  }
  ports_.push_back(port);
  port->SignalPortDestroyed.connect(this, &P2PTransportChannel::Port_OnPortDestroyed);
  port->SignalSentPacket.connect(this, &P2PTransportChannel::Port_OnSentPacket);
  port->SignalUnknownAddress.connect(this, &P2PTransportChannel::Port_OnUnknownAddress);
  port->SignalSocketClosed.connect(this, &P2PTransportChannel::Port_OnSocketClosed);
}

void P2PTransportChannel::Session_OnPortsPruned(PortAllocatorSession*,
                                                const std::vector<Port*>& ports) {
  for (Port* port : ports) {
    const auto it = std::find(ports_.begin(), ports_.end(), port);
    // Ports not in the active list are skipped, so a port already moved is not added to the pruned
    // list again.
    if (it == ports_.end()) continue;
    ports_.erase(it);
    // The port's connections stay in `connections_`: pruning stops new candidates on it but does
    // not cut traffic.
    pruned_ports_.push_back(port);
    RTC_LOG(LS_INFO) << "Removed port: " << port->ToString() << " " << ports_.size()
                     << " remaining";
  }
}

void P2PTransportChannel::Session_OnCandidatesReady(PortAllocatorSession*,
                                                    const std::vector<Candidate>& candidates) {
  for (const Candidate& candidate : candidates) SignalCandidateGathered(this, candidate);
}

void P2PTransportChannel::Session_OnCandidateError(PortAllocatorSession*,
                                                   const IceCandidateErrorEvent& event) {
  SignalCandidateError(this, event);
}

void P2PTransportChannel::Session_OnCandidatesRemoved(PortAllocatorSession*,
                                                      const std::vector<Candidate>& candidates) {
  // The copy keeps the list steady for all slots, even if one of them causes the session's own
  // list to change.
  const std::vector<Candidate> copy = candidates;
  SignalCandidatesRemoved(this, copy);
}

// Reports the candidates of all active ports, not just those that arrived last; ports pruned in
// the meantime are left out.
void P2PTransportChannel::Session_OnCandidatesAllocationDone(PortAllocatorSession*) {
  std::vector<Candidate> candidates;
  std::ostringstream text;
  for (const Port* port : ports_) {
    candidates.insert(candidates.end(), port->Candidates().begin(), port->Candidates().end());
    text << " " << port->ToString();
  }
  RTC_LOG(LS_INFO) << "P2PTransportChannel: gathering complete. " << ports_.size()
                   << " remaining:" << text.str();
  SignalCandidatesAllocationDone(this, candidates);
}

// The port can be in either list, so both are cleaned. A reset still queued for it then finds it
// in neither and is dropped.
void P2PTransportChannel::Port_OnPortDestroyed(Port* port) {
  ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
  pruned_ports_.erase(std::remove(pruned_ports_.begin(), pruned_ports_.end(), port),
                      pruned_ports_.end());
  RTC_LOG(LS_INFO) << "Removed port because it is destroyed. remaining " << ports_.size()
                   << " actives, " << pruned_ports_.size() << " pruned.";
}

void P2PTransportChannel::Port_OnSentPacket(const rtc::SentPacket& sent) {
  SignalSentPacket(this, sent);
  RTC_LOG(LS_VERBOSE) << "Port_OnSentPacket " << sent.packet_id
                      << " send time: " << sent.send_time_ms;
}

// Packets from unknown addresses create nothing; a connection needs a candidate given to
// `AddRemoteCandidate`.
void P2PTransportChannel::Port_OnUnknownAddress(Port*, const char*, size_t,
                                                const rtc::SocketAddress&) {}

void P2PTransportChannel::Port_OnSocketClosed(Port* port, rtc::AsyncPacketSocket* socket) {
  // Posted rather than done at once, so the socket is not replaced while its own close signal is
  // still being delivered.
  network_thread_->Post(this, kMsgResetSocket, new PortResetSocketInGoogleThread(port, socket));
}

void P2PTransportChannel::Connection_OnConnectionPrflxCandidate(Connection*,
                                                                const Candidate& candidate) {
  // Goes out on the same signal as candidates gathered by a session, so receivers handle both
  // alike.
  SignalCandidateGathered(this, candidate);
}

void P2PTransportChannel::Connection_OnReadPacket(Connection* connection, uint64_t first,
                                                  uint64_t second, const uint8_t* data,
                                                  size_t size, int64_t time) {
  SignalReadPacket(this, NetworkIdOf(connection->port()), first, second, data, size, time);
}

void P2PTransportChannel::Connection_OnReadyToSend(Connection* connection) {
  SignalReadyToSend(this, connection);
}

void P2PTransportChannel::Connection_OnConnectionStateChange(Connection*,
                                                             const ConnectionInfo& info) {
  SignalConnectionState(this, info);
}

void P2PTransportChannel::Connection_OnTransportQualityChange(Connection* connection,
                                                              TransportQuality) {
  // The connection's own class is ignored: the network's class is the worst over its selected
  // connections and has to be computed again from all of them.
  UpdateNetworkQuality(NetworkIdOf(connection->port()));
}

// The connection must still be able to name its port here, since the port's network id is the key
// to its list.
void P2PTransportChannel::Connection_OnConnectionDestroyed(Connection* connection) {
  Port* port = connection->port();
  const uint16_t network_id = NetworkIdOf(port);
  const auto list = connections_.find(network_id);
  if (list != connections_.end()) {
    auto& connections = list->second;
    connections.erase(std::remove(connections.begin(), connections.end(), connection),
                      connections.end());
    // An empty list is dropped, so the network then reads as unknown in `GetTransportQuality`. The
    // stored class is not touched here and is compared again at the next update. `connections`
    // refers into the erased entry and must not be used after it.
    if (connections.empty()) {
      connections_.erase(list);
      RTC_LOG(LS_INFO) << "Destroy all connections on network " << network_id;
    }
  }
  RTC_LOG(LS_INFO) << port->ToString() << " Removed connection. total:"
                   << port->connections().size();
}

}  // namespace cricket
