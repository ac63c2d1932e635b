/*
 * Runs one QUIC connection on an epoll loop. Sends and disconnects from other threads become
 * commands in a locked queue, and a byte on a local socket wakes the loop, where OnEvent leads to
 * ProcessMsg and the commands are carried out. Datagrams take the other branch of OnEvent, through
 * the packet reader to ProcessPacket and the session, whose events return through the On...
 * methods to the user's callback. Crypto state is read from a process-wide cache before connecting
 * and stored after the handshake; network figures are stored from the connection statistics.
 * Binding a UDP socket also creates the local socket, so commands are ignored until that has
 * happened.
 */
#include "quic/client/quic_client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "quic/base/logging.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_utils.h"
#include "quic/event/quic_default_packet_writer.h"
#include "quic/event/quic_epoll_alarm_factory.h"
#include "quic/event/quic_epoll_connection_helper.h"
#include "quic/event/quic_socket_utils.h"

namespace net {
namespace {

// Wall-clock time, not a monotonic one. get_bransk_stats subtracts connection_start_time_us() from
// it, so both must stay on the same time base.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Negative input becomes 0 and larger input stops at the int32_t maximum, so the result reads the
// same as signed or unsigned: 3,000,000,000 is stored as 2,147,483,647.
uint32_t Int32Bits(int64_t v) {
  const int64_t clamped = std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max());
  return static_cast<uint32_t>(clamped);
}

// Keeps the float's bit pattern in an integer slot instead of converting its value: 0.5 becomes
// 0x3F000000, where a cast would give 0. memcpy avoids breaking the aliasing rules.
uint32_t FloatBits(double v) {
  const float f = static_cast<float>(v);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return bits;
}

}  // namespace

// The position in values is the meaning of a figure, so whoever reads the cached entry depends on
// this order.
CachedNetworkConfig NetworkFigures(const QuicConnectionStats& stats) {
  CachedNetworkConfig figures;
  figures.values[0] = Int32Bits(stats.max_rtt_us);
  figures.values[1] = Int32Bits(stats.min_rtt_us);
  figures.values[2] = Int32Bits(stats.srtt_us);
  // Losses over packets sent: 5 lost of 200 gives 0.025. With nothing sent the rate is 0, as 0/0
  // would store a NaN.
  figures.values[3] =
      FloatBits(stats.packets_sent == 0 ? 0.0
                                        : static_cast<double>(stats.up_packets_lost) /
                                              static_cast<double>(stats.packets_sent));
  // The highest packet number received stands in for the number of packets the server sent: 3
  // missing with a highest number of 120 gives 0.025. Zero means nothing arrived and gives a rate
  // of 0.
  const uint64_t largest = stats.largest_received_packet_number;
  figures.values[4] = FloatBits(largest == 0 ? 0.0
                                             : static_cast<double>(stats.down_loss_packet_count()) /
                                                   static_cast<double>(largest));
  figures.values[5] = Int32Bits(stats.estimated_bandwidth.ToBytesPerSecond());
  return figures;
}

// The connection helper and the alarm factory get the same event loop as the sockets, so alarms
// and packet handling share one thread. The loop is borrowed and must outlive the client, whose
// destructor still unregisters descriptors from it.
QuicClient::QuicClient(QuicSocketAddress server_address, const QuicServerId& server_id,
                       const QuicVersionVector& versions, EpollServer* eps,
                       std::unique_ptr<ProofVerifier> proof_verifier, const QuicConfig& config)
    : QuicClientBase(server_id, versions, config,
                     std::make_unique<QuicEpollConnectionHelper>(eps, QuicAllocator::SIMPLE),
                     std::make_unique<QuicEpollAlarmFactory>(eps), std::move(proof_verifier)),
      eps_(eps) {
  set_server_address(server_address);
}

