/*
 * Keeps a WebSocket connection to the signalling server alive and wraps the data sent over it in
 * JSON envelopes. The do_ calls carry the transport, and its events come back through on_open(),
 * on_close(), on_fail() and on_message(); check_connection() sorts out events of replaced
 * connections. The close handlers do not reconnect: send_data() does so when called while down,
 * and periodic checks, network changes, DNS answers and the app coming online can also start a
 * connection. init() must come first, since it creates the resolver that connect() needs.
 */
#include "livenet/i_websocket_client.h"

#include <nlohmann/json.hpp>
#include <random>

#include "livenet/base64.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace {

// The process-wide random source of the signalling ids, drawn on the worker thread only.
std::random_device seed("/dev/urandom");
// The seed ends up in 1..2147483646: a multiplicative generator in state 0 would yield 0 forever,
// so a remainder of 0 becomes 1.
std::minstd_rand en([] {
  const unsigned first = seed() % 2147483647u;
  return first == 0 ? 1u : first;
}());
std::uniform_int_distribution<uint32_t> dis;

// The endpoint's largest message.
constexpr size_t kMaxEnvelopeBytes = 32000000;

// Monotonic time measures state ages and reconnect waits; wall time measures keepalive ages and
// the gap between checks, which must also count time spent asleep.
int64_t monotonicMs() { return rtc::TimeMillis(); }
int64_t wallMs() { return rtc::TimeUTCMillis(); }

bool beginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The user takes the upper 32 bits, a random number the lower: user 7 with draw 5 gives
// 30064771077. The cast comes first because shifting a 32-bit value by 32 is undefined.
uint64_t NewSignallingId(uint32_t user_id) { return (uint64_t{user_id} << 32) | dis(en); }

const char* IWebsocketClient::state_name(int state) {
  switch (state) {
    case WAIT_DNS:
      return "wait DNS";
    case DISCONNECTED:
      return "disconnected";
    case CONNECTING:
      return "connecting";
    case CONNECTED:
      return "connected";
    default:
      return "unknown";
  }
}

IWebsocketClient::IWebsocketClient(const std::string& server_url, uint32_t user_id,
                                   WebSocketCallback* callback)
    : _user_id(user_id),
      _server_url(server_url),
      _callback(callback),
      _state_change_ms(monotonicMs()),
      _keepalive_ms(wallMs()),
      _last_check_ms(wallMs()) {}

IWebsocketClient::~IWebsocketClient() = default;

void IWebsocketClient::set_state(ConnectState state) {
  _connect_state = state;
  _state_change_ms = monotonicMs();
}

void IWebsocketClient::init(boost::asio::io_context& io,
                            std::shared_ptr<websocketpp::HostLookup> lookup) {
  RTC_LOG(LS_INFO) << "WebsocketClient init";
  _resolver.reset();
  _resolver = std::make_unique<websocketpp::HostResolver>(io, _server_url, std::move(lookup));
  // The constructor has already started the first lookup; connecting now is in time because the
  // answer arrives later, through the I/O context.
  _resolver->SignalResolved.connect(this, &IWebsocketClient::on_dns_resolved);
  _inited = do_init(io);
}

void IWebsocketClient::uninit() {
  RTC_LOG(LS_INFO) << "WebsocketClient uninit";
  if (_resolver) {
    // Lookups and signals stop before the transport goes down, so no DNS answer can start a
    // connection in between.
    _resolver->cancel_resolve();
    _resolver->SignalResolved.disconnect(this);
  }
  do_uninit();
  _inited = false;
}

void IWebsocketClient::connect() {
  switch (_connect_state) {
    case WAIT_DNS:
      RTC_LOG(LS_WARNING) << "waiting DNS resolution";
      return;
    case CONNECTING:
    case CONNECTED:
      RTC_LOG(LS_WARNING) << "websocket already connected. _connect_state:" << _connect_state;
      return;
    default:
      break;
  }
  // On failure the state and its time stay as they are, so a later send_data() can try again.
  if (!_resolver || !do_connect(_resolver->uri())) {
    RTC_LOG(LS_ERROR) << "connect websocket failed.";
    return;
  }
  _cid = NewSignallingId(_user_id);
  set_state(CONNECTING);
  RTC_LOG(LS_INFO) << "websocket connecting. cid:" << _cid << " for "
                   << _resolver->uri()->verbose_str();
}

