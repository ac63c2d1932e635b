#pragma once
// The local end of the UDP transport on one network: one socket bound to the network's
// interface, its single local candidate, and the connections to relay nodes, indexed by their
// address. Every operation runs on the network thread the port was made with.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "livenet/p2p/candidate.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/async_packet_socket.h"
#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/socket_address.h"
#include "platform/rtcbase/thread.h"

namespace rtc {
class PacketSocketFactory;
}

namespace cricket {

class Connection;
class Port;

// Not raised by a UDP port; listeners take it for completeness.
struct IceCandidateErrorEvent {
  std::string address;
  int port = 0;
  std::string url;
  int error_code = 0;
  std::string error_text;
};

enum ProtocolType { PROTO_UDP = 0 };

class Port : public rtc::MessageHandler, public sigslot::has_slots {
 public:
  enum { kMsgDestroyIfDead = 0 };
  enum State { STATE_INIT = 0, STATE_KEEP_ALIVE = 1, STATE_PRUNED = 2 };
  static constexpr int kPortTimeoutDelayMs = 1000;

  Port(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
       uint16_t min_port, uint16_t max_port);
  ~Port() override;

  void OnMessage(rtc::Message* msg) override;

  virtual void PrepareAddress() = 0;
  virtual Connection* CreateConnection(const Candidate& remote) = 0;
  virtual int ResetUnderlyingSocket(rtc::AsyncPacketSocket* socket) = 0;
  virtual int SetOption(rtc::Socket::Option option, int value) = 0;
  virtual int GetOption(rtc::Socket::Option option, int* value) = 0;
  virtual int GetError() = 0;
  virtual ProtocolType GetProtocol() const = 0;
  virtual int SocketDscpValue() const = 0;
  // Bytes sent, or a negative value.
  virtual int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                     const rtc::PacketOptions& options, bool payload) = 0;
  virtual void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) = 0;

  sigslot::signal<Port*> SignalPortDestroyed;
  sigslot::signal<Port*, const Candidate&> SignalCandidateReady;
  sigslot::signal<Port*, const IceCandidateErrorEvent&> SignalCandidateError;
  sigslot::signal<Port*> SignalPortComplete;
  sigslot::signal<Port*> SignalPortError;
  sigslot::signal<Port*, Connection*> SignalConnectionCreated;
  sigslot::signal<Port*, const char*, size_t, const rtc::SocketAddress&> SignalUnknownAddress;
  sigslot::signal<const rtc::SentPacket&> SignalSentPacket;
  sigslot::signal<Port*, rtc::AsyncPacketSocket*> SignalSocketClosed;

  // "Port[" address ":" network ( ":" local node id ) "]"
  std::string ToString() const;

  void AddAddress(const rtc::SocketAddress& address, const std::string& protocol,
                  const std::string& type, bool is_final);
  // One connection per remote address: a new one destroys the one it replaces.
  void AddOrReplaceConnection(Connection* connection);
  // The connection of `remote`, or null.
  Connection* GetConnection(const rtc::SocketAddress& remote) const;
  const std::map<rtc::SocketAddress, Connection*>& connections() const { return connections_; }

  // Initial → keep-alive; any other state stays.
  void KeepAliveUntilPruned();
  // Pruned for good; the dead-port check runs at once.
  void Prune();

  uint64_t local_node_id() const { return local_node_id_; }
  // Also written into the port's own candidates; copies handed out keep the old id.
  void set_local_node_id(uint64_t id) {
    local_node_id_ = id;
    for (Candidate& candidate : candidates_) candidate.set_node_id(id);
  }
  rtc::Thread* thread() const { return thread_; }
  rtc::PacketSocketFactory* socket_factory() const { return factory_; }
  rtc::Network* Network() const { return network_; }
  uint16_t min_port() const { return min_port_; }
  uint16_t max_port() const { return max_port_; }
  const std::vector<Candidate>& Candidates() const { return candidates_; }
  uint16_t network_cost() const { return network_cost_; }
  State state() const { return state_; }

 protected:
  void OnConnectionDestroyed(Connection* connection);
  void OnNetworkTypeChanged(const rtc::Network* network);
  // Hands a datagram to the connection of its sender.
  void DeliverPacket(const char* data, size_t size, const rtc::SocketAddress& from,
                     int64_t packet_time_us);
  void SignalReadyToSendToConnections();

 private:
  uint64_t local_node_id_ = 0;
  rtc::Thread* thread_;
  rtc::PacketSocketFactory* factory_;
  rtc::Network* network_;
  uint16_t min_port_;
  uint16_t max_port_;
  std::vector<Candidate> candidates_;
  std::map<rtc::SocketAddress, Connection*> connections_;
  int timeout_delay_ = kPortTimeoutDelayMs;
  uint16_t network_cost_ = 0;
  State state_ = STATE_INIT;
  int64_t last_time_all_connections_removed_ = 0;
};

}  // namespace cricket