QuicClient::~QuicClient() {
  // Cleared before the close below, so that OnConnectionClosed finds no callback and the user gets
  // no event from an object being destroyed.
  event_callback_ = nullptr;
  QUIC_LOG(INFO) << "~QuicClient cid = "
                 << (session() != nullptr && session()->connection() != nullptr
                         ? session()->connection()->connection_id()
                         : 0);
  // The close sends a packet, so it has to come before the sockets are cleaned up.
  if (connected()) {
    session()->connection()->CloseConnection(QUIC_PEER_GOING_AWAY, "Client being torn down",
                                             CLOSE_WITH_PACKET);
  }
  // The loop holds this object as the callback of its descriptors; they must be unregistered
  // before the object is gone.
  CleanUpAllUDPSockets();
  CleanUpAllLocalSocket();
  std::lock_guard<std::mutex> lock(queue_lock_);
  // Commands not yet taken by the loop are dropped unsent.
  queue_.clear();
}

// The writer is tied to the descriptor in use at this moment, so the socket must be made first;
// without one the descriptor would be -1.
std::unique_ptr<QuicPacketWriter> QuicClient::CreateQuicPacketWriter() {
  return std::make_unique<QuicDefaultPacketWriter>(GetLatestFD());
}

// One pass of the loop, which waits no longer than the time-out set when the socket was bound.
void QuicClient::RunEventLoop() { eps_->WaitForEventsAndExecuteCallbacks(); }

// Creates, binds and registers a UDP socket, and appends it to the list so that it becomes the one
// in use. Until the bind succeeds nothing is listed or registered, so a failure leaves the earlier
// sockets as they were.
bool QuicClient::CreateUDPSocketAndBind(const QuicSocketAddress& server_address,
                                        const QuicIpAddress& bind_to_address,
                                        int32_t bind_to_port) {
  eps_->set_timeout_in_us(kLoopWaitUs);
  bool overflow_supported = false;
  const int fd = QuicSocketUtils::CreateUDPSocket(server_address, &overflow_supported);
  if (fd < 0) return false;
  // The reader splits coalesced runs; a kernel without it reads datagram by datagram.
  QuicSocketUtils::SetReceiveCoalescing(fd);
  QuicSocketAddress local;
  // An explicit local address wins; otherwise the wildcard address of the server's family is used,
  // since an IPv4 socket cannot be bound to an IPv6 address.
  if (bind_to_address.IsInitialized()) {
    local = QuicSocketAddress(bind_to_address, static_cast<uint16_t>(bind_to_port));
  } else if (server_address.host().IsIPv4()) {
    local = QuicSocketAddress(QuicIpAddress::Any4(), static_cast<uint16_t>(bind_to_port));
  } else {
    local = QuicSocketAddress(QuicIpAddress::Any6(), static_cast<uint16_t>(bind_to_port));
  }
  sockaddr_storage raw = local.generic_address();
  const socklen_t length = local.host().IsIPv4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (bind(fd, reinterpret_cast<sockaddr*>(&raw), length) != 0) {
    QUIC_LOG(ERROR) << "Bind failed: " << std::strerror(errno);
    // Closed after the message is logged, because close may change errno. The loop does not know
    // the descriptor yet, so there is nothing to unregister.
    close(fd);
    return false;
  }
  // The system is asked for the address because a bind to port 0 lets it pick the port. OnEvent
  // later passes this port to the packet reader.
  QuicSocketAddress bound;
  if (bound.FromSocket(fd) != 0) {
    QUIC_LOG(ERROR) << "Unable to get self address.  Error: " << std::strerror(errno);
  }
  QUIC_LOG(INFO) << "Client working on " << bound.ToString() << " udp fd = " << fd;
  // A map from descriptor to address: a descriptor the system gives again
  // (its socket closed without being forgotten) keeps its place, once.
  const auto listed = std::find_if(sockets_.begin(), sockets_.end(),
                                   [fd](const auto& socket) { return socket.first == fd; });
  if (listed != sockets_.end()) {
    listed->second = bound;
  } else {
    sockets_.emplace_back(fd, bound);
  }
  // Registered for reading alone: a UDP socket is writable nearly all the time and would keep
  // waking the loop. OnWriteBlocked asks for write events when they are needed.
  eps_->RegisterFD(fd, this, kEpollIn);
  // A socket migration keeps the local socket that carries the queued commands.
  if (local_socket_ == nullptr) CreateLocalSocket();
  return true;
}