void IWebsocketClient::disconnect() {
  if (_connect_state == DISCONNECTED) return;
  const int32_t before = _connect_state;
  set_state(DISCONNECTED);
  if (before != WAIT_DNS) {
    do_disconnect();
    RTC_LOG(LS_INFO) << "disconnect websocket done.";
  }
}

// connect() refuses to run while connecting or connected, so the state must drop to DISCONNECTED
// first.
void IWebsocketClient::reset() {
  disconnect();
  connect();
}

void IWebsocketClient::on_dns_resolved(websocketpp::HostResolver::Trigger) {
  switch (_connect_state) {
    case WAIT_DNS:
      RTC_LOG(LS_INFO) << "DNS resolved on waiting DNS state, start a new connection";
      // connect() returns at once in WAIT_DNS, so the state changes first.
      set_state(DISCONNECTED);
      connect();
      return;
    case CONNECTING:
    case CONNECTED:
      RTC_LOG(LS_WARNING) << "DNS resolved and server IP changed, restart a new connection";
      reset();
      return;
    default:
      return;
  }
}

// Sends only when connected; otherwise it returns false without queuing the data. While
// disconnected, each call may drive a reconnect: one attempt at once if _nic_reconnected is clear,
// then one if _quick_reconnected is clear. Later attempts wait until 1 s after the last state
// change while _reconnect_times is 0, 1 or 2, and 5 s from 3 on.
bool IWebsocketClient::send_data(const uint8_t* data, int len) {
  if (!_inited || !data || len < 0) return false;
  if (_connect_state == WAIT_DNS || _connect_state == CONNECTING) return false;
  if (_connect_state == DISCONNECTED) {
    if (!_nic_reconnected) {
      _nic_reconnected = true;
      RTC_LOG(LS_WARNING) << "reconnecting as NIC changed ...";
      connect();
    } else if (!_quick_reconnected) {
      _quick_reconnected = true;
      RTC_LOG(LS_WARNING) << "reconnecting immediately in case tcp broken temporarily...";
      connect();
    } else {
      const bool slow = _reconnect_times >= 3;
      if (monotonicMs() - _state_change_ms >= (slow ? 5000 : 1000)) {
        RTC_LOG(LS_WARNING) << (slow ? "reconnecting as elapsed 5s ..."
                                     : "reconnecting as elapsed 1s ...");
        ++_reconnect_times;
        connect();
      }
    }
    return false;
  }
  nlohmann::json envelope = nlohmann::json::object();
  envelope["cid"] = _cid;
  envelope["logid"] = NewSignallingId(_user_id);
  // Without data the envelope has the form that on_message() treats as a keepalive.
  if (len > 0) envelope["data"] = livenet::base64_encode(data, static_cast<size_t>(len));
  std::string text;
  try {
    text = bounded_json::dump(envelope);
  } catch (const std::exception& e) {
    RTC_LOG(LS_ERROR) << "serialize json failed. " << e.what();
    return false;
  }
  return do_send_data(text);
}

