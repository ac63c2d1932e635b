// The client end point of one connection on one event loop: its UDP socket, a loopback wake-up
// socket and a command queue through which other threads send data and disconnect. Received
// datagrams go to the session; the session's and connection's events go to the user's
// NetEventCallback on the thread that runs the loop.
#ifndef QUIC_CLIENT_QUIC_CLIENT_H_
#define QUIC_CLIENT_QUIC_CLIENT_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quic/client/net_event_callback.h"
#include "quic/client/quic_client_base.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/msg_packet.h"
#include "quic/core/quic_connection_stats.h"
#include "quic/event/epoll_server.h"
#include "quic/event/local_socket.h"
#include "quic/event/quic_packet_reader.h"

namespace net {

// The figures of a closed connection kept for the next one to the same server: maximum,
// minimum and smoothed round-trip times (µs), upstream and downstream loss rates (float bits)
// and the estimated bandwidth (bytes per second).
CachedNetworkConfig NetworkFigures(const QuicConnectionStats& stats);

class QuicClient : public QuicClientBase,
                   public EpollCallbackInterface,
                   public ProcessPacketInterface,
                   public ProcessMsgInterface {
 public:
  // Longest wait of one loop iteration: bounds how late a stop request is seen.
  static constexpr int64_t kLoopWaitUs = 50000;

  QuicClient(QuicSocketAddress server_address, const QuicServerId& server_id,
             const QuicVersionVector& versions, EpollServer* eps,
             std::unique_ptr<ProofVerifier> proof_verifier,
             const QuicConfig& config = QuicConfig());
  ~QuicClient() override;

  // From any thread: queue work for the loop and wake it.
  void SendDataAsync(const char* data, int32_t length);
  void SendDataAsync(const char* data, int32_t length, bool fin, const char* stream_name,
                     uint8_t priority);
  void SendDataAsync(const char* data, int32_t length, const char* fec_data, int32_t fec_length,
                     bool fin, const char* stream_name, uint8_t priority);
  void DisconnectAsync();
  // On the calling thread, with the cached crypto state of the server.
  bool ConnectSync(int32_t timeout_ms);
  void DisconnectSync() { Disconnect(); }

  // A copy: the loop thread rewrites the text when a connection closes.
  std::string get_connection_stats() const;
  bool get_bransk_stats(int32_t timeout_ms) const;
  // The health check's last rule: an attempt started at start_us that received nothing is
  // still healthy at check_us while it is younger than the time-out (its product in 32 bits).
  static bool AttemptYoungerThan(int64_t check_us, int64_t start_us, int32_t timeout_ms);
  using QuicClientBase::update_cached_network_config;
  void update_cached_network_config();
  void set_event_callback(NetEventCallback* callback) { event_callback_ = callback; }
  // The socket in use (the last one made), -1 when there is none.
  int GetLatestFD() const { return sockets_.empty() ? -1 : sockets_.back().first; }
  size_t queued_commands() const;
  void RunEventLoop() override;

  // EpollCallbackInterface
  void OnRegistration(EpollServer*, int, int) override {}
  void OnModification(int, int) override {}
  void OnEvent(int fd, EpollEvent* event) override;
  void OnUnregistration(int, bool) override {}
  void OnShutdown(EpollServer*, int) override {}
  // ProcessPacketInterface, ProcessMsgInterface
  void ProcessPacket(const QuicSocketAddress& self_address, const QuicSocketAddress& peer_address,
                     const QuicReceivedPacket& packet) override;
  void ProcessMsg(const char* data) override;
  // QuicClientBlockSession::Visitor
  void OnStreamData(const char* data, int length) override;
  QuicSocketAddress GetLatestClientAddress() const override {
    return sockets_.empty() ? QuicSocketAddress() : sockets_.back().second;
  }
  void OnHandshakeConfirmed() override;
  void OnWriteBlocked() override;
  // QuicConnectionDebugVisitor
  void OnConnectionClosed(QuicErrorCode error, const std::string& details,
                          ConnectionCloseSource source) override;
  void OnGoAwayFrame(const QuicGoAwayFrame& frame) override;
  // As the sent packet manager's debug delegate (the connection sets it with the visitor).
  void OnPacketLoss(QuicPacketNumber lost_packet_number, TransmissionType transmission_type,
                    QuicTime detection_time) override;
  void OnConnectionStats(const QuicConnectionStats& stats) override;

 protected:
  std::unique_ptr<QuicPacketWriter> CreateQuicPacketWriter() override;
  bool CreateUDPSocketAndBind(const QuicSocketAddress& server_address,
                              const QuicIpAddress& bind_to_address, int32_t bind_to_port) override;
  void CleanUpAllUDPSockets() override;
  void CleanUpAllLocalSocket() override;
  // Closes one UDP socket and forgets it; the one made before it, if any, is then in use.
  virtual void CleanUpUDPSocket(int fd);
  // Closes one UDP socket (a negative descriptor is ignored) and leaves the sockets as listed.
  void CleanUpUDPSocketImpl(int fd);

 private:
  void Queue(std::unique_ptr<MsgPacket> packet);
  bool CreateLocalSocket();
  // True while the session has as many outgoing streams open as it may.
  bool AtStreamLimit();
  // Sends the requests that waited for a stream, in order, while streams can be opened.
  void SendWaitingRequests();

  EpollServer* eps_;  // not owned
  // The UDP sockets with their bound addresses, in the order they were made.
  std::mutex sockets_lock_;  // held while all of them are closed
  std::vector<std::pair<int, QuicSocketAddress>> sockets_;
  QuicPacketReader reader_;
  std::unique_ptr<local_socket> local_socket_;
  NetEventCallback* event_callback_ = nullptr;  // not owned
  mutable std::mutex queue_lock_;
  std::deque<std::unique_ptr<MsgPacket>> queue_;
  // Requests that came while every stream was taken, on the loop thread only; they go out as
  // streams close and are dropped with the connection.
  std::deque<std::string> waiting_requests_;
  std::atomic<bool> disconnecting_{false};
  mutable std::mutex stats_lock_;
  std::string stats_;
  std::atomic<bool> packet_received_{false};
  std::atomic<int64_t> close_time_us_{0};
};

}  // namespace net

#endif  // QUIC_CLIENT_QUIC_CLIENT_H_