// local_socket_ is set only once a descriptor is open, so a null pointer tells the sending methods
// that there is no way to wake the loop.
bool QuicClient::CreateLocalSocket() {
  auto socket = std::make_unique<local_socket>();
  const int fd = socket->open_fd();
  if (fd < 0) {
    QUIC_LOG(ERROR) << "CreateLocalSocket failed fd " << fd;
    return false;
  }
  QUIC_VLOG(1) << "CreateLocalSocket fd " << fd;
  local_socket_ = std::move(socket);
  eps_->RegisterFD(fd, this, kEpollIn);
  return true;
}

void QuicClient::CleanUpAllUDPSockets() {
  std::lock_guard<std::mutex> lock(sockets_lock_);
  // Calls the Impl variant because CleanUpUDPSocket erases from sockets_, which would invalidate
  // this iteration.
  for (const auto& socket : sockets_) CleanUpUDPSocketImpl(socket.first);
  sockets_.clear();
}

void QuicClient::CleanUpUDPSocket(int fd) {
  CleanUpUDPSocketImpl(fd);
  sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(),
                                [fd](const auto& socket) { return socket.first == fd; }),
                 sockets_.end());
}

void QuicClient::CleanUpUDPSocketImpl(int fd) {
  if (fd < 0) return;
  // Unregistered while the descriptor is still open: after close the system may give the same
  // number to another socket, and the loop would act on the wrong one.
  eps_->UnregisterFD(fd);
  const int rc = close(fd);
  QUIC_LOG(INFO) << "close udp fd " << fd;
  // A failed close would mean that the descriptor was no longer valid, so the list and the system
  // disagree.
  QUIC_CHECK(0 == rc);
}

void QuicClient::CleanUpAllLocalSocket() {
  if (local_socket_ == nullptr || local_socket_->get_fd() < 0) return;
  // Copied first because the number is still needed for the log line after close_fd().
  const int fd = local_socket_->get_fd();
  eps_->UnregisterFD(fd);
  local_socket_->close_fd();
  QUIC_LOG(INFO) << "CleanUpAllLocalSocket fd " << fd;
}

// The loop's own event bits (kEpollIn, kEpollOut, kEpollExcept), not the
// kernel's EPOLL* values, which differ from them.
void QuicClient::OnEvent(int fd, EpollEvent* event) {
  // Both kinds of socket report to this method and are told apart by descriptor. The wake-up
  // branch returns early, so it does not touch the UDP socket.
  if (local_socket_ != nullptr && fd == local_socket_->get_fd()) {
    QUIC_VLOG(1) << "OnEvent local_socket_ fd " << fd;
    if (event->events & kEpollIn) {
      // Reads until nothing is left. Several wake bytes may be pending although the first
      // ProcessMsg already emptied the queue; the later ones then find no work.
      while (reader_.ReadAndDispatchMsg(local_socket_.get(), this)) {
      }
    }
    if (event->events & kEpollExcept) {
      QUIC_LOG(WARNING) << "local socket got EPOLLERR and disconnect";
      // Without the wake-up socket no queued command could reach the loop, so the connection is
      // given up.
      Disconnect();
    }
    return;
  }
  QUIC_VLOG(1) << "OnEvent udp socket_ fd " << fd;
  if ((event->events & kEpollIn) && connected()) {
    uint64_t dropped = 0;
    // Connection state is tested again on each pass because a packet just processed may have
    // closed the connection. The read uses the socket in use, which after a migration may differ
    // from the one that raised the event.
    while (connected() &&
           reader_.ReadAndDispatchPackets(GetLatestFD(), GetLatestClientAddress().port(),
                                          *helper()->GetClock(), this, &dropped)) {
    }
  }
  if (connected() && (event->events & kEpollOut)) {
    // Write interest is dropped before writing resumes. If OnCanWrite blocks again, OnWriteBlocked
    // turns it back on; stopping afterwards would cancel that request and stall the output.
    if (fd != -1) eps_->StopWrite(fd);
    // The writer must be marked writable first, or OnCanWrite would still find it blocked.
    writer()->SetWritable();
    session()->connection()->OnCanWrite();
  }
  // What was read may have closed streams that waiting requests can take.
  if (!waiting_requests_.empty()) SendWaitingRequests();
  // Handled last, so that datagrams reported by the same event are still delivered before the
  // disconnect.
  if (event->events & kEpollExcept) {
    QUIC_LOG(WARNING) << "udp socket got EPOLLERR and disconnect";
    Disconnect();
  }
}

