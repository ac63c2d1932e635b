/*
 * Runs QUIC connections over UDP sockets on loopback, with a server on a thread of its own and a
 * client driven by whichever thread calls it. The server routes each datagram by connection id to
 * an endpoint, made when the id is first seen. Once the loop runs, the endpoints belong to the
 * server thread; other threads go through RunOnServerThread, which queues a task, wakes the loop
 * and waits. Both ends hold back their writes while they read a batch of packets and flush
 * afterwards.
 */
#include "quic/test_tools/test_udp_endpoints.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <ctime>

#include "quic/base/logging.h"
#include "quic/event/quic_socket_utils.h"

namespace net {
namespace test {

int BindLoopbackUdp(QuicSocketAddress* bound) {
  const QuicSocketAddress any_port(QuicIpAddress::Loopback4(), 0);
  bool overflow_supported = false;
  const int fd = QuicSocketUtils::CreateUDPSocket(any_port, &overflow_supported);
  if (fd < 0) return -1;
  QuicSocketUtils::SetReceiveCoalescing(fd);
  sockaddr_storage addr = any_port.generic_address();
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(sockaddr_in)) != 0) {
    close(fd);
    return -1;
  }
  // Binding to port 0 let the kernel choose a port; getsockname replaces addr with the address
  // really bound.
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *bound = QuicSocketAddress(addr);
  return fd;
}

namespace {

// The connection id of a datagram's public header (flag 0x08, then 8 bytes, most significant
// first); false when it has none.
bool ConnectionIdOf(const QuicReceivedPacket& packet, QuicConnectionId* id) {
  // One flag byte and eight id bytes. The length is checked first, so an empty datagram is never
  // read.
  if (packet.length() < 9) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packet.data());
  if ((bytes[0] & 0x08) == 0) return false;
  QuicConnectionId value = 0;
  // Each step shifts the earlier bytes up: six zero bytes followed by 01 02 give 0x0102, which is
  // 258.
  for (int i = 1; i <= 8; ++i) value = (value << 8) | bytes[i];
  *id = value;
  return true;
}

}  // namespace

TestUdpServer::TestUdpServer(QuicVersionVector versions)
    : versions_(std::move(versions)),
      helper_(&eps_, QuicAllocator::APPLICATION, &buffer_pool_),
      alarm_factory_(&eps_),
      server_config_(QuicRandom::GetInstance()) {}

TestUdpServer::~TestUdpServer() {
  Stop();
  // The thread has been joined, so nothing else uses the endpoints now. They go while the writer,
  // helper and alarm factory their connections point to still exist, and before the socket is
  // closed.
  endpoints_.clear();
  if (fd_ >= 0) close(fd_);
}

bool TestUdpServer::Start() {
  fd_ = BindLoopbackUdp(&address_);
  if (fd_ < 0) return false;
  writer_ = std::make_unique<QuicBatchPacketWriter>(fd_);
  eps_.RegisterFDForRead(fd_, this);
  // Caps a wait at 2 ms, so a blocked writer is tried again even when no event arrives.
  eps_.set_timeout_in_us(2000);
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      eps_.WaitForEventsAndExecuteCallbacks();
      std::vector<std::function<void()>> tasks;
      {
        std::lock_guard<std::mutex> lock(tasks_lock_);
        // Taken out under the lock but run without it, so threads that queue more work do not wait
        // for a slow task.
        tasks.swap(tasks_);
      }
      for (auto& task : tasks) task();
      // Alarms write outside any bundle; a full socket buffer is tried again each round.
      if (writer_->IsWriteBlocked()) {
        writer_->SetWritable();
        for (auto& [id, endpoint] : endpoints_) {
          if (endpoint.connection->connected()) endpoint.connection->OnCanWrite();
        }
      }
      writer_->Flush();
    }
    eps_.UnregisterFD(fd_);
  });
  return true;
}

void TestUdpServer::Stop() {
  if (!thread_.joinable()) return;
  // Set before the wake-up, or the loop could wake, find it still false and go back to waiting.
  // After the join the thread is no longer joinable, so a second Stop, as from the destructor,
  // does nothing.
  stop_.store(true);
  eps_.Wake();
  thread_.join();
}

