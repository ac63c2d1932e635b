// Both ends on real UDP sockets of the loopback interface, each on its own event loop: the test
// server (a dispatcher that makes one server connection and session per connection id, run on
// its own thread) and a client connection with its session on the caller's loop.
#ifndef QUIC_TEST_TOOLS_TEST_UDP_ENDPOINTS_H_
#define QUIC_TEST_TOOLS_TEST_UDP_ENDPOINTS_H_

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quic/core/quic_connection.h"
#include "quic/event/epoll_server.h"
#include "quic/event/quic_batch_packet_writer.h"
#include "quic/event/quic_epoll_alarm_factory.h"
#include "quic/event/quic_epoll_connection_helper.h"
#include "quic/event/quic_packet_reader.h"
#include "quic/test_tools/packet_buffer_pool.h"
#include "quic/test_tools/test_sessions.h"

namespace net {
namespace test {

// A non-blocking UDP socket on 127.0.0.1, made as the transport makes its own, with receive
// coalescing and a port the kernel picks; -1 on failure.
int BindLoopbackUdp(QuicSocketAddress* bound);

class TestUdpServer : public EpollCallbackInterface, public ProcessPacketInterface {
 public:
  explicit TestUdpServer(QuicVersionVector versions = {QUIC_VERSION_39});
  ~TestUdpServer() override;

  // Binds 127.0.0.1 on a free port and starts the server's thread; false when it cannot.
  bool Start();
  void Stop();
  QuicSocketAddress address() const { return address_; }
  // CPU time the server's thread has used so far, in microseconds; 0 before Start.
  int64_t ThreadCpuMicros();
  // Requests answered by all its sessions (read on the server thread, so approximate).
  int requests_answered() const { return requests_answered_.load(); }
  // The next new connections get rejections marked as a gateway's.
  void set_gateway_rejects(int n) { gateway_rejects_ = n; }
  // The next new connection gets stateless rejections (set before it arrives).
  void set_stateless_rejects(int n) { stateless_rejects_ = n; }
  // Connection ids of the sessions made so far, in order (read on the server thread).
  std::vector<QuicConnectionId> ConnectionIds();
  // The ids the stateless rejections designated, in order.
  std::vector<QuicConnectionId> DesignatedConnectionIds();
  // The ack mode of each connection made so far, in order (from the client's options).
  std::vector<AckMode> AckModes();
  // New sessions answer on a stream of their own, as a client whose requests only send needs.
  void set_answer_on_new_stream(bool on) { answer_on_new_stream_ = on; }
  // Called on the server's thread with every request of every session; set before Start.
  void set_on_request(std::function<void(const std::string&)> on_request) {
    on_request_ = std::move(on_request);
  }
  // Called on the server's thread with every request; what it returns is the answer (nothing
  // when empty). Set before Start.
  void set_answer(std::function<std::string(const std::string&)> answer) {
    answer_ = std::move(answer);
  }
  // Hands every request whole to `handler` with its connection's id, unanswered; set before
  // Start. The handler runs on the server's thread.
  void set_request_handler(std::function<void(QuicConnectionId, const std::string&)> handler) {
    request_handler_ = std::move(handler);
  }
  // On the server's thread: `data` on a new stream of the server to that connection; false
  // when the connection is unknown or closed.
  bool SendToConnection(QuicConnectionId id, const std::string& data);
  // On the server's thread: closes that connection with a close packet; false when it is gone.
  bool CloseConnection(QuicConnectionId id, QuicErrorCode error);
  // Runs `task` on the server's thread and waits for it.
  void RunOnServerThread(std::function<void()> task);
  // Every session sends a GOAWAY with the reason text.
  void SendGoAwayToAll(const std::string& reason);
  // Every connection closes itself with the error, sending a close packet.
  void CloseAll(QuicErrorCode error);
  // The blocks all sessions' block streams delivered so far.
  std::vector<std::string> BlocksReceived();

  // EpollCallbackInterface
  void OnRegistration(EpollServer*, int, int) override {}
  void OnModification(int, int) override {}
  void OnEvent(int fd, EpollEvent* event) override;
  void OnUnregistration(int, bool) override {}
  void OnShutdown(EpollServer*, int) override {}
  // ProcessPacketInterface
  void ProcessPacket(const QuicSocketAddress& self_address, const QuicSocketAddress& peer_address,
                     const QuicReceivedPacket& packet) override;

 private:
  struct Endpoint {
    std::unique_ptr<QuicConnection> connection;
    std::unique_ptr<TestServerSession> session;
  };

  QuicVersionVector versions_;
  EpollServer eps_;
  // Before the helper, which hands it to every connection; it outlives them all.
  PacketBufferPool buffer_pool_;
  QuicEpollConnectionHelper helper_;
  QuicEpollAlarmFactory alarm_factory_;
  TestServerConfig server_config_;
  int fd_ = -1;
  QuicSocketAddress address_;
  std::unique_ptr<QuicBatchPacketWriter> writer_;
  QuicPacketReader reader_;
  std::map<QuicConnectionId, Endpoint> endpoints_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_answered_{0};
  int gateway_rejects_ = 0;
  int stateless_rejects_ = 0;
  std::vector<QuicConnectionId> connection_ids_;
  std::atomic<bool> answer_on_new_stream_{false};
  std::function<void(const std::string&)> on_request_;
  std::function<std::string(const std::string&)> answer_;
  std::function<void(QuicConnectionId, const std::string&)> request_handler_;
  std::mutex tasks_lock_;
  std::vector<std::function<void()>> tasks_;
};

// A client connection and session on its own UDP socket and loop.
class TestUdpClient : public EpollCallbackInterface, public ProcessPacketInterface {
 public:
  TestUdpClient(const QuicSocketAddress& server, QuicCryptoClientConfig* crypto_config,
                const QuicServerId& server_id, QuicVersionVector versions = {QUIC_VERSION_39},
                const QuicConfig& config = QuicConfig());
  ~TestUdpClient() override;

  // Runs the loop until `done` holds or `limit_ms` of real time passed; true when it held.
  bool RunUntil(const std::function<bool()>& done, int limit_ms);
  // CryptoConnect, then the loop until the handshake is confirmed.
  bool Connect(int limit_ms = 5000);
  // The whole answer to one request, empty on a time-out. A caller that knows how long the
  // answer will be (as a length prefix would tell) lets it be collected without regrowing.
  std::string Request(const std::string& request, int limit_ms = 10000, size_t expected_size = 0);
  // The answer's length, each piece dropped once read, as a receiver that hands it on would;
  // 0 on a time-out.
  size_t Fetch(const std::string& request, int limit_ms = 10000);
  TestClientSession& session() { return *session_; }
  QuicConnection* connection() { return connection_.get(); }

  void OnRegistration(EpollServer*, int, int) override {}
  void OnModification(int, int) override {}
  void OnEvent(int fd, EpollEvent* event) override;
  void OnUnregistration(int, bool) override {}
  void OnShutdown(EpollServer*, int) override {}
  void ProcessPacket(const QuicSocketAddress& self_address, const QuicSocketAddress& peer_address,
                     const QuicReceivedPacket& packet) override;

 private:
  EpollServer eps_;
  QuicEpollConnectionHelper helper_;
  QuicEpollAlarmFactory alarm_factory_;
  int fd_ = -1;
  std::unique_ptr<QuicBatchPacketWriter> writer_;
  QuicPacketReader reader_;
  std::unique_ptr<QuicConnection> connection_;
  std::unique_ptr<TestClientSession> session_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_TEST_UDP_ENDPOINTS_H_