void QuicClient::ProcessPacket(const QuicSocketAddress& self_address,
                               const QuicSocketAddress& peer_address,
                               const QuicReceivedPacket& packet) {
  QUIC_VLOG(1) << "received udp packet to ProcessPacket " << packet.length();
  session()->ProcessUdpPacket(self_address, peer_address, packet);
  // Nothing resets this flag: from the first datagram on, get_bransk_stats reports a healthy
  // connection.
  packet_received_.store(true);
}

void QuicClient::Queue(std::unique_ptr<MsgPacket> packet) {
  // Read before the move below, which leaves packet null.
  const bool data = packet->msg_type != MsgPacket::kDisconnect;
  {
    // The command is queued before the wake byte is sent; the other way round the loop could wake,
    // see an empty queue and leave the command lying until the next wake. The lock ends first, so
    // the woken thread need not wait for it.
    std::lock_guard<std::mutex> lock(queue_lock_);
    queue_.push_back(std::move(packet));
  }
  if (data) QUIC_VLOG(1) << "start to signal local socket to send data.";
  // The byte's value carries no meaning; ProcessMsg looks only at the queue.
  const char wake = 1;
  local_socket_->send_to(&wake, 1);
}

// Copies the data, so the caller may reuse its buffer at once. Success here means queued, not
// sent: ProcessMsg discards the command if the connection is down by then.
void QuicClient::SendDataAsync(const char* data, int32_t length) {
  if (local_socket_ == nullptr) return;
  if (data == nullptr || length <= 0) {
    QUIC_LOG(ERROR) << "Invalid arguments";
    return;
  }
  auto packet = std::make_unique<MsgPacket>();
  packet->msg_type = MsgPacket::kRequestData;
  packet->data.assign(data, static_cast<size_t>(length));
  Queue(std::move(packet));
}

void QuicClient::SendDataAsync(const char* data, int32_t length, bool fin, const char* stream_name,
                               uint8_t priority) {
  if (!config()->is_block_stream_enable(Perspective::IS_CLIENT)) {
    QUIC_VLOG(1) << "try to use block_stream(no_fec) when disabled"
                 << " stream_name:" << (stream_name != nullptr ? stream_name : "")
                 << " length:" << length;
    // The plain request carries the data alone; fin, the stream name and the priority are dropped.
    SendDataAsync(data, length);
    return;
  }
  if (local_socket_ == nullptr) return;
  // The name is tested too because building a std::string from a null pointer is undefined.
  if (data == nullptr || length <= 0 || stream_name == nullptr) {
    QUIC_LOG(ERROR) << "Invalid arguments";
    return;
  }
  auto packet = std::make_unique<MsgPacket>();
  packet->msg_type = MsgPacket::kBlockData;
  packet->data.assign(data, static_cast<size_t>(length));
  packet->fin = fin;
  packet->stream_name = stream_name;
  // The priority travels in block_type and is cast back to uint8_t in ProcessMsg.
  packet->block_type = priority;
  Queue(std::move(packet));
}

