#include "mqzclient/mqz_bransk_adapter.h"

#include <cstdlib>
#include <cstring>

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/mqz_worker_message.h"

namespace mqz_client {

CMQZBranskAdapter::CMQZBranskAdapter(const std::string& topic_name, const std::string& url,
                                     PostToWorker post)
    : topic_name_(topic_name), url_(url), post_(std::move(post)) {}

CMQZBranskAdapter::~CMQZBranskAdapter() { Teardown(); }

void CMQZBranskAdapter::connect(int32_t timeout_ms) {
  if (client_) return;
  qzqu::QzquClient* client = TryNew<qzqu::QzquClient>(url_, this);
  if (client == nullptr) {
    LOGI(kTagBransk, "<topic:%s>: create QzquClient failed!", topic_name_.c_str());
    return;
  }
  client_.reset(client);
  client_->set_log_handler(&LogMessageHandlerFunction);
  client_->enable_block_stream(false);
  client_->set_min_log_level(0);
  client_->set_mtu(1200);
  if (!client_->init()) {
    client_.reset();
    LOGE(kTagBransk, "<topic:%s>: initialize bransk client failed!", topic_name_.c_str());
    return;
  }
  client_->connect(timeout_ms);
  connection_id_.store(client_->connection_id(), std::memory_order_release);
  LOGI(kTagBransk, "<topic:%s>: connect to %s. connection_id:%llu", topic_name_.c_str(),
       url_.c_str(), static_cast<unsigned long long>(connection_id()));
}

void CMQZBranskAdapter::update(const std::string& url) {
  LOGE(kTagBransk, "<topic:%s>: change server url from %s to %s", topic_name_.c_str(), url_.c_str(),
       url.c_str());
  url_ = url;
  Teardown();
  connect(-1);
}

bool CMQZBranskAdapter::send(const char* data, int32_t length, const char* stream_name) {
  if (!client_) return false;
  client_->send_stream_data(data, length, false, stream_name, 0);
  return true;
}

void CMQZBranskAdapter::Teardown() {
  if (!client_) return;
  LOGI(kTagBransk, "<topic:%s>: disconnect. connection_id:%llu", topic_name_.c_str(),
       static_cast<unsigned long long>(connection_id()));
  client_->disconnect();
  client_.reset();
  connection_id_.store(0, std::memory_order_release);
}

void CMQZBranskAdapter::PostEvent(uint32_t event, char* data, uint32_t size) {
  WorkerMessage message = MakeWorkerMessage(kTransportEvent);
  message.transport.event = event;
  message.transport.data = data;
  message.transport.size = size;
  // Events inside connect() come before it has recorded the id; the client knows it already.
  // Once connected, events come on the client's thread, which disconnect() ends before the
  // client goes away.
  message.transport.connection_id = client_ ? client_->connection_id() : connection_id();
  CopyText(message.transport.topic_name, topic_name_.c_str());
  // A refused message is lost; the topic's time-outs notice what it carried.
  if (!post_ || !post_(message)) std::free(data);
}

void CMQZBranskAdapter::PostErrorEvent(uint32_t event, int32_t error) {
  auto* buffer = static_cast<char*>(TryMalloc(sizeof(uint32_t)));
  if (buffer == nullptr) {
    LOGE(kTagBransk, "malloc %zu bytes memory failed. connection_id:%llu", sizeof(uint32_t),
         static_cast<unsigned long long>(connection_id()));
    return;
  }
  const auto code = static_cast<uint32_t>(error);
  std::memcpy(buffer, &code, sizeof(code));
  PostEvent(event, buffer, sizeof(code));
}

void CMQZBranskAdapter::on_data_received(const char* data, int32_t length) {
  if (length < 0) return;
  auto* buffer = static_cast<char*>(TryMalloc(static_cast<size_t>(length)));
  if (buffer == nullptr) {
    LOGE(kTagBransk, "malloc %d bytes memory failed. connection_id:%llu", length,
         static_cast<unsigned long long>(connection_id()));
    return;
  }
  if (length > 0) std::memcpy(buffer, data, static_cast<size_t>(length));
  PostEvent(kDataReceived, buffer, static_cast<uint32_t>(length));
}

void CMQZBranskAdapter::on_connect_event(int32_t error) {
  LOGI(kTagBransk, "<topic:%s>: OnConnectEvent: error:%d, connection_id:%llu", topic_name_.c_str(),
       error, static_cast<unsigned long long>(connection_id()));
  PostErrorEvent(kConnectResult, error);
}

void CMQZBranskAdapter::on_connection_closed_event(int32_t error) {
  LOGI(kTagBransk, "<topic:%s>: OnConnectionCloseEvent: error:%d, connection_id:%llu",
       topic_name_.c_str(), error, static_cast<unsigned long long>(connection_id()));
  PostErrorEvent(kConnectionClosed, error);
}

void CMQZBranskAdapter::on_backend_error_event(int32_t error) {
  LOGE(kTagBransk, "<topic:%s>: OnBackendErrorEvent: error:%d, connection_id:%llu",
       topic_name_.c_str(), error, static_cast<unsigned long long>(connection_id()));
}

bool LogMessageHandlerFunction(int /*severity*/, const char* /*file*/, int /*line*/,
                               size_t /*message_start*/, const std::string& text) {
  LOGI(kTagBransk, "%s", text.c_str());
  return true;
}

}  // namespace mqz_client
