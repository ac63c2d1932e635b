/*
 * Chooses a server address, holds the connection to it and carries update messages in both
 * directions. CServerUrlAgent keeps the address lists, and CNetAdapterManager picks a QUIC address
 * from them by a rotating index, owns the one adapter and packs outgoing messages into CDsuMsg
 * envelopes. CBranskAdapter drives the QUIC client; its connect, data and close events are copied
 * into heap blocks and posted to the worker queue. Sending needs the ready mark, which
 * init_net_adapter or try_quic_next_url sets and close_net_adapter clears.
 */
#include "upgradeclient/net_adapter.h"

#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"
#include "upgradeclient/base/ota_log.h"
#include "upgradeclient/base/thread_msg_queue.h"
#include "upgradeclient/dsu_msg.h"
#include "upgradeclient/worker_message.h"

namespace upgrade_client {

const char kUpgradeStreamName[] = "upgrade_client_stream";

namespace {

constexpr char kManagerTag[] = "UpgradeClientNetAdapter";
constexpr char kAdapterTag[] = "UpgradeClientBransk";
using nlohmann::json;

// The strings of an address array; anything else in it, or a value that is not an array, is
// left out.
std::vector<std::string> address_list(const json& value) {
  std::vector<std::string> list;
  if (!value.is_array()) return list;
  for (const json& entry : value) {
    if (entry.is_string()) list.push_back(entry.get<std::string>());
  }
  return list;
}

json parse_addresses(const std::string& text) { return bounded_json::parse<json>(text); }

bool LogMessageHandlerFunction(int, const char*, int, size_t, const std::string& text) {
  LOGI(kAdapterTag, "[bransklog]%s", text.c_str());
  return true;
}

}  // namespace

void CServerUrlAgent::init_from_json(const std::string& text) {
  json value = parse_addresses(text);
  // The text is parsed before the lock is taken, so readers of the lists wait only while the lists
  // are replaced.
  std::lock_guard<std::mutex> guard(mutex_);
  quic_.clear();
  wss_.clear();
  if (value.is_discarded()) {
    LOGE(kManagerTag, "parser quic wss addr failed, server json is illegal data:%s", text.c_str());
    return;
  }
  if (!value.is_object()) return;
  // Both lists were just cleared, so a key that is absent here leaves its list empty.
  if (value.contains("wss_url")) wss_ = address_list(value["wss_url"]);
  if (value.contains("quic_url")) quic_ = address_list(value["quic_url"]);
}

void CServerUrlAgent::update_url_from_json(const std::string& text) {
  json value = parse_addresses(text);
  if (value.is_discarded()) {
    LOGE(kManagerTag, "update quic wss addr failed, server json is illegal data:%s", text.c_str());
    return;
  }
  if (!value.is_object()) return;
  std::lock_guard<std::mutex> guard(mutex_);
  // An absent key keeps the old list, but a key whose value is not an array empties it, because
  // address_list then returns nothing.
  if (value.contains("wss_url")) wss_ = address_list(value["wss_url"]);
  if (value.contains("quic_url")) quic_ = address_list(value["quic_url"]);
}

namespace {
// The entry at the rotation index; logged outside the lock, since the log sink is the host's.
std::string rotate(std::mutex& mutex, const std::vector<std::string>& list, uint32_t index,
                   const char* empty_text) {
  {
    std::lock_guard<std::mutex> guard(mutex);
    // The index wraps, so callers can keep counting up: with 3 addresses, index 4 gives entry 1.
    // The list comes in by reference and is first read here, under the lock.
    if (!list.empty()) return list[index % list.size()];
  }
  LOGW(kManagerTag, "%s", empty_text);
  return std::string();
}
}  // namespace

std::string CServerUrlAgent::get_quic_url(uint32_t index) const {
  return rotate(mutex_, quic_, index, "quic url vector is null");
}

std::string CServerUrlAgent::get_wss_url(uint32_t index) const {
  return rotate(mutex_, wss_, index, "websocket url vector is null");
}

std::vector<std::string> CServerUrlAgent::quic_urls() const {
  // The copy is made under the lock, so later updates do not change what the caller holds.
  std::lock_guard<std::mutex> guard(mutex_);
  return quic_;
}

CBranskAdapter::CBranskAdapter(rodezi_tekl::comm_base::CThreadMSGQueue* worker_queue)
    : worker_queue_(worker_queue) {}

// The client was given this object as its event callback, so it is shut down before the adapter
// goes. After an earlier disconnect there is no client left and the call returns at once.
CBranskAdapter::~CBranskAdapter() { disconnect(); }

void CBranskAdapter::post(int32_t event, const void* data, int32_t length) {
  // A length of 0 still gives a non-null block, so an empty answer is posted like any other. The
  // length must not be negative; on_data_received checks that before calling.
  unsigned char* block = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
  if (block == nullptr) {
    unsigned long long id = connection_id_.load();
    if (event == TRANSPORT_DATA) {
      LOGE(kAdapterTag, "BranskAdapter OnDataReceived len:%d, connection_id:%llu malloc failed",
           length, id);
    } else if (event == TRANSPORT_CONNECTED) {
      LOGE(kAdapterTag, "BranskAdapter onConectEvent connection_id:%llu malloc failed", id);
    } else {
      LOGE(kAdapterTag, "BranskAdapter OnConnectionClosedEvent connection_id:%llu malloc failed",
           id);
    }
    return;
  }
  if (length > 0) std::memcpy(block, data, static_cast<size_t>(length));
  WorkerMessage message(MSG_TRANSPORT);
  message.put_int(8, event);
  message.put_int(12, NETADAPTER_QUIC);
  // The message carries only the pointer, so ownership goes with it: after a successful put this
  // class no longer touches the block, and whoever takes the message must release it with
  // delete[]. If the queue is missing or refuses, the block is freed below.
  message.put_pointer(16, block);
  message.put_int(24, length);
  if (worker_queue_ == nullptr || !worker_queue_->put_thread_message(kMessageSize, message.bytes)) {
    delete[] block;
    if (event == TRANSPORT_DATA) {
      LOGE(kAdapterTag, "BranskAdapter OnDataReceived, put thread message failed");
    } else if (event == TRANSPORT_CONNECTED) {
      LOGE(kAdapterTag, "BranskAdapter on_connect_event, put thread message failed");
    }
  }
}

void CBranskAdapter::on_connect_event(int32_t error) {
  net_state_ = 1;
  LOGI(kAdapterTag, "OnConnectEvent error:%d, connection_id:%llu", error,
       static_cast<unsigned long long>(connection_id_.load()));
  uint32_t code = static_cast<uint32_t>(error);
  // post copies the bytes before it returns, so the address of a local variable is enough.
  post(TRANSPORT_CONNECTED, &code, sizeof code);
}

void CBranskAdapter::on_data_received(const char* data, int32_t length) {
  LOGI(kAdapterTag, "Upgrade client BranskAdapter OnDataReceived, len:%d, connection_id:%llu",
       length, static_cast<unsigned long long>(connection_id_.load()));
  // An empty answer goes on like any other; a negative length or missing bytes cannot be copied,
  // which is the copy's failure.
  if (length < 0 || (data == nullptr && length > 0)) {
    LOGE(kAdapterTag, "BranskAdapter OnDataReceived len:%d, connection_id:%llu malloc failed",
         length, static_cast<unsigned long long>(connection_id_.load()));
    return;
  }
  post(TRANSPORT_DATA, data, length);
}

void CBranskAdapter::on_connection_closed_event(int32_t error) {
  net_state_ = 0;
  LOGI(kAdapterTag, "OnConnectionClosedEvent error:%d, connection_id:%llu", error,
       static_cast<unsigned long long>(connection_id_.load()));
  uint32_t code = static_cast<uint32_t>(error);
  post(TRANSPORT_CLOSED, &code, sizeof code);
}

void CBranskAdapter::on_backend_error_event(int32_t error) {
  LOGE(kAdapterTag, "BranskAdapter OnBackendErrorEvent error:%d, connection_id:%llu", error,
       static_cast<unsigned long long>(connection_id_.load()));
}

// Stores the address, with null taken as empty, and sets up the QUIC library. No connection is
// opened until connect or the first send_data.
bool CBranskAdapter::init(const char* server_address) {
  server_address_ = server_address == nullptr ? "" : server_address;
  qzqu::qzqu_global_create();
  return true;
}

void CBranskAdapter::uninit() { disconnect(); }

void CBranskAdapter::connect(int timeout_ms) {
  // An existing client is kept, so a changed server_address_ has no effect until disconnect has
  // run.
  if (client_) return;
  client_ = std::make_unique<qzqu::QzquClient>(server_address_, this);
  client_->set_log_handler(&LogMessageHandlerFunction);
  client_->enable_block_stream(false);
  client_->set_min_log_level(0);
  client_->set_mtu(1200);
  LOGI(kAdapterTag, "BranskAdapter Init:%s", server_address_.c_str());
  if (client_->init()) {
    // Set before connect is called, so an event that arrives during the call can move the state on
    // to 1 or 0 without being overwritten here.
    net_state_ = 2;
    client_->connect(timeout_ms);
    // The id is read after connect, so an event handled before this store logs the id as 0.
    connection_id_ = client_->connection_id();
    LOGI(kAdapterTag, "BranskAdapter Connection id %llu",
         static_cast<unsigned long long>(connection_id_.load()));
  } else {
    net_state_ = 0;
    // Dropping the client lets a later connect or send_data try again, since both test client_
    // first.
    client_.reset();
    LOGE(kAdapterTag, "BranskAdapter init failed. server url:%s", server_address_.c_str());
  }
}

void CBranskAdapter::disconnect() {
  if (!client_) return;
  net_state_ = 0;
  LOGI(kAdapterTag, "BranskAdapter connection_id:%llu Disconnect",
       static_cast<unsigned long long>(connection_id_.load()));
  client_->disconnect();
  client_.reset();
  connection_id_ = 0;
}

void CBranskAdapter::send_data(const char* data, int length) {
  if (!client_) connect(-1);
  // connect leaves client_ empty when the client's init fails, so it is tested again before use.
  if (!client_) return;
  client_->send_stream_data(data, length, false, kUpgradeStreamName, 0);
}

void CBranskAdapter::update(const char* server_address) {
  std::string address = server_address == nullptr ? "" : server_address;
  if (address == server_address_) {
    LOGW(kAdapterTag, "Bransk update using same quic url:%s", address.c_str());
  } else {
    LOGI(kAdapterTag, "Bransk update url succeeded, new quic url:%s", address.c_str());
  }
  server_address_ = address;
  // The connection is rebuilt even when the address is the same. disconnect has to come first,
  // because connect does nothing while a client exists.
  disconnect();
  connect(-1);
}

CNetAdapterManager::CNetAdapterManager(const std::string& json,
                                       rodezi_tekl::comm_base::CThreadMSGQueue* worker_queue)
    : worker_queue_(worker_queue) {
  init_server_url_agent(json);
}

CNetAdapterManager::~CNetAdapterManager() {
  close_net_adapter();
  deinit_server_url_agnet();
}

void CNetAdapterManager::init_server_url_agent(const std::string& json) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  agent_ = std::make_unique<CServerUrlAgent>();
  agent_->init_from_json(json);
  // The chosen addresses are stored as copies, so new lists in the agent do not affect the address
  // in use until the next pick.
  current_quic_url_ = agent_->get_quic_url(quic_index_);
  current_wss_url_ = agent_->get_wss_url(wss_index_);
}