void QuicClient::SendDataAsync(const char* data, int32_t length, const char* fec_data,
                               int32_t fec_length, bool fin, const char* stream_name,
                               uint8_t priority) {
  if (!config()->is_block_stream_enable(Perspective::IS_CLIENT)) {
    QUIC_VLOG(1) << "try to use block_stream(with_fec) when disabled"
                 << " stream_name:" << (stream_name != nullptr ? stream_name : "")
                 << " len1:" << length << " len2:" << fec_length;
    // The FEC data is left out of the plain request as well.
    SendDataAsync(data, length);
    return;
  }
  if (local_socket_ == nullptr) return;
  // Empty FEC data is refused because ProcessMsg reads an empty fec_data as a block without FEC.
  if (data == nullptr || length <= 0 || stream_name == nullptr || fec_data == nullptr ||
      fec_length <= 0) {
    QUIC_LOG(ERROR) << "Invalid arguments";
    return;
  }
  auto packet = std::make_unique<MsgPacket>();
  packet->msg_type = MsgPacket::kBlockData;
  packet->data.assign(data, static_cast<size_t>(length));
  packet->fec_data.assign(fec_data, static_cast<size_t>(fec_length));
  packet->fin = fin;
  packet->stream_name = stream_name;
  packet->block_type = priority;
  Queue(std::move(packet));
}

void QuicClient::DisconnectAsync() {
  if (local_socket_ == nullptr) return;
  // Raised at once rather than when the loop reaches the command, so a close that happens in
  // between is not reported to the user as unexpected. The command itself waits behind data queued
  // earlier.
  disconnecting_.store(true);
  QUIC_LOG(INFO) << "start to signal local socket to disconnect.";
  auto packet = std::make_unique<MsgPacket>();
  packet->msg_type = MsgPacket::kDisconnect;
  Queue(std::move(packet));
}

// A snapshot that may be outdated on return. Requests waiting for a free stream have left this
// queue and are not counted.
size_t QuicClient::queued_commands() const {
  std::lock_guard<std::mutex> lock(queue_lock_);
  return queue_.size();
}

// Empties the whole queue in order, whatever the number of wake bytes. The lock is held just to
// take one command, so other threads can queue more while it is carried out.
void QuicClient::ProcessMsg(const char* data) {
  if (data == nullptr) return;
  for (;;) {
    std::unique_ptr<MsgPacket> packet;
    {
      std::lock_guard<std::mutex> lock(queue_lock_);
      if (queue_.empty()) return;
      packet = std::move(queue_.front());
      queue_.pop_front();
    }
    switch (packet->msg_type) {
      case MsgPacket::kBlockData:
        // Data met while unconnected is discarded, not kept for a later connection. Unlike plain
        // requests, blocks do not wait at the stream limit.
        if (!connected()) {
          QUIC_LOG(ERROR) << "Connection is lost and discard packet .";
          break;
        }
        QUIC_VLOG(1) << "start to SendRequest(block_data)";
        if (!packet->fec_data.empty()) {
          SendFECRequest(packet->data, packet->fec_data, packet->stream_name, packet->fin,
                         static_cast<uint8_t>(packet->block_type));
        } else {
          SendFECRequest(packet->data, packet->stream_name, packet->fin,
                         static_cast<uint8_t>(packet->block_type));
        }
        break;
      case MsgPacket::kRequestData:
        if (!connected()) {
          QUIC_LOG(ERROR) << "Connection is lost and discard packet .";
          break;
        }
        QUIC_VLOG(1) << "start to SendRequest .";
        // The test for waiting requests keeps the order: if A waits and a stream has just become
        // free, B still goes behind A rather than overtaking it.
        if (!waiting_requests_.empty() || AtStreamLimit()) {
          // A new stream would be refused; the request waits behind the others instead of
          // being lost.
          waiting_requests_.push_back(std::move(packet->data));
        } else {
          SendRequest(packet->data, true);
        }
        break;
      case MsgPacket::kDisconnect:
        Disconnect();
        break;
      default:
        break;
    }
  }
}

