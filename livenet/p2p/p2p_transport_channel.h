#pragma once
// The one object through which the client core uses the UDP transport: it owns the allocator
// sessions and follows their ports, keeps one connection per relay-node address on the active
// port of each network, sends frames to a relay node on a network, selects connections by the
// sessions each relay node carries and derives one quality per network. Every operation runs
// on the network thread that constructed it.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "livenet/p2p/connection.h"
#include "livenet/p2p/port_allocator.h"
#include "platform/rtcbase/thread.h"

namespace zkrtn {
class BaseFrame;
}

namespace cricket {

struct RemoteCandidate {
  Candidate candidate;
  Port* port = nullptr;
};

struct IceTransportStats {
  std::vector<ConnectionInfo> connection_infos;
};

// Relay node id → the sessions it carries for the client on one network.
using CarriedSessions = std::unordered_map<uint64_t, std::vector<CarriedSession>>;

class P2PTransportChannel : public rtc::MessageHandler, public sigslot::has_slots {
 public:
  enum { kMsgResetSocket = 1 };
  static constexpr int kResetRetryMs = 1000;

  explicit P2PTransportChannel(PortAllocator* allocator);
  ~P2PTransportChannel() override;

  int SetOption(rtc::Socket::Option option, int value);
  void AddAllocatorSession(std::unique_ptr<PortAllocatorSession> session);
  void MaybeStartGathering(uint32_t flags);
  std::vector<uint16_t> GetNetworkIDs();
  void SetZkrtnLocalNodeID(uint16_t network_id, uint64_t node_id);
  void SetZkrtnRelayNodeID(uint16_t network_id, const CarriedSessions& sessions);
  TransportQuality GetTransportQuality(uint16_t network_id) const;
  std::vector<Candidate> GetPrflxCandidates(uint16_t network_id) const;
  void AddRemoteCandidate(const Candidate& candidate, uint16_t network_id);
  void RemoveRemoteCandidate(const Candidate& candidate, uint16_t network_id);
  void RemoveAllRemoteCandidates(uint16_t network_id);
  Connection* FindConnection(uint16_t network_id, uint64_t node_id) const;
  // Takes the frame in every case; the connection's result, or -1 without a connection.
  int SendPacket(zkrtn::BaseFrame* frame, uint16_t network_id, uint64_t node_id);
  bool GetStats(IceTransportStats* stats);
  void OnMessage(rtc::Message* msg) override;

  const std::vector<Port*>& active_ports() const { return ports_; }
  const std::vector<Port*>& pruned_ports() const { return pruned_ports_; }
  const std::vector<RemoteCandidate>& remote_candidates() const { return remote_candidates_; }

  sigslot::signal<P2PTransportChannel*, const Candidate&> SignalCandidateGathered;
  sigslot::signal<P2PTransportChannel*, const IceCandidateErrorEvent&> SignalCandidateError;
  sigslot::signal<P2PTransportChannel*, const std::vector<Candidate>&> SignalCandidatesRemoved;
  sigslot::signal<P2PTransportChannel*, const std::vector<Candidate>&>
      SignalCandidatesAllocationDone;
  sigslot::signal<P2PTransportChannel*, const ConnectionInfo&> SignalConnectionState;
  sigslot::signal<P2PTransportChannel*, uint16_t, TransportQuality> SignalTransportQuality;
  sigslot::signal<P2PTransportChannel*, Connection*> SignalReadyToSend;
  // channel, network id, session id, offset, payload, length, receive time ms
  sigslot::signal<P2PTransportChannel*, uint16_t, uint64_t, uint64_t, const uint8_t*, size_t,
                  int64_t>
      SignalReadPacket;
  sigslot::signal<P2PTransportChannel*, const rtc::SentPacket&> SignalSentPacket;

 private:
  Port* PortOfNetwork(uint16_t network_id) const;
  void UpdateNetworkQuality(uint16_t network_id);

  void Session_OnPortReady(PortAllocatorSession* session, Port* port);
  void Session_OnPortsPruned(PortAllocatorSession* session, const std::vector<Port*>& ports);
  void Session_OnCandidatesReady(PortAllocatorSession* session,
                                 const std::vector<Candidate>& candidates);
  void Session_OnCandidateError(PortAllocatorSession* session, const IceCandidateErrorEvent& e);
  void Session_OnCandidatesRemoved(PortAllocatorSession* session,
                                   const std::vector<Candidate>& candidates);
  void Session_OnCandidatesAllocationDone(PortAllocatorSession* session);
  void Port_OnPortDestroyed(Port* port);
  void Port_OnSentPacket(const rtc::SentPacket& sent);
  void Port_OnUnknownAddress(Port* port, const char* data, size_t size,
                             const rtc::SocketAddress& from);
  void Port_OnSocketClosed(Port* port, rtc::AsyncPacketSocket* socket);
  void Connection_OnConnectionPrflxCandidate(Connection* connection, const Candidate& candidate);
  void Connection_OnReadPacket(Connection* connection, uint64_t first, uint64_t second,
                               const uint8_t* data, size_t size, int64_t time);
  void Connection_OnReadyToSend(Connection* connection);
  void Connection_OnConnectionStateChange(Connection* connection, const ConnectionInfo& info);
  void Connection_OnTransportQualityChange(Connection* connection, TransportQuality quality);
  void Connection_OnConnectionDestroyed(Connection* connection);

  rtc::Thread* network_thread_;
  PortAllocator* allocator_;
  std::vector<std::unique_ptr<PortAllocatorSession>> allocator_sessions_;
  std::vector<Port*> ports_;
  std::vector<Port*> pruned_ports_;
  std::vector<RemoteCandidate> remote_candidates_;
  std::map<rtc::Socket::Option, int> options_;
  std::unordered_map<uint16_t, std::vector<Connection*>> connections_;
  std::unordered_map<uint16_t, TransportQuality> transport_quality_;
};

}  // namespace cricket