void CNetAdapterManager::deinit_server_url_agnet() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  agent_.reset();
}

std::string CNetAdapterManager::current_quic_url() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return current_quic_url_;
}

bool CNetAdapterManager::init_net_adapter(NETADAPTER_TYPE type) {
  std::string url = current_quic_url();
  // Only QUIC has an adapter here. A WebSocket request or an empty QUIC address falls through to
  // the error log, returns false and leaves ready_ as it was.
  if (type == NETADAPTER_QUIC && !url.empty()) {
    if (init_quic_net()) {
      ready_ = true;
      LOGI(kManagerTag, "CNetAdapterManager init quic net adapter success, quic url:%s",
           url.c_str());
      return true;
    }
    ready_ = false;
    LOGI(kManagerTag, "CNetAdapterManager init quic net adapter failed, quic url:%s", url.c_str());
    return false;
  }
  LOGI(kManagerTag, "CNetAdapterManager init error, net type:%d", type);
  return false;
}

bool CNetAdapterManager::init_quic_net() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  // The old adapter is taken down before a new one is made, so there is at most one connection.
  // ready_ stays false until the caller sets it again after success.
  if (adapter_) {
    adapter_->uninit();
    adapter_.reset();
    ready_ = false;
  }
  adapter_ = std::make_unique<CBranskAdapter>(worker_queue_);
  bool ok = adapter_->init(current_quic_url_.c_str());
  if (ok) adapter_->connect(-1);
  // True means that the adapter was set up, not that the server answered; the outcome of the
  // connection arrives later as a message on the worker queue.
  return ok;
}