// With a limit of 100, 99 open streams give false and 100 give true. Before encryption is
// established the answer is false, so early requests go straight to SendRequest.
bool QuicClient::AtStreamLimit() {
  QuicClientBlockSession* s = session();
  return s != nullptr && s->crypto()->encryption_established() &&
         s->GetNumOpenOutgoingStreams() >= s->max_open_outgoing_streams();
}

void QuicClient::SendWaitingRequests() {
  // The conditions are checked for each request, as sending one can use up the last stream or end
  // the connection.
  while (!waiting_requests_.empty() && connected() && !AtStreamLimit()) {
    // Taken out of the deque before sending: a connection closed during SendRequest makes
    // OnConnectionClosed clear the deque, and a reference into it would dangle.
    const std::string data = std::move(waiting_requests_.front());
    waiting_requests_.pop_front();
    SendRequest(data, true);
  }
}

bool QuicClient::ConnectSync(int32_t timeout_ms) {
  // Fetched straight into the crypto configuration's state: with nothing stored (and no
  // made-up state) what an earlier attempt learned of the server stays.
  QuicCryptoClientConfig::CachedState* cached = crypto_config()->LookupOrCreate(server_id());
  // Must come before Connect, since the handshake starts from this state.
  QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(server_id(), cached);
  QUIC_LOG(INFO) << "initialize with stored cached state";
  // -1 means that no scheme is recorded, and the current setting stays.
  if (cached->inband_fec_scheme() != -1) set_fec_scheme(cached->inband_fec_scheme());
  if (timeout_ms != -1) {
    // The handshake limits lie one second beyond the caller's time-out, so 5000 gives 6000 ms and
    // the wait in Connect can run out first. Widening to 64 bits keeps the sum from overflowing
    // near the int32_t maximum.
    const QuicTime::Delta limit = QuicTime::Delta::FromMilliseconds(int64_t{timeout_ms} + 1000);
    config()->set_max_time_before_crypto_handshake(limit);
    config()->set_max_idle_time_before_crypto_handshake(limit);
  }
  // Clears what an earlier DisconnectAsync left behind; otherwise an unexpected close of the new
  // connection would go unreported.
  disconnecting_.store(false);
  return Connect(timeout_ms);
}

void QuicClient::OnStreamData(const char* data, int length) {
  if (event_callback_ == nullptr) return;
  if (session() != nullptr &&
      session()->config()->IsCompressedStreamEnabled(Perspective::IS_CLIENT)) {
    const int32_t header = read_stream_option_size(data, length);
    // The low two bits of the first byte choose the decompression, and 0 means the data is not
    // compressed: a first byte of 0x06 gives 2. The header test comes first, so the byte is read
    // only when an option prefix is present.
    if (header > 0 && (static_cast<uint8_t>(data[0]) & 0x03) != 0) {
      const std::string inflated = PreProcessReceivedData(data + header, length - header,
                                                          static_cast<uint8_t>(data[0]) & 0x03);
      QUIC_VLOG(1) << "OnStreamData . len " << inflated.size();
      // The inflated text is a local string, which is why the user may use the data only during
      // the call.
      event_callback_->on_data_received(inflated.data(), static_cast<int32_t>(inflated.size()));
      return;
    }
    QUIC_VLOG(1) << "OnStreamData . len " << length - header;
    // Uncompressed data is passed on without its prefix: 100 bytes with a prefix of 1 reach the
    // user as 99.
    event_callback_->on_data_received(data + header, length - header);
    return;
  }
  QUIC_VLOG(1) << "OnStreamData . len " << length;
  event_callback_->on_data_received(data, length);
}

// Stores what this handshake learned under the server's id, where ConnectSync of a later client in
// the same process finds it.
void QuicClient::OnHandshakeConfirmed() {
  QUIC_LOG(INFO) << "OnHandshakeConfirmed start to cache";
  QuicCryptoClientConfig::CachedState* cached = crypto_config()->LookupOrCreate(server_id());
  QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(server_id(), *cached);
  QUIC_LOG(INFO) << "OnHandshakeConfirmed to store cached state";
}