void IWebsocketClient::on_message(websocketpp::connection_hdl, const std::string& payload) {
  if (!_inited) return;
  // Deep nesting is refused before any value is built: it would be walked recursively later
  // (logged, destroyed) and overflow the stack. Every log line holds a bounded, masked excerpt
  // only.
  const nlohmann::json message = bounded_json::parse(payload, kMaxEnvelopeBytes);
  // The ids are not compared; any number will do, while a value of another type is no id.
  if (!message.is_object() || !message.contains("cid") || !message["cid"].is_number()) {
    RTC_LOG(LS_ERROR) << "receive malformed message, without cid. " << redactedExcerpt(payload);
    return;
  }
  if (!message.contains("logid") || !message["logid"].is_number()) {
    RTC_LOG(LS_ERROR) << "receive malformed message, without logid. " << redactedExcerpt(payload);
    return;
  }
  // Data goes to the callback and does not renew _keepalive_ms; a message without it does, and its
  // text is echoed back unchanged.
  if (message.contains("data")) {
    const nlohmann::json& data = message["data"];
    if (!data.is_string()) {
      RTC_LOG(LS_ERROR) << "receive malformed message, bad data. " << redactedExcerpt(payload);
      return;
    }
    const std::vector<uint8_t> bytes =
        livenet::base64_decode_prefix(data.get_ref<const std::string&>());
    if (_callback) _callback->on_message(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  _keepalive_ms = wallMs();
  // Logged as the object, compact; bounded and masked like any text from outside.
  const std::string compact = redactedExcerpt(bounded_json::dump(message));
  RTC_LOG(LS_VERBOSE) << "receive keepalive message: " << compact;
  if (!do_send_data(payload)) {
    RTC_LOG(LS_ERROR) << "response keepalive message failed. " << compact;
  }
}

void IWebsocketClient::on_open(websocketpp::connection_hdl hdl) {
  if (!check_connection(hdl)) {
    RTC_LOG(LS_WARNING) << "stale websocket state connected, close it. " << endpoint_pair(hdl);
    do_disconnect(hdl);
    return;
  }
  RTC_LOG(LS_INFO) << "websocket state connected. cid:" << _cid << " for " << endpoint_pair(hdl);
  // Starts the keepalive period afresh; with the old time the next periodic check could reset the
  // new connection at once.
  _keepalive_ms = wallMs();
  // Set before the callback, so that send_data() called from on_open() is not turned away as still
  // connecting.
  set_state(CONNECTED);
  if (_callback) _callback->on_open();
  _reconnect_times = 0;
  _quick_reconnected = false;
}

void IWebsocketClient::on_close(websocketpp::connection_hdl hdl) {
  // After reset() the old connection may close late; acting on that would mark its replacement
  // disconnected.
  if (!check_connection(hdl)) {
    RTC_LOG(LS_WARNING) << "stale websocket state disconnected. " << endpoint_pair(hdl);
    return;
  }
  RTC_LOG(LS_WARNING) << "websocket state disconnected. cid:" << _cid << " for "
                      << endpoint_pair(hdl);
  set_state(DISCONNECTED);
  if (_callback) _callback->on_close();
}

void IWebsocketClient::on_fail(websocketpp::connection_hdl hdl) {
  if (!check_connection(hdl)) {
    RTC_LOG(LS_ERROR) << "stale websocket on failed. " << endpoint_pair(hdl)
                      << " reason: " << error_message(hdl);
    return;
  }
  RTC_LOG(LS_ERROR) << "websocket on failed. cid:" << _cid << " for " << endpoint_pair(hdl)
                    << " reason: " << error_message(hdl);
  set_state(DISCONNECTED);
  // Also called for a connection that never opened, so on_close() can come without an on_open().
  if (_callback) _callback->on_close();
  // The count reaches 3 with the third timed retry; testing for equality keeps later failures, at
  // 4 and up, from asking again. The request only sets a flag for the resolver's periodic check.
  if (_reconnect_times == 3 && _networked) {
    RTC_LOG(LS_WARNING) << "reconnect " << 3 << " times, need a fresh DNS result";
    if (_resolver)
      _resolver->request_resolve(websocketpp::HostResolver::TRIGGER_SERVER_UNREACHABLE);
  }
}

void IWebsocketClient::on_nic_changed(const std::string& default_ip,
                                      const std::vector<std::string>& local_ips) {
  const bool networked = !local_ips.empty();
  if (networked != _networked) {
    _networked = networked;
    RTC_LOG(LS_INFO) << "networked ? " << (networked ? "true" : "false");
  }
  // Without a default address the retry flags stay as they are and no reconnect is tried.
  if (default_ip == "0.0.0.0") return;
  _reconnect_times = 0;
  _nic_reconnected = false;
  _quick_reconnected = false;
  if (_resolver) _resolver->on_nic_changed(default_ip);
  if (_connect_state == DISCONNECTED) {
    RTC_LOG(LS_WARNING) << "reconnecting as NIC changed ...";
    connect();
    return;
  }
  if (_connect_state != CONNECTED) return;
  const std::string pair = endpoint_pair();
  // A pair without a usable local address cannot be compared, and one on the default address needs
  // no change.
  if (beginsWith(pair, "Unknown") || beginsWith(pair, "Error") || beginsWith(pair, "0.0.0.0") ||
      beginsWith(pair, default_ip)) {
    return;
  }
  for (const std::string& ip : local_ips) {
    // The connection's local address still exists, so it is kept although another address is now
    // the default. Had that address gone from local_ips, the loop would end without a match and
    // reset() would follow.
    if (beginsWith(pair, ip)) {
      RTC_LOG(LS_WARNING) << "websocket running on " << pair << " default ip is " << default_ip;
      return;
    }
  }
  RTC_LOG(LS_WARNING) << "websocket running on lost " << pair << " default ip is " << default_ip
                      << ". reconnecting";
  reset();
}

void IWebsocketClient::on_periodic_check() {
  if (_resolver) _resolver->on_periodic_check();
  const int64_t now = wallMs();
  const int64_t gap = now - _last_check_ms;
  // Updated before any return; otherwise the gap would grow over ordinary checks and look like a
  // sleep.
  _last_check_ms = now;
  // Applies in any state, so a connection in progress is restarted too. A wall clock set back
  // gives a negative gap, which does not count as sleep.
  if (gap >= kSleepGapMs) {
    RTC_LOG(LS_WARNING) << "APP sleep " << gap / 1000 << "s, reset connection";
  } else if (_connect_state == CONNECTED && now - _keepalive_ms >= kKeepaliveTimeoutMs) {
    RTC_LOG(LS_ERROR) << "websocket running on " << endpoint_pair() << " write timeout "
                      << (now - _keepalive_ms) / 1000 << "s. reconnecting...";
  } else {
    return;
  }
  reset();
  _reconnect_times = 0;
  _quick_reconnected = false;
}

void IWebsocketClient::on_app_online() {
  if (_connect_state != CONNECTED) {
    // Read before it is cleared below. At 4 or more the 5 s waits have begun. The lookup waits for
    // a periodic check, so the connect() below still uses the current addresses.
    if (_reconnect_times >= 4 && _resolver) {
      _resolver->request_resolve(websocketpp::HostResolver::TRIGGER_APP_ONLINE);
    }
    if (_connect_state == DISCONNECTED) {
      RTC_LOG(LS_WARNING) << "reconnecting immediately as connection is down";
      connect();
    }
  }
  _reconnect_times = 0;
  _quick_reconnected = false;
}

std::string IWebsocketClient::toString() const {
  const int64_t age = wallMs() - _keepalive_ms;
  // The label goes by the keepalive age alone, not by the connection state.
  return std::string("[") + (age > kUnwritableMs ? "unwritable" : "active") +
         " cid:" + std::to_string(_cid) + " since keepalive " + std::to_string(age / 1000) +
         "s, networked:" + (_networked ? "true" : "false") + "]";
}

std::string IWebsocketClient::toVerboseString() const {
  std::string text = "Websocket[cid:" + std::to_string(_cid) + "|since " +
                     state_name(_connect_state) + " " +
                     std::to_string((monotonicMs() - _state_change_ms) / 1000) + "s";
  if (_connect_state == CONNECTED) {
    text += "|since keepalive " + std::to_string((wallMs() - _keepalive_ms) / 1000) + "s";
  } else {
    text += "|reconnect times " + std::to_string(_reconnect_times);
  }
  if (_resolver) text += "|" + _resolver->toString();
  return text + "]";
}
