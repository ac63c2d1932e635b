// What the message-bus tests share: a virtual clock for every time-out, a log sink that
// keeps the lines, and a peer: a registry of its own whose worker is the test's thread, so a
// test drives ticks and network events one at a time against the real broker.
#ifndef MQZCLIENT_TESTS_MQZ_FIXTURE_H_
#define MQZCLIENT_TESTS_MQZ_FIXTURE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mqzclient/api/mqz_client.h"
#include "mqzclient/mqz_clock.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/mqz_process_worker.h"
#include "mqzclient/mqz_worker_message.h"
#include "mqzclient/topic_manager.h"
#include "mqzclient/topic_node.h"

namespace mqz_test {

class VirtualClock {
 public:
  VirtualClock() {
    now_.store(1000000);
    mqz_client::SetClockForTesting(&VirtualClock::Now);
  }
  ~VirtualClock() { mqz_client::SetClockForTesting(nullptr); }
  static uint64_t Now() { return now_.load(); }
  void Advance(uint64_t ms) { now_.fetch_add(ms); }

 private:
  static inline std::atomic<uint64_t> now_{0};
};

class LogCapture {
 public:
  explicit LogCapture(int level = 4) { mqz_client::SetLogSink(&LogCapture::Sink, level, this); }
  ~LogCapture() { mqz_client::SetLogSink(nullptr, 0, nullptr); }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> lock(lock_);
    for (const auto& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::pair<int, std::string>> Lines() {
    std::lock_guard<std::mutex> lock(lock_);
    return levels_;
  }

 private:
  static void Sink(int32_t level, const char*, const char* text, void* user) {
    auto* self = static_cast<LogCapture*>(user);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->lines_.emplace_back(text);
    self->levels_.emplace_back(level, text);
  }
  std::mutex lock_;
  std::vector<std::string> lines_;
  std::vector<std::pair<int, std::string>> levels_;
};

// What a subscriber's callbacks received.
struct Received {
  std::mutex lock;
  std::vector<std::string> data;
  std::vector<int> events;
  std::map<uint32_t, std::string> resources;
  std::vector<std::thread::id> threads;

  static void OnData(const char* data, uint32_t length, void* user) {
    auto* self = static_cast<Received*>(user);
    std::lock_guard<std::mutex> lock(self->lock);
    self->data.emplace_back(data, length);
    self->threads.push_back(std::this_thread::get_id());
  }
  static void OnEvent(MQZ_EVENT_TYPE event, const char* text, void* user) {
    auto* self = static_cast<Received*>(user);
    std::lock_guard<std::mutex> lock(self->lock);
    self->events.push_back(event);
    // Successes come with "", failures with "timeout".
    if ((event == 0 || event == 2) != (std::strcmp(text, "") == 0)) self->events.push_back(-1);
  }
  static void OnResource(uint32_t token, const char* data, uint32_t length, void* user) {
    auto* self = static_cast<Received*>(user);
    std::lock_guard<std::mutex> lock(self->lock);
    self->resources[token] = std::string(data, length);
  }
  static mqz_client_callback_t Callbacks() { return {&OnData, &OnEvent, &OnResource}; }