bool CNetAdapterManager::try_quic_next_url() {
  // The index moves before it is used: starting from 0, the first call takes entry 1, and with 2
  // addresses the second call wraps back to entry 0.
  uint32_t index = ++quic_index_;
  std::string url;
  {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!agent_) {
      LOGI(kManagerTag, "try next quic url failed, server url agent is null");
      return false;
    }
    current_quic_url_ = agent_->get_quic_url(index);
    // A local copy lets the log calls below run without holding the lock.
    url = current_quic_url_;
  }
  LOGI(kManagerTag, "try next quic url:%s", url.c_str());
  if (init_quic_net()) {
    ready_ = true;
    LOGI(kManagerTag, "try next quic success url:%s", url.c_str());
    return true;
  }
  ready_ = false;
  LOGI(kManagerTag, "try next quic failed url:%s", url.c_str());
  return false;
}

void CNetAdapterManager::close_net_adapter() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (adapter_) {
    adapter_->uninit();
    adapter_.reset();
  }
  ready_ = false;
}

void CNetAdapterManager::update_server_url(const std::string& json) {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  quic_index_ = 0;
  wss_index_ = 0;
  if (agent_) agent_->update_url_from_json(json);
}

uint64_t CNetAdapterManager::get_connection_id() {
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  return adapter_ ? adapter_->get_connection_id() : 0;
}

