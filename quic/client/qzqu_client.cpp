/*
 * Implements the public QzquClient handle and the QzquClientWrapper behind it, plus two
 * free-standing address helpers. A caller constructs the handle, calls init to parse the URL and
 * build the QUIC client, then connect, which runs on the caller's thread and on success starts the
 * control thread. From then on that thread runs the event loop, sends hand their data to it, and
 * events travel back through the wrapper to the caller's callback. Teardown depends on which
 * thread asks for it, so connect and the control thread record their thread ids for Release to
 * compare.
 */
#include "quic/client/api/qzqu_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "quic/base/logging.h"
#include "quic/client/qzqu_client_wrapper.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/crypto/x509_proof_verifier.h"

namespace qzqu {
namespace {

constexpr char kVersion[] = "bransk_client version v2.1.0 r5+181M_d3227c1";
// Room for the port's digits, as the parse has always had.
constexpr size_t kMaxPortText = 9;

// Runs an interface call so that nothing thrown inside leaves the library.
template <typename F, typename R>
R Guard(F f, R fallback) {
  try {
    return f();
  } catch (const std::exception& e) {
    QUIC_LOG(ERROR) << "client call failed: " << e.what();
  } catch (...) {
    QUIC_LOG(ERROR) << "client call failed";
  }
  // Reached only after an exception was caught and logged; a normal call has returned from inside
  // the try.
  return fallback;
}

// Guard has to return a value, so the void call is wrapped in a lambda that yields a dummy 0.
template <typename F>
void GuardVoid(F f) {
  Guard(
      [&] {
        f();
        return 0;
      },
      0);
}

}  // namespace

// The event loop is created here rather than in init because the QUIC client is later given a raw
// pointer to it and must find it already there.
QzquClientWrapper::QzquClientWrapper(const std::string& url, net::NetEventCallback* callback)
    : callback_(callback), url_(url), eps_(std::make_unique<net::EpollServer>()) {}

// The order matters. The control thread runs the loop on client_, so it is stopped before client_
// goes, and client_ holds a raw pointer to eps_, so it goes before eps_. process_thread_ is null
// when init never ran or could not construct the thread.
QzquClientWrapper::~QzquClientWrapper() {
  QUIC_LOG(INFO) << "~QzquClientWrapper start";
  QUIC_LOG(INFO) << "_process_thread->Stop start";
  thread_running_.store(false);
  if (process_thread_ != nullptr && !process_thread_->stop()) {
    QUIC_LOG(FATAL) << "Failed to stop bransk thread";
  }
  QUIC_LOG(INFO) << "delete  quic_client_start";
  client_.reset();
  eps_.reset();
  process_thread_.reset();
  QUIC_LOG(INFO) << "~QzquClientWrapper start end";
}

// Ends the wrapper's life on behalf of the handle; the wrapper must live on the heap, since each
// path ends in delete this. Clearing callback_ on the two callback paths keeps later events from
// reaching a caller that has already dropped the handle.
void QzquClientWrapper::Release() {
  const std::thread::id self = std::this_thread::get_id();
  if (connect_thread_.load() == self) {
    // Inside on_connect_event: connect finishes the destruction when the callback returns.
    callback_ = nullptr;
    // A plain bool is enough: this runs on the thread that is inside connect and holds api_lock_,
    // and connect reads the flag before it lets the lock go.
    destroy_after_connect_ = true;
    return;
  }
  if (control_thread_.load() == self) {
    // Inside a callback on the control thread, which cannot wait for its own end: the current
    // iteration unwinds first, then another thread stops it and destroys the rest.
    callback_ = nullptr;
    // With the flag cleared, a further turn of ctrl_thread_process returns without touching
    // client_.
    thread_running_.store(false);
    if (process_thread_ != nullptr) process_thread_->set_not_alive();
    std::thread([this] { delete this; }).detach();
    return;
  }
  // From another thread: a connect under way gives up, then everything goes.
  if (client_ != nullptr) client_->AbortConnect();
  { std::lock_guard<std::mutex> lock(api_lock_); }
  // The empty locked block above waits for a connect, ping or disconnect that holds api_lock_. The
  // lock is let go again before this line because the mutex is a member and must not be destroyed
  // while held.
  delete this;
}

// Splits the URL after its "//": "h:443/a/b" gives host "h", port 443 and path "a/b", without the
// leading slash. The fields are cleared first and filled only once all checks have passed, so a
// rejected URL leaves an empty host, port 0 and an empty path, never a mixture with an earlier
// parse.
void QzquClientWrapper::resolve_host_name() {
  host_.clear();
  port_ = 0;
  path_.clear();
  if (url_.find("qzqu") == std::string::npos) {
    QUIC_LOG(ERROR) << "protocol is invalid";
    return;
  }
  const size_t slashes = url_.find("//");
  if (slashes == std::string::npos) {
    QUIC_LOG(ERROR) << "[ASRHttpScheduler::resolve_host_name] no \"//\" in " << url_;
    return;
  }
  const size_t start = slashes + 2;
  // The slash after the port is required even when no path follows: "h:443/" is accepted with an
  // empty path, "h:443" is not.
  const size_t end = url_.find('/', start);
  if (end == std::string::npos) {
    QUIC_LOG(ERROR) << "[ASRHttpScheduler::resolve_host_name] no \"/\" after the port in " << url_;
    return;
  }
  if (end == start) {
    QUIC_LOG(ERROR) << "[ASRHttpScheduler::resolve_host_name] start and end pointer are equal";
    return;
  }
  const std::string authority = url_.substr(start, end - start);
  // The last colon separates the port, so earlier ones stay in the host: "::1:443" splits into
  // "::1" and 443.
  const size_t colon = authority.rfind(':');
  // An authority without a ":" names no port at all; an empty port text reads as 0, as atoi reads.
  if (colon == std::string::npos) {
    QUIC_LOG(ERROR) << "[ASRHttpScheduler::resolve_host_name] no port in " << url_;
    return;
  }
  const std::string port_text = authority.substr(colon + 1);
  // Nine digits give at most 999999999, which fits an int, so atoi cannot overflow below. Whether
  // the number is a valid port is checked in init.
  if (port_text.size() > kMaxPortText) {
    QUIC_LOG(ERROR) << "[ASRHttpScheduler::resolve_host_name] port too long in " << url_;
    return;
  }
  host_ = authority.substr(0, colon);
  // atoi stops at the first character that is not a digit: "80x" reads as 80 and "x" as 0.
  port_ = std::atoi(port_text.c_str());
  path_ = url_.substr(end + 1);
}

// Builds everything connect needs but starts no thread. Each failure returns false with client_
// still null, and the other methods take a null client_ as nothing to do.
bool QzquClientWrapper::init() {
  // Applied first so that the lines logged during set-up already follow the chosen level.
  logging::SetMinLogLevel(min_log_level_);
  process_thread_ =
      std::make_unique<ThreadPosix>(&ctrl_thread_func, this, kHighPriority, "process_thread");
  if (process_thread_->construct() != 0) {
    // disconnect and the destructor test this pointer, so a thread that could not be constructed
    // must not remain in it.
    process_thread_.reset();
    return false;
  }
  resolve_host_name();
  QUIC_LOG(INFO) << kVersion << " server url " << url_ << " server host " << host_
                 << " server port " << port_ << " uri " << path_;
  net::QuicIpAddress address;
  // The host must be a literal IP address; no name lookup happens here. A caller that has a name
  // can turn it into one with hostname2ip beforehand.
  if (!address.FromString(host_)) {
    QUIC_LOG(ERROR) << "AssignFromIPLiteral" << host_;
    return false;
  }
  // Cut to 16 bits, a port beyond them would address another server than the URL names.
  if (port_ < 0 || port_ > 65535) {
    QUIC_LOG(ERROR) << "server port " << port_ << " out of range in " << url_;
    return false;
  }
  const net::QuicServerId server_id(host_, static_cast<uint16_t>(port_));
  std::string verifier_error;
  std::unique_ptr<net::X509ProofVerifier> verifier =
      FLAGS_quic_trusted_roots_file.empty()
          ? net::X509ProofVerifier::WithSystemRoots(&verifier_error)
          : net::X509ProofVerifier::FromPemFile(FLAGS_quic_trusted_roots_file, &verifier_error);
  if (verifier == nullptr) {
    QUIC_LOG(ERROR) << "Failed to initialize client. " << verifier_error;
    return false;
  }
  client_ = std::make_unique<net::QuicClient>(
      net::QuicSocketAddress(address, static_cast<uint16_t>(port_)), server_id,
      net::AllSupportedVersions(), eps_.get(), std::move(verifier));
  // Applies a value that set_mtu stored while there was no client yet; block_streams_ is carried
  // over in the same way below.
  client_->set_max_packet_length(static_cast<uint64_t>(mtu_));
  // The wrapper registers itself, not the caller's callback, so that Release can cut events off by
  // clearing callback_.
  client_->set_event_callback(this);
  client_->crypto_config()->set_server_uri(path_);
  client_->update_cached_network_config();
  if (FLAGS_quic_enable_unidirectional_stream) client_->EnableUnidirectionalStream();
  if (FLAGS_quic_enable_compressed_stream) client_->EnableCompressedStream(1);
  client_->enable_block_stream(block_streams_);
  if (!client_->Initialize()) {
    QUIC_LOG(ERROR) << "Failed to initialize client.";
    client_.reset();
    return false;
  }
  QUIC_LOG(INFO) << "finished to initialize client.";
  return true;
}

// Blocks for the whole attempt and holds api_lock_ through the callback too. That mutex is not
// recursive, so on_connect_event must not call connect, ping or disconnect on the same object;
// destroying the handle there is allowed and is finished at the end of this method.
void QzquClientWrapper::connect(int32_t timeout_ms) {
  bool ok = false;
  // Read under the lock: once it is released, a Release from another thread
  // may destroy this object at once.
  bool destroy = false;
  {
    std::lock_guard<std::mutex> lock(api_lock_);
    if (client_ == nullptr) return;
    // Lets a Release made from inside on_connect_event see that it is on the connecting thread,
    // where waiting for api_lock_ would never end.
    connect_thread_.store(std::this_thread::get_id());
    ok = client_->ConnectSync(timeout_ms);
    if (callback_ != nullptr) callback_->on_connect_event(ok ? 0 : 1);
    // A default id matches no running thread, so a later Release from this same thread takes the
    // ordinary path.
    connect_thread_.store(std::thread::id());
    if (!destroy_after_connect_) {
      if (ok) {
        // Set before the thread starts, because ctrl_thread_process checks the flag before it
        // enters the loop. The start comes after the callback, so the caller has handled the
        // connect result before the loop begins to run.
        thread_running_.store(true);
        int32_t id = 0;
        process_thread_->start(id);
        QUIC_LOG(INFO) << "finished to start thread client cid = " << connection_id();
      } else {
        QUIC_LOG(WARNING) << "failed to connect to server " << 0;
      }
    }
    destroy = destroy_after_connect_;
  }
  // Outside the block that holds the lock: deleting inside it would destroy the mutex before the
  // guard unlocks it.
  if (destroy) delete this;
}

// Shares api_lock_ with connect, so a ping made during an attempt waits until that attempt and its
// callback are over.
bool QzquClientWrapper::ping(int32_t timeout_ms) {
  std::lock_guard<std::mutex> lock(api_lock_);
  return client_ != nullptr && client_->ConnectPing(timeout_ms);
}

// Asks the loop thread to close the connection, then stops that thread. The wrapper and its client
// stay allocated.
void QzquClientWrapper::disconnect() {
  std::lock_guard<std::mutex> lock(api_lock_);
  QUIC_LOG(INFO) << "start to DisconnectAsync server. cid = " << connection_id();
  if (process_thread_ == nullptr || client_ == nullptr) return;
  thread_running_.store(false);
  process_thread_->set_not_alive();
  client_->DisconnectAsync();
  if (!process_thread_->stop()) {
    QUIC_LOG(FATAL) << "Failed to stop bransk thread cid = " << connection_id();
  }
  // Covers a loop that ended before it ran the queued disconnect. The control thread has been
  // stopped by now, so the client can be closed directly from this thread.
  if (client_->connected()) client_->Disconnect();
  QUIC_LOG(INFO) << "disconnect done. cid = " << connection_id();
}

// The data is queued for the event loop, so a return says nothing about delivery. Null data or a
// length of 0 or less queues nothing.
void QzquClientWrapper::send(const char* data, int32_t length) {
  if (client_ != nullptr) client_->SendDataAsync(data, length);
}

void QzquClientWrapper::send_stream_data(const char* data, int32_t length, bool fin,
                                         const char* stream_name, uint8_t priority) {
  if (client_ != nullptr) client_->SendDataAsync(data, length, fin, stream_name, priority);
}

void QzquClientWrapper::send_stream_data(const char* data, int32_t length, const char* fec_data,
                                         int32_t fec_length, bool fin, const char* stream_name,
                                         uint8_t priority) {
  if (client_ != nullptr) {
    client_->SendDataAsync(data, length, fec_data, fec_length, fin, stream_name, priority);
  }
}

void QzquClientWrapper::set_mtu(int32_t mtu) {
  // The unsigned comparison catches negative values as well: -1 becomes 4294967295 and is cut to
  // 1350, while 1200 is kept as it is.
  mtu_ = static_cast<uint32_t>(mtu) >= static_cast<uint32_t>(kMaxMtu) ? kMaxMtu : mtu;
  if (client_ != nullptr) client_->set_max_packet_length(static_cast<uint64_t>(mtu_));
}

// Checks each link of the chain, so it can be called at any stage; 0 means there is no connection
// yet.
uint64_t QzquClientWrapper::connection_id() {
  if (client_ == nullptr || client_->session() == nullptr ||
      client_->session()->connection() == nullptr) {
    return 0;
  }
  return client_->session()->connection()->connection_id();
}

void QzquClientWrapper::set_min_log_level(int32_t level) {
  // Stored as well as applied, because init sets the level again from this field and would
  // otherwise undo an earlier call.
  min_log_level_ = level;
  logging::SetMinLogLevel(level);
}

void QzquClientWrapper::enable_block_stream(bool enable) {
  block_streams_ = enable;
  if (client_ != nullptr) client_->enable_block_stream(enable);
}

// The reference points at a member that the next call overwrites and that dies with the wrapper,
// so a caller who needs the text longer must copy it.
const std::string& QzquClientWrapper::get_connection_stats() {
  // The caller's own copy: the loop thread rewrites the client's text when a connection closes.
  stats_copy_ = client_ != nullptr ? client_->get_connection_stats() : std::string();
  return stats_copy_;
}

bool QzquClientWrapper::get_bransk_stats(int32_t timeout_ms) {
  return client_ != nullptr && client_->get_bransk_stats(timeout_ms);
}

// Unlike the MTU and the block stream switch, these values are not stored: a call before init has
// no effect.
void QzquClientWrapper::set_keep_alive(int32_t interval_s, int32_t timeout_s) {
  if (client_ != nullptr) client_->set_keep_alive(interval_s, timeout_s);
}

std::string QzquClientWrapper::get_bransk_version() { return kVersion; }

// ThreadPosix takes a plain function and a pointer; init passes this as that pointer, and here it
// is turned back into the object.
bool QzquClientWrapper::ctrl_thread_func(void* wrapper) {
  return static_cast<QzquClientWrapper*>(wrapper)->ctrl_thread_process();
}

bool QzquClientWrapper::ctrl_thread_process() {
  // Recorded before the loop runs, so that a Release made from any callback inside it is
  // recognised as coming from this thread.
  control_thread_.store(std::this_thread::get_id());
  if (thread_running_.load()) client_->RunEventLoop();
  return true;
}

// This and the three relays below test callback_ on each event, because a Release during one
// callback clears it while the same loop iteration may still deliver more.
void QzquClientWrapper::on_connect_event(int32_t error) {
  if (callback_ != nullptr) callback_->on_connect_event(error);
}

void QzquClientWrapper::on_data_received(const char* data, int32_t length) {
  if (callback_ != nullptr) callback_->on_data_received(data, length);
}

void QzquClientWrapper::on_connection_closed_event(int32_t error) {
  if (callback_ != nullptr) callback_->on_connection_closed_event(error);
}

void QzquClientWrapper::on_backend_error_event(int32_t error) {
  QUIC_LOG(INFO) << "on_backend_error_event " << error;
  if (callback_ != nullptr) callback_->on_backend_error_event(error);
}

// If construction throws, wrapper_ stays null and the handle remains usable: its methods then do
// nothing or return false, 0 or an empty text.
QzquClient::QzquClient(const std::string& url, net::NetEventCallback* callback)
    : wrapper_(Guard([&] { return new QzquClientWrapper(url, callback); },
                     static_cast<QzquClientWrapper*>(nullptr))) {}

// The wrapper may outlive the handle: when the handle is destroyed inside a callback, Release
// returns first and the deletion follows later.
QzquClient::~QzquClient() {
  QzquClientWrapper* wrapper = wrapper_;
  wrapper_ = nullptr;
  if (wrapper != nullptr) GuardVoid([&] { wrapper->Release(); });
}

bool QzquClient::init() {
  return wrapper_ != nullptr && Guard([&] { return wrapper_->init(); }, false);
}

void QzquClient::connect(int32_t timeout_ms) {
  // The handle may be destroyed from inside on_connect_event: nothing of it is used after.
  QzquClientWrapper* wrapper = wrapper_;
  if (wrapper != nullptr) GuardVoid([&] { wrapper->connect(timeout_ms); });
}

bool QzquClient::ping(int32_t timeout_ms) {
  return wrapper_ != nullptr && Guard([&] { return wrapper_->ping(timeout_ms); }, false);
}

void QzquClient::disconnect() {
  if (wrapper_ != nullptr) GuardVoid([&] { wrapper_->disconnect(); });
}

void QzquClient::send(const char* data, int32_t length) {
  if (wrapper_ != nullptr) GuardVoid([&] { wrapper_->send(data, length); });
}

void QzquClient::send_stream_data(const char* data, int32_t length, bool fin,
                                  const char* stream_name, uint8_t priority) {
  if (wrapper_ != nullptr) {
    GuardVoid([&] { wrapper_->send_stream_data(data, length, fin, stream_name, priority); });
  }
}

void QzquClient::send_stream_data(const char* data, int32_t length, const char* fec_data,
                                  int32_t fec_length, bool fin, const char* stream_name,
                                  uint8_t priority) {
  if (wrapper_ != nullptr) {
    GuardVoid([&] {
      wrapper_->send_stream_data(data, length, fec_data, fec_length, fin, stream_name, priority);
    });
  }
}

void QzquClient::set_mtu(int32_t mtu) {
  if (wrapper_ != nullptr) wrapper_->set_mtu(mtu);
}

uint64_t QzquClient::connection_id() { return wrapper_ != nullptr ? wrapper_->connection_id() : 0; }

void QzquClient::set_min_log_level(int32_t level) {
  if (wrapper_ != nullptr) wrapper_->set_min_log_level(level);
}

void QzquClient::enable_block_stream(bool enable) {
  if (wrapper_ != nullptr) wrapper_->enable_block_stream(enable);
}

const std::string& QzquClient::get_connection_stats() {
  // Static because a reference to it is returned, which a local string would not survive.
  static const std::string empty;
  if (wrapper_ == nullptr) return empty;
  // Guard returns by value, so it is given the address of the text; passing the string itself
  // would return a temporary copy and leave the caller's reference dangling.
  const std::string* stats = Guard([&] { return &wrapper_->get_connection_stats(); },
                                   static_cast<const std::string*>(&empty));
  return *stats;
}

bool QzquClient::get_bransk_stats(int32_t timeout_ms) {
  return wrapper_ != nullptr && wrapper_->get_bransk_stats(timeout_ms);
}

void QzquClient::set_log_handler(LogHandler handler) { logging::SetLogMessageHandler(handler); }

// Hands out the one cached-state storage shared by the clients of the process, as an untyped
// pointer. It belongs to the library and is given up through qzqu_global_destroy, not by deleting
// the pointer.
void* qzqu_global_create() { return net::QuicCachedStateStorage::GetInstance(); }
void* qzqu_global_create_wrapper() { return qzqu_global_create(); }
void qzqu_global_destroy() { net::QuicCachedStateStorage::Destroy(); }
void qzqu_global_destroy_wrapper() { qzqu_global_destroy(); }
std::string qzqu_global_version() { return kVersion; }

}  // namespace qzqu

