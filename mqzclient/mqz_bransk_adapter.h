// A server topic's link: one QUIC client of its own, connected to the topic's server address,
// rebuilt when the address changes. The client's events become worker messages, each tagged
// with the connection id they came on, so that the topic can drop what an earlier connection
// left in the queue.
#ifndef MQZCLIENT_MQZ_BRANSK_ADAPTER_H_
#define MQZCLIENT_MQZ_BRANSK_ADAPTER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "quic/client/api/qzqu_client.h"

namespace mqz_client {

struct WorkerMessage;

// Hands a message to the worker; false when its queue refused it.
using PostToWorker = std::function<bool(const WorkerMessage&)>;

class CMQZBranskAdapter : public net::NetEventCallback {
 public:
  CMQZBranskAdapter(const std::string& topic_name, const std::string& url, PostToWorker post);
  // Disconnects and deletes the client.
  ~CMQZBranskAdapter() override;
  CMQZBranskAdapter(const CMQZBranskAdapter&) = delete;
  CMQZBranskAdapter& operator=(const CMQZBranskAdapter&) = delete;

  // Creates, configures and connects the client when there is none; waits on this thread
  // for the library's result. -1 keeps the library's own connection time-outs.
  void connect(int32_t timeout_ms);
  // Closes the connection and opens a new one to `url`, even when it is the same address.
  void update(const std::string& url);
  // Sends one frame as a request of its own; false when there is no client.
  bool send(const char* data, int32_t length, const char* stream_name);
  bool has_client() const { return client_ != nullptr; }
  uint64_t connection_id() const { return connection_id_.load(std::memory_order_acquire); }
  const std::string& url() const { return url_; }

  void on_connect_event(int32_t error) override;
  void on_data_received(const char* data, int32_t length) override;
  void on_connection_closed_event(int32_t error) override;
  void on_backend_error_event(int32_t error) override;

 private:
  void Teardown();
  void PostEvent(uint32_t event, char* data, uint32_t size);
  void PostErrorEvent(uint32_t event, int32_t error);

  const std::string topic_name_;
  std::string url_;
  PostToWorker post_;
  std::atomic<uint64_t> connection_id_{0};
  std::unique_ptr<qzqu::QzquClient> client_;
};

// The QUIC library's log handler for every client: its whole line at info level under the
// tag "MQZ-BRANSK"; true, so that the library writes it nowhere else.
bool LogMessageHandlerFunction(int severity, const char* file, int line, size_t message_start,
                               const std::string& text);

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_BRANSK_ADAPTER_H_