bool CNetAdapterManager::send_packet_by_net_adapter(const char* data, int length, uint32_t sequence,
                                                    const std::string& userid,
                                                    const std::string& usernumber,
                                                    const std::string& username,
                                                    const std::string& deviceid, uint32_t pid,
                                                    int32_t user_attribute, int32_t msg_type) {
  // A quick test without the lock; adapter_ itself is tested again under the lock before sending.
  if (!ready_) {
    LOGE(kManagerTag, "net adapter is null, userid:%s, sequence:%d, MsgType:%d", userid.c_str(),
         static_cast<int>(sequence), msg_type);
    return false;
  }
  CDsuMsg envelope;
  envelope.userid = userid;
  envelope.usernumber = usernumber;
  envelope.username = username;
  envelope.deviceid = deviceid;
  envelope.user_attribute = user_attribute;
  envelope.pid = pid;
  envelope.msg_type = msg_type;
  envelope.sequence = sequence;
  uint64_t connection_id = get_connection_id();
  // The connection id travels as decimal text in the envelope and is "0" when there is no adapter.
  envelope.log_id = std::to_string(connection_id);
  // A message without a body goes out as an envelope with no payload set. With a body, a payload
  // that is still null after set_payload counts as a failure and nothing is sent.
  if (length > 0) {
    envelope.set_payload(data, static_cast<uint32_t>(length));
    if (envelope.payload() == nullptr) {
      LOGE(kManagerTag,
           "send_packet_by_net_adapter create packet and send MsgType:%d, msgLen:%d failed",
           msg_type, length);
      return false;
    }
  }
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t size = envelope.DsuMsgToBuffer(&bytes);
  // The envelope is packed before this lock is taken, so other threads are not held up by it.
  // close_net_adapter may have run since the ready_ test, which is why adapter_ is checked here;
  // holding the lock during send_data keeps the adapter from being destroyed in the middle of the
  // call.
  std::lock_guard<std::recursive_mutex> guard(mutex_);
  if (size > 0 && adapter_) {
    adapter_->send_data(reinterpret_cast<const char*>(bytes.get()), static_cast<int>(size));
    LOGI(kManagerTag,
         "send_packet_by_net_adapter send dsuMsg success, userid:%s, deviceid:%s, type:%d, "
         "msgLen:%d, _log_id:%llu, sequence: %lu",
         userid.c_str(), deviceid.c_str(), msg_type, length,
         static_cast<unsigned long long>(connection_id), static_cast<unsigned long>(sequence));
    return true;
  }
  LOGI(kManagerTag, "send_packet_by_net_adapter send dsuMsg failed type:%d, msgLen:%d", msg_type,
       length);
  return false;
}

}  // namespace upgrade_client
