/*
 * Keeps a port's candidates and its connections by remote address, and decides when the port
 * deletes itself. Connections enter through AddOrReplaceConnection, get their datagrams from
 * DeliverPacket and leave through OnConnectionDestroyed. When the last one leaves, a delayed
 * message leads to OnMessage, which deletes the port unless it is in keep-alive. Prune ends that
 * state and posts the same check.
 */
#include "livenet/p2p/port.h"

#include <cstdio>

#include "livenet/p2p/connection.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace cricket {

Port::Port(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
           uint16_t min_port, uint16_t max_port)
    : thread_(thread),
      factory_(factory),
      network_(network),
      min_port_(min_port),
      max_port_(max_port) {
  network_->SignalTypeChanged.connect(this, &Port::OnNetworkTypeChanged);
  network_cost_ = network_->GetNetworkCost();
  RTC_LOG(LS_INFO) << ToString() << ": Port created with network cost " << network_cost_;
}

Port::~Port() {
  // Queued messages point to this port as their handler, so they are removed before it goes.
  thread_->Clear(this);
  // Each deletion changes the map, so delete from a copy.
  std::vector<Connection*> list;
  for (const auto& entry : connections_) list.push_back(entry.second);
  connections_.clear();
  for (Connection* connection : list) delete connection;
}

std::string Port::ToString() const {
  char address[32];
  std::snprintf(address, sizeof(address), "%jx",
                static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(this)));
  std::string text = "Port[" + std::string(address) + ":" + network_->ToString();
  if (local_node_id_ != 0) text += ":" + std::to_string(local_node_id_);
  return text + "]";
}

void Port::AddAddress(const rtc::SocketAddress& address, const std::string& protocol,
                      const std::string& type, bool is_final) {
  Candidate candidate(protocol, address, type, network_->id(), network_cost_);
  candidate.set_node_id(local_node_id_);
  candidate.set_network_name(network_->name());
  candidate.set_network_type(network_->type());
  candidates_.push_back(candidate);
  // Listeners get the local object, not the vector's element, so a slot that changes `candidates_`
  // can't invalidate the reference it was given.
  SignalCandidateReady(this, candidate);
  if (is_final) SignalPortComplete(this);
  std::string all;
  for (const Candidate& c : candidates_) all += c.ToString();
  RTC_LOG(LS_INFO) << ToString() << ": total " << candidates_.size() << " candidates. " << all;
}

void Port::AddOrReplaceConnection(Connection* connection) {
  const rtc::SocketAddress& key = connection->remote_candidate().address();
  auto it = connections_.find(key);
  if (it == connections_.end()) {
    connections_.emplace(key, connection);
  } else if (it->second != connection) {
    RTC_LOG(LS_WARNING) << ToString()
                        << ": A new connection was created on an existing remote address. New "
                           "remote candidate: "
                        << connection->remote_candidate().ToString();
    // The old connection must not report its end here: a signal raised inside Destroy() would
    // erase the entry behind `it` before the new pointer is written there.
    it->second->SignalDestroyed.disconnect(this);
    it->second->Destroy();
    it->second = connection;
  }
  connection->SignalDestroyed.connect(this, &Port::OnConnectionDestroyed);
  SignalConnectionCreated(this, connection);
}

Connection* Port::GetConnection(const rtc::SocketAddress& remote) const {
  auto it = connections_.find(remote);
  return it == connections_.end() ? nullptr : it->second;
}

void Port::KeepAliveUntilPruned() {
  // The condition keeps a pruned port from being revived.
  if (state_ == STATE_INIT) state_ = STATE_KEEP_ALIVE;
}

void Port::Prune() {
  state_ = STATE_PRUNED;
  // Posted rather than run in place, so the port is not deleted while its caller is still using
  // it.
  thread_->Post(this, kMsgDestroyIfDead);
}

void Port::OnConnectionDestroyed(Connection* connection) {
  auto it = connections_.find(connection->remote_candidate().address());
  // The pointer is compared as well, because the address may by now belong to a replacement.
  if (it != connections_.end() && it->second == connection) connections_.erase(it);
  if (connections_.empty()) {
    last_time_all_connections_removed_ = rtc::TimeMillis();
    thread_->PostDelayed(timeout_delay_, this, kMsgDestroyIfDead);
  }
}

void Port::OnMessage(rtc::Message* msg) {
  delete msg->pdata;
  if (msg->message_id != kMsgDestroyIfDead) return;
  // If the last connection went at 5000 ms and Prune comes at 5400, the posted check sees 400 of
  // 1000 ms and does nothing; the delayed one at 6000 deletes the port. A connection added in the
  // meantime also stops the deletion.
  const bool dead = (state_ == STATE_INIT || state_ == STATE_PRUNED) && connections_.empty() &&
                    rtc::TimeMillis() - last_time_all_connections_removed_ >= timeout_delay_;
  if (!dead) return;
  RTC_LOG(LS_INFO) << ToString() << ": Port deleted";
  // Listeners have to drop their pointers during this signal, while the port is still whole.
  // Nothing may touch a member after the delete that follows.
  SignalPortDestroyed(this);
  delete this;
}

void Port::OnNetworkTypeChanged(const rtc::Network* network) {
  const uint16_t cost = network->GetNetworkCost();
  if (cost == network_cost_) return;
  RTC_LOG(LS_INFO) << "Network cost changed from " << network_cost_ << " to " << cost
                   << ". Number of candidates created: " << candidates_.size()
                   << ". Number of connections created: " << connections_.size();
  network_cost_ = cost;
  for (Candidate& candidate : candidates_) candidate.set_network_cost(cost);
}

void Port::DeliverPacket(const char* data, size_t size, const rtc::SocketAddress& from,
                         int64_t packet_time_us) {
  if (Connection* connection = GetConnection(from)) {
    connection->OnReadPacket(data, size, packet_time_us);
  } else {
    SignalUnknownAddress(this, data, size, from);
  }
}

void Port::SignalReadyToSendToConnections() {
  for (const auto& entry : connections_) entry.second->SignalReadyToSend(entry.second);
}

}  // namespace cricket