int64_t TestUdpServer::ThreadCpuMicros() {
  clockid_t clock;
  timespec ts;
  if (!thread_.joinable() || pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 ||
      clock_gettime(clock, &ts) != 0) {
    return 0;
  }
  // Whole microseconds: 2 s and 5,000,000 ns give 2,005,000.
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Needs the loop running, and must not be called on the server thread itself, which would then
// wait for a task only it can run.
void TestUdpServer::RunOnServerThread(std::function<void()> task) {
  std::mutex done_lock;
  std::condition_variable done_cv;
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(tasks_lock_);
    // Capturing locals by reference works because this function does not return before the task is
    // done. The task notifies while holding done_lock, so the waiter cannot leave and destroy
    // done_cv during the call.
    tasks_.push_back([&] {
      task();
      std::lock_guard<std::mutex> l(done_lock);
      done = true;
      done_cv.notify_one();
    });
  }
  eps_.Wake();
  std::unique_lock<std::mutex> lock(done_lock);
  done_cv.wait(lock, [&] { return done; });
}

void TestUdpServer::SendGoAwayToAll(const std::string& reason) {
  RunOnServerThread([this, reason] {
    for (auto& [id, endpoint] : endpoints_) {
      // Closed connections stay in endpoints_ until the destructor, so they have to be passed over
      // here.
      if (endpoint.connection->connected()) {
        endpoint.session->SendGoAway(QUIC_PEER_GOING_AWAY, reason);
      }
    }
    writer_->Flush();
  });
}

void TestUdpServer::CloseAll(QuicErrorCode error) {
  RunOnServerThread([this, error] {
    for (auto& [id, endpoint] : endpoints_) {
      if (endpoint.connection->connected()) {
        endpoint.connection->CloseConnection(error, "closed by the test server", CLOSE_WITH_PACKET);
      }
    }
    writer_->Flush();
  });
}

// Touches endpoints_ directly, with no hop to the server thread, so the caller must already be on
// it, as a request handler is. False when the id is unknown or its connection is closed.
bool TestUdpServer::SendToConnection(QuicConnectionId id, const std::string& data) {
  auto it = endpoints_.find(id);
  if (it == endpoints_.end() || !it->second.connection->connected()) return false;
  it->second.session->AnswerOnNewStream(data);
  return true;
}

// Follows the same thread rule as SendToConnection. The endpoint stays in the map, so later
// packets with this id reach the closed connection instead of making a new one.
bool TestUdpServer::CloseConnection(QuicConnectionId id, QuicErrorCode error) {
  auto it = endpoints_.find(id);
  if (it == endpoints_.end() || !it->second.connection->connected()) return false;
  it->second.connection->CloseConnection(error, "closed by the test server", CLOSE_WITH_PACKET);
  return true;
}

std::vector<std::string> TestUdpServer::BlocksReceived() {
  std::vector<std::string> blocks;
  RunOnServerThread([&] {
    for (auto& [id, endpoint] : endpoints_) {
      // Grouped by connection, not by arrival across connections. The blocks are copied, so a
      // second call returns them again.
      blocks.insert(blocks.end(), endpoint.session->blocks.begin(), endpoint.session->blocks.end());
    }
  });
  return blocks;
}

std::vector<QuicConnectionId> TestUdpServer::ConnectionIds() {
  std::vector<QuicConnectionId> ids;
  RunOnServerThread([&] { ids = connection_ids_; });
  return ids;
}

std::vector<QuicConnectionId> TestUdpServer::DesignatedConnectionIds() {
  std::vector<QuicConnectionId> ids;
  RunOnServerThread([&] {
    // Goes by connection_ids_ to keep the order in which connections first appeared. The lookup
    // cannot miss, since ProcessPacket records the id and the endpoint together.
    for (QuicConnectionId id : connection_ids_) {
      const QuicConnectionId designated =
          endpoints_.at(id).session->crypto()->designated_connection_id();
      if (designated != 0) ids.push_back(designated);
    }
  });
  return ids;
}

