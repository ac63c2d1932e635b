/*
 * Runs the client side of a QUIC connection, from configuration to disconnect, and leaves sockets,
 * packet writer and event loop to a derived class. Initialize must succeed before StartConnect,
 * which builds a connection and session around a fresh writer. ConnectUntil drives the loop and
 * starts again after a stateless reject, while requests sent too early wait in a list for the next
 * connection. Block data travels on streams found by name through a map that the session's close
 * callback prunes. Connection ids come from the server when it designated one, otherwise from
 * random bits plus a hash of the server's address.
 */
#include "quic/client/quic_client_base.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <new>

#include "quic/base/logging.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/quic_block_stream.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_random.h"

namespace net {
namespace {

// Initialize treats a window equal to this value as not configured and replaces it with one of the
// two below: 60 KiB becomes 6 MiB per stream or 15 MiB per session.
constexpr uint32_t kDefaultWindow = 61440;
constexpr uint32_t kClientStreamWindow = 6291456;
constexpr uint32_t kClientSessionWindow = 15728640;
// The block-stream kind of a named stream with FEC, and without.
constexpr uint8_t kNamedBlockStreamKind = 7;
constexpr uint8_t kPlainBlockStreamKind = 1;
// Shared with the server, which recognises a genuine client's ids by them.
constexpr uint32_t kCookieSeed = 0x5bd1e995;
constexpr uint32_t kC1 = 0xcc9e2d51;
constexpr uint32_t kC2 = 0x1b873593;

// Microseconds since the system clock's epoch. ConnectUntil subtracts two readings and divides by
// 1000, so 2500 us counts as 2 ms.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A bulk answer acked every second packet costs both ends an ack packet per two data packets;
// a server that speaks the protocol acks every tenth instead (after its first 100 packets) when
// the client sends the option. A configuration that already names an ack mode keeps it.
void AskForAckDecimation(QuicConfig* config) {
  QuicTagVector options;
  if (config->HasSendConnectionOptions()) options = config->SendConnectionOptions();
  for (QuicTag tag : options) {
    if (tag == kACKD || tag == kAKD2 || tag == kAKD3 || tag == kAKD4) return;
  }
  // SetConnectionOptionsToSend is given the whole list, so the options already configured have to
  // be in it next to the new tag.
  options.push_back(kACKD);
  config->SetConnectionOptionsToSend(options);
}

// r must lie between 1 and 31, because a shift of a 32-bit value by 32 is undefined; the callers
// use 13 and 15. Rotl(0x80000001, 1) gives 3.
uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// The shifts fold high bits into low ones between the multiplications. That matters because only
// the low 16 bits of the final hash end up in a connection id.
uint32_t Finish(uint32_t h) {
  h ^= 8;
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t MixState(uint32_t h) { return Rotl(h, 13) * 5 + 0xe6546b64; }

// Scrambles k on its own before it meets the running state h. All arithmetic is unsigned and wraps
// modulo 2^32, which the hash relies on.
uint32_t MixBlock(uint32_t h, uint32_t k) {
  k *= kC1;
  k = Rotl(k, 15);
  k *= kC2;
  return MixState(h ^ k);
}

}  // namespace

// Takes its own copy of the configuration, so later changes to the caller's object have no effect
// here. No session or writer exists until StartConnect. The nothrow allocation leaves
// fec_algorithm_ null when memory runs out.
QuicClientBase::QuicClientBase(const QuicServerId& server_id, const QuicVersionVector& versions,
                               const QuicConfig& config,
                               std::unique_ptr<QuicConnectionHelperInterface> helper,
                               std::unique_ptr<QuicAlarmFactory> alarm_factory,
                               std::unique_ptr<ProofVerifier> proof_verifier)
    : server_id_(server_id),
      config_(config),
      crypto_config_(std::move(proof_verifier)),
      helper_(std::move(helper)),
      alarm_factory_(std::move(alarm_factory)),
      supported_versions_(versions),
      fec_algorithm_(new (std::nothrow) AdaptiveBlockFecAlgorithm()) {}

// The client pointer is not owned. Entries sit in that client's own list, which its destructor
// empties, so the pointer stays valid as long as they remain there.
QuicClientBase::ClientQuicDataToResend::ClientQuicDataToResend(std::string data, bool fin,
                                                               QuicClientBase* client)
    : QuicDataToResend(std::move(data), fin), client_(client) {
  QUIC_CHECK(client);
}

// Goes through the ordinary SendRequest, so the data gets a new stream and its option header, and
// may be saved once more if the handshake is still unconfirmed.
void QuicClientBase::ClientQuicDataToResend::Resend() {
  if (client_ != nullptr) client_->SendRequest(data_, fin_);
}

// The explicit reset destroys the session while fec_algorithm_ and stream_names_ still exist; both
// are declared after session_ and would otherwise be destroyed before it. Sockets are not closed
// here, since those hooks are pure virtual and the derived part is already gone.
QuicClientBase::~QuicClientBase() {
  stream_names_.clear();
  ClearDataToResend();
  // The session (and its connection) uses the writer: it goes first.
  session_.reset();
  writer_.reset();
}

// Zeroing the count and clearing the attempt flag makes GetNumSentClientHellos return 0 even if an
// old session is still held, so ConnectUntil gets a fresh allowance of hellos.
bool QuicClientBase::Initialize() {
  num_stateless_rejects_ = 0;
  num_sent_client_hellos_ = 0;
  connection_error_ = QUIC_NO_ERROR;
  connected_or_attempting_connect_ = false;
  // Only an exact match is replaced: 61440 becomes 6291456, while a configured 100000 stays as it
  // is.
  if (config_.GetInitialStreamFlowControlWindowToSend() == kDefaultWindow) {
    config_.SetInitialStreamFlowControlWindowToSend(kClientStreamWindow);
  }
  if (config_.GetInitialSessionFlowControlWindowToSend() == kDefaultWindow) {
    config_.SetInitialSessionFlowControlWindowToSend(kClientSessionWindow);
  }
  if (block_streams_) config_.enable_block_stream();
  AskForAckDecimation(&config_);
  // The options above are set first because each session is built from config_. initialized_
  // becomes true only after a successful bind, and StartConnect checks it.
  if (!CreateUDPSocketAndBind(server_address_, bind_to_address_, local_port_)) return false;
  initialized_ = true;
  return true;
}

// Replaces any ended session with a new connection and sends the first handshake message. It
// returns without waiting; ConnectUntil runs the loop afterwards. The old session's error and
// hello count must be read before session_ is overwritten.
void QuicClientBase::StartConnect() {
  QUIC_CHECK(initialized_);
  QUIC_CHECK(!connected());
  std::unique_ptr<QuicPacketWriter> writer = CreateQuicPacketWriter();
  if (connected_or_attempting_connect_ && session_ != nullptr) {
    // Saved requests survive only into the connection that follows a stateless reject.
    if (session_->error() != QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT) ClearDataToResend();
    UpdateStats();
  }
  // The connection receives only a raw pointer to the writer. Ownership stays with the client,
  // first in the local variable and then in writer_.
  auto* connection = new QuicConnection(GetNextConnectionId(), server_address_, helper_.get(),
                                        alarm_factory_.get(), writer.get(), false,
                                        Perspective::IS_CLIENT, supported_versions_);
  connection->set_debug_visitor(this);
  // Zero leaves the connection's own ping timing in place.
  if (keep_alive_interval_s_ != 0) {
    QUIC_VLOG(1) << "set ping interval to " << keep_alive_interval_s_;
    connection->set_ping_timeout(QuicTime::Delta::FromSeconds(keep_alive_interval_s_));
  }
  // Must precede the creation of the session, which is handed config_. The value stays in config_,
  // so setting the keep-alive timeout back to 0 later does not undo it.
  if (keep_alive_timeout_s_ != 0) {
    QUIC_VLOG(1) << "set ping timeout to " << keep_alive_timeout_s_;
    config_.SetIdleNetworkTimeout(QuicTime::Delta::FromSeconds(keep_alive_timeout_s_),
                                  QuicTime::Delta::FromSeconds(keep_alive_timeout_s_));
  }
  // The connection stamps the payload cookie into these for the writer's trailer.
  connection->set_per_packet_options(new QuicPerPacketOptions(connection->connection_id()));
  // The old session goes with its connection before the writer it used.
  session_ = CreateQuicBlockClientSession(connection);
  writer_ = std::move(writer);
  session_->Initialize();
  session_->CryptoConnect();
  // From here on the hello count includes the current session, and the next StartConnect adds this
  // session to the totals.
  connected_or_attempting_connect_ = true;
}

std::unique_ptr<QuicClientBlockSession> QuicClientBase::CreateQuicBlockClientSession(
    QuicConnection* connection) {
  // The session gets a pointer to crypto_config_, not a configuration of its own, so what is
  // cached about the server outlives one session and serves the next attempt.
  auto session = std::make_unique<QuicClientBlockSession>(config_, connection, server_id_,
                                                          &crypto_config_, this);
  if (max_packet_length_ != 0) connection->SetMaxPacketLength(max_packet_length_);
  return session;
}

// Also false once the connection is down, which is what ends the wait after a failure. Needs a
// session, so it may be called only after StartConnect.
bool QuicClientBase::EncryptionBeingEstablished() {
  return !session_->IsEncryptionEstablished() && session_->connection()->connected();
}

bool QuicClientBase::HandshakeBeingEstablished() {
  return !session_->IsCryptoHandshakeConfirmed() && session_->connection()->connected();
}

// The outer loop makes one pass per connection, the inner one a pass per event-loop run. The clock
// starts once, so the limit covers all attempts together; a timeout of 0 or less means no limit.
bool QuicClientBase::ConnectUntil(int32_t timeout_ms, bool until_confirmed) {
  connection_start_time_us_ = NowUs();
  bool timed_out = false;
  auto elapsed_ms = [&] { return (NowUs() - connection_start_time_us_) / 1000; };
  // Checked before each new connection: with 3 hellos sent another one still starts, with 4 it
  // does not.
  while (!connected() && GetNumSentClientHellos() <= kMaxClientHellos) {
    StartConnect();
    while (until_confirmed ? HandshakeBeingEstablished() : EncryptionBeingEstablished()) {
      // Looked at only between event-loop runs, so one long run delays both an abort and a
      // time-out. With a limit of 500, an elapsed 500 ms goes on and 501 ms stops.
      if (abort_connect_.load() || (timeout_ms > 0 && elapsed_ms() > timeout_ms)) {
        QUIC_LOG(INFO) << (until_confirmed ? " connect ping timeout" : " connect timeout");
        timed_out = true;
        break;
      }
      RunEventLoop();
    }
    // Requests saved on the rejected connection go out on its successor as soon as the wait above
    // is over.
    if (FLAGS_quic_reloadable_flag_enable_quic_stateless_reject_support && connected()) {
      ResendSavedData();
    }
    // Success leaves here too, as its error is not a stateless reject. Only a reject goes round
    // again.
    if (timed_out || session_->error() != QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT) break;
    // The reject may have arrived in the last run before the limit; without this test another
    // connection would start with no time left.
    if (timeout_ms > 0 && elapsed_ms() > timeout_ms) {
      QUIC_LOG(INFO) << (until_confirmed ? " connect ping timeout 2" : " connect timeout 2");
      timed_out = true;
      break;
    }
  }
  // Tells running out of attempts apart from a single reject. connection_error() reports this
  // value ahead of the session's error until Initialize clears it.
  if (!connected() && GetNumSentClientHellos() > kMaxClientHellos && session_ != nullptr &&
      session_->error() == QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT) {
    connection_error_ = QUIC_CRYPTO_TOO_MANY_REJECTS;
  }
  if (until_confirmed) return session_ != nullptr && session_->IsCryptoHandshakeConfirmed();
  // A time-out does not close the connection, so Connect can return false while connected() is
  // still true.
  return connected() && !timed_out;
}

// When already connected, the loop is skipped and the result is true at once, but
// connection_start_time_us_ is still reset.
bool QuicClientBase::Connect(int32_t timeout_ms) {
  // Hellos count over the client object's life: once more than three went out, the attempt
  // (which still starts the health check's clock) ends before it starts a connection.
  return ConnectUntil(timeout_ms, false);
}

// On a live connection this does not wait: it reports whether the handshake is confirmed at this
// moment and leaves the start time alone.
bool QuicClientBase::ConnectPing(int32_t timeout_ms) {
  if (connected()) return session_->IsCryptoHandshakeConfirmed();
  return ConnectUntil(timeout_ms, true);
}

// timeout_ms limits only a reconnect, not the event-loop run. A false result can simply mean that
// no stream is open, so it is no sign of a lost connection.
bool QuicClientBase::WaitForEvents(int32_t timeout_ms) {
  QUIC_CHECK(connected());
  RunEventLoop();
  QUIC_CHECK(session_ != nullptr);
  if (session_ == nullptr) return false;
  if (!connected() && session_->error() == QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT) {
    QUIC_CHECK(FLAGS_quic_reloadable_flag_enable_quic_stateless_reject_support);
    QUIC_LOG(INFO) << "Detected stateless reject while waiting for events.  "
                   << "Attempting to reconnect.";
    Connect(timeout_ms);
  }
  return session_ != nullptr && session_->HasOpenDynamicStreams();
}

// session_ is read anew on each pass because WaitForEvents may replace it by reconnecting. The -1
// gives such a reconnect no time limit.
void QuicClientBase::WaitForStreamToClose(QuicStreamId id) {
  QUIC_CHECK(connected());
  while (connected() && !session_->IsClosedStream(id)) WaitForEvents(-1);
}

// The loop stops for one of two reasons, so a connection that is still up at the end has a
// confirmed handshake.
bool QuicClientBase::WaitForCryptoHandshakeConfirmed() {
  QUIC_CHECK(connected());
  while (connected() && !session_->IsCryptoHandshakeConfirmed()) WaitForEvents(-1);
  if (!connected()) QUIC_LOG(ERROR) << "Handshake with server failed.";
  return connected();
}

// A second call does nothing, and a new StartConnect needs Initialize first. The close packet has
// to go out before the sockets are cleaned up. session_ is kept, so its error can still be read.
void QuicClientBase::Disconnect() {
  if (!initialized_) return;
  if (connected()) {
    session_->connection()->CloseConnection(QUIC_PEER_GOING_AWAY, "Client disconnecting",
                                            CLOSE_WITH_PACKET);
  }
  ClearDataToResend();
  CleanUpAllUDPSockets();
  CleanUpAllLocalSocket();
  initialized_ = false;
}

// Says nothing about encryption: it can be true as soon as StartConnect has made the connection.
bool QuicClientBase::connected() const {
  return session_ != nullptr && session_->connection() != nullptr &&
         session_->connection()->connected();
}

bool QuicClientBase::goaway_received() const {
  return session_ != nullptr && session_->goaway_received();
}

QuicErrorCode QuicClientBase::connection_error() const {
  if (connection_error_ != QUIC_NO_ERROR) return connection_error_;
  return session_ != nullptr ? session_->error() : QUIC_NO_ERROR;
}

// Adds the running session to the finished ones: 2 hellos from a rejected session and 1 from the
// current one give 3.
int QuicClientBase::GetNumSentClientHellos() const {
  const int current = (connected_or_attempting_connect_ && session_ != nullptr)
                          ? session_->GetNumSentClientHellos()
                          : 0;
  return num_sent_client_hellos_ + current;
}

int QuicClientBase::GetNumReceivedServerConfigUpdates() const {
  return connected_or_attempting_connect_ && session_ != nullptr
             ? session_->GetNumReceivedServerConfigUpdates()
             : 0;
}

QuicCryptoClientConfig::CachedState* QuicClientBase::GetCachedState() {
  return connected() ? crypto_config_.LookupOrCreate(server_id_) : nullptr;
}

// Works without a connection, unlike GetCachedState, so state kept from earlier can be put in
// place before the first StartConnect. Null is ignored.
void QuicClientBase::SetCachedState(const QuicCryptoClientConfig::CachedState* cached) {
  if (cached != nullptr) crypto_config_.LookupOrCreate(server_id_)->InitializeFrom(*cached);
}

QuicAsrClientStream* QuicClientBase::CreateClientStream() {
  if (!connected()) {
    QUIC_LOG(FATAL) << "Failed to create stream (not connected)";
    return nullptr;
  }
  // The cast gives null both when the session returns no stream and when it returns one of another
  // type; SendRequest tests for that.
  return dynamic_cast<QuicAsrClientStream*>(session_->CreateOutgoingDynamicStream(3, 0));
}

// With compressed streams enabled, a 3-byte payload leaves as 4 bytes; otherwise the data is
// passed on unchanged.
std::string QuicClientBase::Payload(base::StringPiece data) const {
  if (!ShouldPreProcessSendingData()) return data.as_string();
  return PreProcessSendingData(data, config_.GetCompressedMethod(Perspective::IS_CLIENT));
}

void QuicClientBase::SendRequest(base::StringPiece data, bool fin) {
  QuicAsrClientStream* request = CreateClientStream();
  if (request == nullptr) {
    QUIC_LOG(FATAL) << "stream creation failed! (cid=)"
                    << (session_ != nullptr ? session_->connection()->connection_id() : 0);
    return;
  }
  request->SendRequest(Payload(data), fin);
  // Saved without the option header, so that a resend adds exactly one.
  MaybeAddDataToResend(data, fin);
}

bool QuicClientBase::ShouldPreProcessSendingData() const {
  return config_.IsCompressedStreamEnabled(Perspective::IS_CLIENT);
}

// The zero byte has its high bit clear, so read_stream_option_size counts it as a complete header
// of length 1. Empty data still yields this one byte.
std::string QuicClientBase::PreProcessSendingData(base::StringPiece data, int32_t) {
  std::string payload(1, '\0');
  payload.append(data.data(), data.size());
  return payload;
}

std::string QuicClientBase::PreProcessReceivedData(const char*, int32_t, int32_t) {
  return std::string();
}

// The list is emptied not at the moment the handshake is confirmed but by the first request sent
// after it. Until then each request is copied, as a StringPiece does not own its bytes.
void QuicClientBase::MaybeAddDataToResend(base::StringPiece data, bool fin) {
  if (!FLAGS_quic_reloadable_flag_enable_quic_stateless_reject_support) return;
  if (session_ != nullptr && session_->IsCryptoHandshakeConfirmed()) {
    ClearDataToResend();
    return;
  }
  MaybeAddQuicDataToResend(std::make_unique<ClientQuicDataToResend>(data.as_string(), fin, this));
}

void QuicClientBase::MaybeAddQuicDataToResend(std::unique_ptr<QuicDataToResend> data) {
  data_to_resend_on_connect_.push_back(std::move(data));
}

void QuicClientBase::ResendSavedData() {
  // Moved aside first: each resend may save its request again.
  std::vector<std::unique_ptr<QuicDataToResend>> saved;
  // Walking the member itself would be unsafe: a resend can push_back into it, which may
  // reallocate the vector under the loop and keeps adding entries to visit.
  saved.swap(data_to_resend_on_connect_);
  for (const auto& data : saved) data->Resend();
}

void QuicClientBase::ClearDataToResend() {
  while (!data_to_resend_on_connect_.empty()) data_to_resend_on_connect_.pop_back();
}

// Call once per ended session, before session_ is replaced: a second call would count the same
// hellos twice.
void QuicClientBase::UpdateStats() {
  num_sent_client_hellos_ += session_->GetNumSentClientHellos();
  if (session_->error() == QUIC_CRYPTO_HANDSHAKE_STATELESS_REJECT) ++num_stateless_rejects_;
}

bool QuicClientBase::MigrateSocket(const QuicIpAddress& host) {
  if (!connected()) return false;
  CleanUpAllUDPSockets();
  bind_to_address_ = host;
  if (!CreateUDPSocketAndBind(server_address_, bind_to_address_, local_port_)) return false;
  session_->connection()->SetSelfAddress(GetLatestClientAddress());
  std::unique_ptr<QuicPacketWriter> writer = CreateQuicPacketWriter();
  // The connection is switched over first; the move on the next line destroys the old writer,
  // which the connection would otherwise still point to.
  session_->connection()->SetQuicPacketWriter(writer.get(), false);
  writer_ = std::move(writer);
  return true;
}

QuicBlockStream* QuicClientBase::GetOrCreateClientBlockStream(uint32_t id, bool fec) {
  if (!connected()) return nullptr;
  QuicStream* stream =
      session_->GetOrCreateOutgoingStream(id, fec ? kNamedBlockStreamKind : kPlainBlockStreamKind);
  // is_block_stream() is what makes the static_cast valid, so a stream of another kind comes back
  // as null.
  return stream != nullptr && stream->is_block_stream() ? static_cast<QuicBlockStream*>(stream)
                                                        : nullptr;
}

QuicBlockStream* QuicClientBase::CreateClientBlockStream() {
  if (!connected()) return nullptr;
  QuicStream* stream = session_->CreateOutgoingDynamicStream(3, kPlainBlockStreamKind);
  return stream != nullptr && stream->is_block_stream() ? static_cast<QuicBlockStream*>(stream)
                                                        : nullptr;
}

// An unknown name looks up as 0, so the stream returned has a different id and is registered. If
// that id is 5, the next call asks for 5, gets it back and skips the registration.
QuicBlockStream* QuicClientBase::NamedBlockStream(const std::string& stream_name) {
  const uint32_t id = GetStreamIdFromStreamName(stream_name);
  QuicBlockStream* stream = GetOrCreateClientBlockStream(id, true);
  if (stream == nullptr) {
    QUIC_LOG(FATAL) << "stream creation failed!";
    return nullptr;
  }
  // A new stream (the name's old one closed, or the name is new) takes the name and the FEC.
  if (stream->id() != id) {
    RegisterNewStream(stream_name, stream->id());
    // The named streams share this one algorithm object, which the client owns. It is set only at
    // registration, so a later set_fec_scheme leaves existing streams as they are.
    if (fec_scheme_ == 1) stream->set_fec_algorithm(fec_algorithm_.get());
  }
  return stream;
}

// Unlike SendRequest, this saves nothing for a resend, so data sent here is not repeated after a
// stateless reject.
void QuicClientBase::SendFECRequest(base::StringPiece data, const std::string& stream_name,
                                    bool fin, uint8_t priority) {
  QuicBlockStream* stream = NamedBlockStream(stream_name);
  if (stream != nullptr) stream->SendRequest(Payload(data), priority, fin);
}

// Data and FEC data each get their own option header. The priority argument is ignored in this
// overload.
void QuicClientBase::SendFECRequest(base::StringPiece data, base::StringPiece fec_data,
                                    const std::string& stream_name, bool fin, uint8_t) {
  QuicBlockStream* stream = NamedBlockStream(stream_name);
  if (stream != nullptr) stream->SendRequest(Payload(data), Payload(fec_data), fin);
}

// 0 stands for "no stream" and is also the answer for an empty name, which RegisterNewStream does
// not store.
uint32_t QuicClientBase::GetStreamIdFromStreamName(const std::string& name) const {
  if (name.empty()) return 0;
  auto it = stream_names_.find(name);
  return it == stream_names_.end() ? 0 : it->second;
}

// An existing entry is overwritten, so a name leads to the stream registered last.
void QuicClientBase::RegisterNewStream(const std::string& name, uint32_t id) {
  if (!name.empty()) stream_names_[name] = id;
}

// Reached through OnStreamClosed. The whole map is walked because several names may hold the same
// id, and erase supplies the next valid iterator. The next send under a removed name registers a
// new stream.
void QuicClientBase::UnregisterStream(uint32_t id) {
  for (auto it = stream_names_.begin(); it != stream_names_.end();) {
    it = it->second == id ? stream_names_.erase(it) : std::next(it);
  }
  QUIC_VLOG(1) << "Stream " << id << " is closed and unregistered";
}

// A set high bit means that another header byte follows. Bytes 0x81 0x00 give 2, a leading 0x00
// gives 1, and four or more bytes that all have the bit set give 4.
int32_t QuicClientBase::read_stream_option_size(const char* data, int32_t length) {
  if (data == nullptr || length <= 0) return 0;
  const int32_t limit = std::min<int32_t>(length, 4);
  for (int32_t i = 0; i < limit; ++i) {
    if ((static_cast<uint8_t>(data[i]) & 0x80) == 0) return i + 1;
  }
  // No end within the data: the header takes what there is, never more.
  return limit;
}

// The member takes effect only in the next Initialize, whereas the flag is global and changes at
// once for other clients in the process too. Passing false does not take the option back out of a
// config_ that already has it.
void QuicClientBase::enable_block_stream(bool enable) {
  block_streams_ = enable;
  FLAGS_quic_reloadable_flag_enable_loss_prediction = enable;
}

void QuicClientBase::EnableUnidirectionalStream() {
  QUIC_VLOG(1) << "EnableUnidirectionalStream ";
  config_.EnableUnidirectionalStream();
}

void QuicClientBase::EnableCompressedStream(int32_t method) {
  QUIC_VLOG(1) << "Enable compressed stream";
  config_.EnableCompressedStream(method);
}

void QuicClientBase::update_cached_network_config(const CachedNetworkConfig& figures) {
  // The third figure is the smoothed round-trip time in microseconds.
  QUIC_VLOG(1) << "initial round-trip time from the cached figures: " << figures.values[2];
  config_.SetInitialRoundTripTimeUsToSend(figures.values[2]);
}

QuicConnectionId QuicClientBase::GenerateNewConnectionIdWithCookie() {
  const std::string host = server_address_.host().ToString();
  const uint32_t ip = inet_addr(host.c_str());
  uint64_t r = 0;
  uint8_t bytes[6];
  QuicRandom::GetInstance()->RandBytes(bytes, sizeof(bytes));
  // Byte i fills bits 8i to 8i+7, so r stays below 2^48 and the later shift by 16 loses nothing.
  for (int i = 0; i < 6; ++i) r |= uint64_t{bytes[i]} << (8 * i);
  const uint32_t low = static_cast<uint32_t>(r);
  // low ends up in bits 16 to 47 of the id, so a receiver that knows the server's address and port
  // can recompute the cookie from the id alone. The product with the port wraps modulo 2^32.
  const uint32_t cookie =
      GenerateHashedConnectionId(ip, static_cast<uint32_t>(server_address_.port()) * low, low);
  // With r = 0x010203040506, low is 0x03040506 and the id is 0x010203040506 followed by the
  // cookie's four hex digits.
  return (r << 16) | (cookie & 0xffff);
}

// 0 serves as "none designated", so a designated id of 0 would be replaced by a generated one.
QuicConnectionId QuicClientBase::GetNextConnectionId() {
  const QuicConnectionId designated = GetNextServerDesignatedConnectionId();
  return designated != 0 ? designated : GenerateNewConnectionId();
}

QuicConnectionId QuicClientBase::GetNextServerDesignatedConnectionId() {
  QuicCryptoClientConfig::CachedState* cached = crypto_config_.LookupOrCreate(server_id_);
  if (cached == nullptr) {
    QUIC_LOG(FATAL) << "QuicClientCryptoConfig::LookupOrCreate returned "
                    << "unexpected nullptr.";
    return 0;
  }
  return cached->has_server_designated_connection_id()
             ? cached->GetNextServerDesignatedConnectionId()
             : 0;
}

QuicConnectionId QuicClientBase::GenerateNewConnectionId() {
  return GenerateNewConnectionIdWithCookie();
}

// Hashes in two rounds: a and b go into the first, whose finished value, combined with the seed,
// starts the second for c. The arguments are not interchangeable, and a change to any step alters
// the cookies the server has to recognise.
uint32_t QuicClientBase::GenerateHashedConnectionId(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = MixState(kCookieSeed ^ a);
  h = MixBlock(h, b);
  h = Finish(h) ^ kCookieSeed;
  h = MixBlock(h, c);
  return Finish(h);
}

}  // namespace net