// Asks the loop for write events on the UDP socket; OnEvent withdraws the request when the socket
// is writable again.
void QuicClient::OnWriteBlocked() {
  const int fd = GetLatestFD();
  if (fd != -1 && local_socket_ != nullptr && fd != local_socket_->get_fd()) {
    eps_->StartWrite(fd);
  }
  QUIC_LOG(INFO) << "****** OnWriteBlocked";
}

void QuicClient::OnConnectionClosed(QuicErrorCode error, const std::string&,
                                    ConnectionCloseSource) {
  // Recorded for get_bransk_stats, which measures an attempt's age up to this moment once the
  // connection is down.
  close_time_us_.store(NowUs());
  if (!waiting_requests_.empty()) {
    QUIC_LOG(ERROR) << "Connection is lost and discard " << waiting_requests_.size()
                    << " waiting requests.";
    waiting_requests_.clear();
  }
  if (!disconnecting_.load() && event_callback_ != nullptr) {
    event_callback_->on_connection_closed_event(error);
  }
}

void QuicClient::OnGoAwayFrame(const QuicGoAwayFrame& frame) {
  if (event_callback_ == nullptr) return;
  QUIC_LOG(INFO) << "******* OnGoAwayFrame " << frame.reason_phrase;
  // atoi reads the leading number and gives 0 for text without one: "12 busy" yields 12, while
  // "busy" yields 0 and is not reported.
  const int code = std::atoi(frame.reason_phrase.c_str());
  if (code != 0) event_callback_->on_backend_error_event(code);
}

void QuicClient::OnPacketLoss(QuicPacketNumber lost_packet_number,
                              TransmissionType transmission_type, QuicTime) {
  QUIC_LOG(INFO) << "******* OnPacketLoss " << lost_packet_number << " transmission_type: "
                 << QuicUtils::TransmissionTypeToString(transmission_type);
}

void QuicClient::OnConnectionStats(const QuicConnectionStats& stats) {
  std::ostringstream text;
  text << "BRANSK_stats cid:" << session()->connection()->connection_id() << stats;
  {
    // The text is built before the lock is taken, so readers wait only for the assignment.
    std::lock_guard<std::mutex> lock(stats_lock_);
    stats_ = text.str();
  }
  // A connection that processed no packet has no figures worth keeping; storing its zeros would
  // replace useful ones from an earlier connection.
  if (stats.packets_processed == 0) return;
  QuicCachedStateStorage::GetInstance()->AddNetworkConfigCacheByServerId(server_id(),
                                                                         NetworkFigures(stats));
}

std::string QuicClient::get_connection_stats() const {
  std::lock_guard<std::mutex> lock(stats_lock_);
  return stats_;
}

bool QuicClient::get_bransk_stats(int32_t timeout_ms) const {
  if (packet_received_.load()) return true;
  // While connected the age grows with the clock; afterwards it is frozen at the close. If nothing
  // has closed yet, the close time is 0 and the age is negative, which counts as young for a
  // positive time-out.
  const int64_t check = connected() ? NowUs() : close_time_us_.load();
  // No attempt has started yet, so there is nothing to call unhealthy.
  if (connection_start_time_us() == 0) return true;
  return AttemptYoungerThan(check, connection_start_time_us(), timeout_ms);
}

bool QuicClient::AttemptYoungerThan(int64_t check_us, int64_t start_us, int32_t timeout_ms) {
  // The age is compared whole: cut to 32 bits, an attempt silent for over 35 minutes would
  // wrap round to a healthy one.
  return check_us - start_us <
         static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(timeout_ms) * 1000u));
}

// Applies the stored figures for this server through the base class; with none stored the current
// ones stay untouched.
void QuicClient::update_cached_network_config() {
  CachedNetworkConfig figures;
  if (QuicCachedStateStorage::GetInstance()->GetNetworkConfigCacheByServerId(server_id(),
                                                                             &figures)) {
    update_cached_network_config(figures);
  }
}

}  // namespace net