std::vector<AckMode> TestUdpServer::AckModes() {
  std::vector<AckMode> modes;
  RunOnServerThread([&] {
    for (QuicConnectionId id : connection_ids_) {
      // Closed connections are included, so entry i belongs to entry i of ConnectionIds unless a
      // new connection came in between the two calls.
      modes.push_back(endpoints_.at(id).connection->ack_mode());
    }
  });
  return modes;
}

void TestUdpServer::OnEvent(int fd, EpollEvent* event) {
  if (!(event->events & EPOLLIN)) return;
  uint64_t dropped = 0;
  // The connections share one writer, so replies to a whole batch of packets gather in it until
  // the flush below.
  writer_->set_flush_deferred(true);
  while (reader_.ReadAndDispatchPackets(fd, address_.port(), *helper_.GetClock(), this, &dropped)) {
  }
  writer_->set_flush_deferred(false);
  writer_->Flush();
}

void TestUdpServer::ProcessPacket(const QuicSocketAddress& self_address,
                                  const QuicSocketAddress& peer_address,
                                  const QuicReceivedPacket& datagram) {
  QuicConnectionId id;
  if (!ConnectionIdOf(datagram, &id)) return;
  // Encrypted client datagrams end in the payload-cookie trailer, which is not part of the
  // packet. Only its check byte tells it apart here: a plain packet whose last bytes happen to
  // pass is lost once and sent again.
  size_t length = datagram.length();
  uint64_t cookie;
  // Strictly longer, so that cutting the trailer off leaves at least one byte of packet.
  if (length > kPayloadCookieTrailerSize &&
      ParsePayloadCookieTrailer(
          reinterpret_cast<const uint8_t*>(datagram.data()) + length - kPayloadCookieTrailerSize,
          &cookie)) {
    length -= kPayloadCookieTrailerSize;
  }
  const QuicReceivedPacket packet(datagram.data(), length, datagram.receipt_time(), false);
  auto it = endpoints_.find(id);
  if (it == endpoints_.end()) {
    Endpoint endpoint;
    endpoint.connection =
        std::make_unique<QuicConnection>(id, peer_address, &helper_, &alarm_factory_, writer_.get(),
                                         false, Perspective::IS_SERVER, versions_);
    // The trailer goes from client to server only.
    endpoint.connection->set_per_packet_options(nullptr);
    endpoint.session = std::make_unique<TestServerSession>(endpoint.connection.get(), QuicConfig(),
                                                           &server_config_);
    endpoint.session->crypto()->set_gateway_rejects(gateway_rejects_);
    endpoint.session->crypto()->set_stateless_rejects(stateless_rejects_);
    // The first connection made uses up both reject counts, so the one a client opens next, on the
    // id a stateless rejection gave it, is not told to reject again.
    stateless_rejects_ = 0;
    connection_ids_.push_back(id);
    endpoint.session->answer_on_new_stream = answer_on_new_stream_.load();
    endpoint.session->on_request = on_request_;
    endpoint.session->answer_for = answer_;
    // A handler takes the place of the on_request set just above. As silent stops the stream from
    // answering, a reply has to go out through SendToConnection.
    if (request_handler_) {
      endpoint.session->silent = true;
      endpoint.session->on_request = [this, id](const std::string& request) {
        request_handler_(id, request);
      };
    }
    endpoint.session->set_on_answer([this] { requests_answered_.fetch_add(1); });
    gateway_rejects_ = 0;
    // Moving the endpoint moves the owning pointers and not the objects, so the session's pointer
    // to its connection stays good.
    it = endpoints_.emplace(id, std::move(endpoint)).first;
  }
  // The packet that created the endpoint passes through here as well, so the first hello is not
  // lost.
  it->second.session->ProcessUdpPacket(self_address, peer_address, packet);
}