  size_t Count() {
    std::lock_guard<std::mutex> l(lock);
    return data.size();
  }
  std::vector<std::string> Data() {
    std::lock_guard<std::mutex> l(lock);
    return data;
  }
  std::vector<int> Events() {
    std::lock_guard<std::mutex> l(lock);
    return events;
  }
  std::map<uint32_t, std::string> Resources() {
    std::lock_guard<std::mutex> l(lock);
    return resources;
  }
};

inline MQZ_Topic MakeTopic(const std::string& name, const std::string& url, int transport,
                           uint64_t topic_id) {
  MQZ_Topic topic;
  std::memset(&topic, 0, sizeof(topic));
  mqz_client::CopyText(topic.name, name.c_str());
  mqz_client::CopyText(topic.url, url.c_str());
  topic.reserved = 1;
  topic.transport_type = transport;
  topic.topic_id = topic_id;
  return topic;
}

// Polls `done` for up to `limit_ms` of real time.
inline bool Eventually(const std::function<bool()>& done, int limit_ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A client of one topic whose worker is the calling thread.
class TestPeer {
 public:
  TestPeer(const std::string& name, const std::string& url, uint64_t topic_id)
      : topic_(MakeTopic(name, url, 0, topic_id)),
        manager_ptr_(
            std::make_unique<mqz_client::TopicManager>([this](const mqz_client::WorkerMessage& m) {
              std::lock_guard<std::mutex> lock(lock_);
              queue_.push_back(m);
              return true;
            })),
        manager_(*manager_ptr_) {}
  ~TestPeer() {
    // The links close first; then what they left in the queue is freed.
    manager_ptr_.reset();
    for (auto& m : queue_) mqz_client::DiscardWorkerMessage(m);
  }

  void Subscribe() {
    manager_.add_topic(topic_, &received, Received::Callbacks());
    manager_.subscribe(Op(mqz_client::kOpSubscribe));
    Pump();
  }
  // Subscribes and waits for the server's acknowledgement.
  bool SubscribeAndWait() {
    Subscribe();
    return PumpUntil([&] { return received.Events() == std::vector<int>{0}; });
  }
  void Publish(const std::string& payload, const char* stream = "", bool urgent = false) {
    mqz_client::OwnedOperation op = Op(mqz_client::kOpPublish, payload);
    mqz_client::CopyText(op.op().stream, stream);
    op.op().urgent = urgent;
    manager_.publish(std::move(op));
  }
  void Save(uint64_t token, const std::string& bytes) {
    mqz_client::OwnedOperation op = Op(mqz_client::kOpSaveResource, bytes);
    op.op().trans = token;
    manager_.save_resource(std::move(op));
  }
  void Load(uint64_t token, const std::string& name) {
    mqz_client::OwnedOperation op = Op(mqz_client::kOpLoadResource);
    op.op().trans = token;
    mqz_client::CopyText(op.op().stream, name.c_str());
    manager_.load_resource(std::move(op));
  }
  void Unsubscribe() {
    std::shared_ptr<mqz_client::TopicNode> removed;
    manager_.del_topic(topic_, &removed);
    removed->clear_callbacks();
    expiring_ = removed;
    manager_.unsubscribe(Op(mqz_client::kOpUnsubscribe));
  }
  // The unsubscribe goes out and the gate is left open, as it stands in the interface
  // between queueing the unsubscribe and closing the gate.
  void UnsubscribeBeforeTheGateCloses() {
    std::shared_ptr<mqz_client::TopicNode> removed;
    manager_.del_topic(topic_, &removed);
    expiring_ = removed;
    manager_.unsubscribe(Op(mqz_client::kOpUnsubscribe));
  }
  void ChangeUrl(const std::string& url) {
    MQZ_Topic topic = topic_;
    mqz_client::CopyText(topic.url, url.c_str());
    manager_.change_server_url(topic);
  }
  void Tick() { manager_.on_timer_event(); }
  // Messages the links queued that the test has not carried out yet.
  size_t Queued() {
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.size();
  }
  // Carries out what the links queued so far.
  void Pump() {
    for (;;) {
      mqz_client::WorkerMessage m;
      {
        std::lock_guard<std::mutex> lock(lock_);
        if (queue_.empty()) return;
        m = queue_.front();
        queue_.pop_front();
      }
      mqz_client::DispatchWorkerMessage(&manager_, m);
    }
  }
  // Pumps until `done` holds, for up to `limit_ms` of real time.
  bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000) {
    return Eventually(
        [&] {
          Pump();
          return done();
        },
        limit_ms);
  }
  // A frame as if it came from the server on the node's current connection.
  void Inject(const std::string& frame) { InjectOn(node()->connection_id(), frame); }
  // The same on the connection of the node that the last Unsubscribe left expiring.
  void InjectExpiring(const std::string& frame) {
    const std::shared_ptr<mqz_client::TopicNode> expiring = expiring_.lock();
    InjectOn(expiring ? expiring->connection_id() : 0, frame);
  }
  std::shared_ptr<mqz_client::TopicNode> node() { return manager_.Find(topic_.name); }
  mqz_client::TopicManager& manager() { return manager_; }
  const MQZ_Topic& topic() const { return topic_; }

  Received received;

 private:
  mqz_client::OwnedOperation Op(uint32_t type, const std::string& payload = "") {
    mqz_client::OwnedOperation op;
    op.op().type = type;
    op.op().topic = topic_;
    if (!payload.empty()) {
      op.op().data = static_cast<char*>(std::malloc(payload.size()));
      std::memcpy(op.op().data, payload.data(), payload.size());
      op.op().size = static_cast<uint32_t>(payload.size());
    }
    return op;
  }

  void InjectOn(uint64_t connection_id, const std::string& frame) {
    mqz_client::TransportEventBody event{};
    event.event = mqz_client::kDataReceived;
    event.data = const_cast<char*>(frame.data());
    event.size = static_cast<uint32_t>(frame.size());
    event.connection_id = connection_id;
    manager_.on_transport_receipt(event);
  }

  MQZ_Topic topic_;
  // Not kept alive: the registry alone decides when it goes.
  std::weak_ptr<mqz_client::TopicNode> expiring_;
  std::mutex lock_;
  std::deque<mqz_client::WorkerMessage> queue_;
  std::unique_ptr<mqz_client::TopicManager> manager_ptr_;
  mqz_client::TopicManager& manager_;
};

}  // namespace mqz_test

#endif  // MQZCLIENT_TESTS_MQZ_FIXTURE_H_