namespace qzqu {

std::string QzquClientWrapper::SynthesizeIpv6(const unsigned char prefix[16],
                                              const char* ipv4_text) {
  in6_addr address;
  std::memcpy(address.s6_addr, prefix, 16);
  const in_addr_t ipv4 = inet_addr(ipv4_text);
  std::memcpy(address.s6_addr + 12, &ipv4, 4);
  char text[INET6_ADDRSTRLEN];
  if (inet_ntop(AF_INET6, &address, text, sizeof(text)) == nullptr) return std::string();
  return text;
}

// Returns an empty string for null input, a failed lookup or a lookup without an IPv6 result. The
// port is used for the log line alone.
std::string QzquClientWrapper::ipv4_to_ipv6(const char* ipv4_text, int32_t port) {
  if (ipv4_text == nullptr) return std::string();
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_V4MAPPED | AI_ADDRCONFIG;
  addrinfo* results = nullptr;
  // The name RFC 7050 reserves for discovering the NAT64 prefix.
  if (getaddrinfo("ipv4only.arpa", "http", &hints, &results) != 0) {
    QUIC_LOG(ERROR) << "failed to get ipv6 address[ipv4:" << ipv4_text << " port:" << port;
    return std::string();
  }
  std::string result;
  for (addrinfo* r = results; r != nullptr; r = r->ai_next) {
    // IPv4 results carry no prefix and are passed over; the first IPv6 one decides. The loop is
    // left by break, not return, so that the list is still freed.
    if (r->ai_family != AF_INET6) continue;
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(r->ai_addr);
    result = SynthesizeIpv6(v6->sin6_addr.s6_addr, ipv4_text);
    QUIC_LOG(INFO) << "get ipv6_addr:" << result;
    break;
  }
  freeaddrinfo(results);
  return result;
}

}  // namespace qzqu

// Writes the first address of the host that can be turned into text, which may be IPv4 or IPv6,
// since the lookup accepts both. The buffer holds a usable result only when true is returned.
bool hostname2ip(const char* host, char* out, unsigned int out_size) {
  if (host == nullptr || host[0] == '\0' || out == nullptr || out_size == 0) return false;
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* results = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &results) != 0) return false;
  bool found = false;
  for (addrinfo* r = results; r != nullptr && !found; r = r->ai_next) {
    // NI_NUMERICHOST asks for the address in digits instead of a reverse lookup of its name. A
    // text too long for the buffer makes the call fail, and the next result is tried.
    found = getnameinfo(r->ai_addr, r->ai_addrlen, out, out_size, nullptr, 0, NI_NUMERICHOST) == 0;
  }
  freeaddrinfo(results);
  return found;
}