TestUdpClient::TestUdpClient(const QuicSocketAddress& server, QuicCryptoClientConfig* crypto_config,
                             const QuicServerId& server_id, QuicVersionVector versions,
                             const QuicConfig& config)
    : helper_(&eps_, QuicAllocator::SIMPLE), alarm_factory_(&eps_) {
  QuicSocketAddress self;
  fd_ = BindLoopbackUdp(&self);
  writer_ = std::make_unique<QuicBatchPacketWriter>(fd_);
  const QuicConnectionId id = QuicRandom::GetInstance()->RandUint64();
  connection_ =
      std::make_unique<QuicConnection>(id, server, &helper_, &alarm_factory_, writer_.get(), false,
                                       Perspective::IS_CLIENT, versions);
  // The options carry the same id as the connection; the server clears its own because the trailer
  // travels one way.
  connection_->set_per_packet_options(new QuicPerPacketOptions(id));
  session_ =
      std::make_unique<TestClientSession>(connection_.get(), config, crypto_config, server_id);
  eps_.RegisterFDForRead(fd_, this);
  // Keeps each wait to about 1 ms, which is how often RunUntil looks at its condition and deadline
  // when nothing arrives.
  eps_.set_timeout_in_us(1000);
}

TestUdpClient::~TestUdpClient() {
  eps_.UnregisterFD(fd_);
  // The session holds a pointer to the connection, so it goes first; the socket outlasts both.
  session_.reset();
  connection_.reset();
  close(fd_);
}

void TestUdpClient::OnEvent(int fd, EpollEvent* event) {
  if (!(event->events & EPOLLIN)) return;
  uint64_t dropped = 0;
  // What the packets of one wake-up make the connection send leaves in one system call.
  writer_->set_flush_deferred(true);
  while (reader_.ReadAndDispatchPackets(fd, 0, *helper_.GetClock(), this, &dropped)) {
  }
  writer_->set_flush_deferred(false);
  connection_->FlushWriter();
}

void TestUdpClient::ProcessPacket(const QuicSocketAddress& self_address,
                                  const QuicSocketAddress& peer_address,
                                  const QuicReceivedPacket& packet) {
  session_->ProcessUdpPacket(self_address, peer_address, packet);
}

// Drives the client on the calling thread. The condition is tested before the deadline, so one
// that already holds succeeds even with a limit of 0.
bool TestUdpClient::RunUntil(const std::function<bool()>& done, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    eps_.WaitForEventsAndExecuteCallbacks();
    if (writer_->IsWriteBlocked()) {
      writer_->SetWritable();
      if (connection_->connected()) connection_->OnCanWrite();
    }
    connection_->FlushWriter();
  }
  return true;
}

bool TestUdpClient::Connect(int limit_ms) {
  const bool started = session_->crypto()->CryptoConnect();
  // Flushed before the result is looked at, so whatever a failed start wrote leaves too.
  connection_->FlushWriter();
  if (!started) return false;
  return RunUntil(
             [&] { return session_->IsCryptoHandshakeConfirmed() || !connection_->connected(); },
             limit_ms) &&
         session_->IsCryptoHandshakeConfirmed();
}

std::string TestUdpClient::Request(const std::string& request, int limit_ms, size_t expected_size) {
  CollectingStream* stream = session_->SendRequest(request);
  stream->received.reserve(expected_size);
  connection_->FlushWriter();
  std::string answer;
  bool done = false;
  // Setting this after the request has left is early enough, since the answer is read inside
  // RunUntil on this same thread.
  stream->on_complete = [&](std::string& received) {
    answer = std::move(received);
    done = true;
  };
  RunUntil([&] { return done || !connection_->connected(); }, limit_ms);
  // Empty after a timeout or a closed connection, just as for an answer with no bytes.
  return answer;
}

size_t TestUdpClient::Fetch(const std::string& request, int limit_ms) {
  CollectingStream* stream = session_->SendRequest(request);
  stream->discard = true;
  connection_->FlushWriter();
  size_t length = 0;
  bool done = false;
  stream->on_complete = [&](std::string&) {
    // Taken from the byte count, as discard leaves `received` empty, and copied out now because
    // the stream may be gone once the callback returns.
    length = stream->bytes_read;
    done = true;
  };
  RunUntil([&] { return done || !connection_->connected(); }, limit_ms);
  return length;
}

}  // namespace test
}  // namespace net
