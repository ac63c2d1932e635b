// The nine exported functions: argument and state checks, private copies, one queued request
// each. All but mqz_set_log_callback are serialised by the interface lock, which is never held
// while waiting for a callback or the worker to end. mqz_start and mqz_stop are serialised
// among themselves by the life-cycle lock as well, so that a start waits for a teardown.
#include "mqzclient/api/mqz_client.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_engine.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/mqz_process_worker.h"
#include "mqzclient/mqz_worker_message.h"
#include "mqzclient/topic_manager.h"
#include "mqzclient/topic_node.h"

#ifndef MQZ_SOURCE_REVISION
#define MQZ_SOURCE_REVISION "0000000"
#endif

namespace {

using mqz_client::CMQZEngine;
using mqz_client::CMQZProcessWorker;
using mqz_client::kTagApi;
using mqz_client::kTagEngine;
using mqz_client::LOGE;
using mqz_client::LOGI;
using mqz_client::TopicManager;
using mqz_client::WorkerMessage;

constexpr char kVersion[] = "V1.0.5";

std::mutex interface_lock;
std::mutex lifecycle_lock;

bool EmptyName(const MQZ_Topic* topic) { return topic == nullptr || topic->name[0] == '\0'; }

// A private copy of the caller's record, its texts terminated within their fields.
MQZ_Topic CopyTopic(const MQZ_Topic* topic) {
  MQZ_Topic copy = *topic;
  copy.name[sizeof(copy.name) - 1] = '\0';
  copy.url[sizeof(copy.url) - 1] = '\0';
  return copy;
}

void CopyNameBuffer(char (&out)[MQZ_NAME_BUFFER_SIZE], const char* in) {
  if (in == nullptr) {
    std::memset(out, 0, sizeof(out));
    return;
  }
  std::memcpy(out, in, sizeof(out));
  out[sizeof(out) - 1] = '\0';
}

// The running engine; null without one, and with the line logged when it does not run. Under
// the interface lock.
CMQZEngine* RunningEngine() {
  CMQZEngine* engine = CMQZEngine::Instance();
  if (engine != nullptr && engine->state() != CMQZEngine::kRunning) {
    LOGE(kTagEngine, "engine is not running yet");
    return nullptr;
  }
  return engine;
}

// The checks of subscribe and change of address: no engine, then the line with the record,
// then whether it runs. `action` begins the line ("subscribe ", "change url. ").
bool LoggedAndRunning(const char* action, const MQZ_Topic& record) {
  if (CMQZEngine::Instance() == nullptr) return false;
  LOGI(kTagEngine, "%stopic:%s, sever url:%s, transport type:%d", action, record.name, record.url,
       record.transport_type);
  return RunningEngine() != nullptr;
}

WorkerMessage Operation(uint32_t type, const MQZ_Topic& topic) {
  WorkerMessage message = mqz_client::MakeWorkerMessage(mqz_client::kOperation);
  message.operation.type = type;
  message.operation.topic = topic;
  return message;
}

// Queues the message; a refused one gives its copy back.
int32_t Queue(WorkerMessage& message) {
  if (CMQZProcessWorker::Post(message)) return MQZ_OK;
  LOGE(kTagEngine, "process worker refused the request. topic:%s", message.operation.topic.name);
  mqz_client::DiscardWorkerMessage(message);
  return MQZ_ERR_BACKLOG;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t mqz_set_log_callback(mqz_log_callback_t callback,
                                                                    int32_t level,
                                                                    void* user_data) {
  return mqz_client::SetLogSink(callback, level, user_data);
}

__attribute__((visibility("default"))) int32_t mqz_start(void) {
  std::lock_guard<std::mutex> lifecycle(lifecycle_lock);
  std::lock_guard<std::mutex> lock(interface_lock);
  LOGI(kTagApi, "will start engine. version: %s-%s", kVersion, MQZ_SOURCE_REVISION);
  CMQZEngine* engine = CMQZEngine::AddReference();
  if (engine == nullptr) {
    LOGE(kTagApi, "create engine failed");
    return MQZ_ERR_START;
  }
  if (!engine->initialize_engine()) {
    CMQZEngine::DropReference();
    LOGE(kTagApi, "initialize engine failed");
    return MQZ_ERR_START;
  }
  if (!engine->start_engine()) {
    CMQZEngine::DropReference();
    LOGE(kTagApi, "start engine failed");
    return MQZ_ERR_START;
  }
  LOGI(kTagApi, "start engine done");
  return MQZ_OK;
}

__attribute__((visibility("default"))) int32_t mqz_stop(void) {
  std::lock_guard<std::mutex> lifecycle(lifecycle_lock);
  CMQZEngine* last = nullptr;
  {
    std::lock_guard<std::mutex> lock(interface_lock);
    LOGI(kTagApi, "will destroy engine");
    // Out of reach first: from here on the other functions answer MQZ_ERR_NOT_RUNNING, also
    // to a callback that calls them while the worker is being stopped.
    last = CMQZEngine::TakeReference();
  }
  CMQZEngine::Destroy(last);
  LOGI(kTagApi, "destroy engine done");
  return MQZ_OK;
}

__attribute__((visibility("default"))) int32_t mqz_subscribe(const MQZ_Topic* topic,
                                                             void* user_data,
                                                             mqz_client_callback_t callbacks) {
  if (EmptyName(topic)) return MQZ_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(interface_lock);
  const MQZ_Topic record = CopyTopic(topic);
  if (!LoggedAndRunning("subscribe ", record)) return MQZ_ERR_NOT_RUNNING;
  TopicManager* topics = TopicManager::Instance();
  if (topics == nullptr || topics->add_topic(record, user_data, callbacks) != 0) {
    LOGE(kTagEngine, "topic manager add new topic:%s failed", record.name);
    return MQZ_ERR_REGISTRY;
  }
  if (record.transport_type == 1) return MQZ_OK;
  WorkerMessage message = Operation(mqz_client::kOpSubscribe, record);
  return Queue(message);
}

__attribute__((visibility("default"))) int32_t mqz_unsubscribe(const MQZ_Topic* topic) {
  if (EmptyName(topic)) return MQZ_ERR_ARGUMENT;
  std::shared_ptr<mqz_client::TopicNode> removed;
  int32_t result = MQZ_OK;
  {
    std::lock_guard<std::mutex> lock(interface_lock);
    if (CMQZEngine::Instance() == nullptr) return MQZ_ERR_NOT_RUNNING;
    const MQZ_Topic record = CopyTopic(topic);
    LOGI(kTagEngine, "unsubscribe topic:%s", record.name);
    if (RunningEngine() == nullptr) return MQZ_ERR_NOT_RUNNING;
    TopicManager* topics = TopicManager::Instance();
    if (topics == nullptr || topics->del_topic(record, &removed) != 0) {
      LOGE(kTagEngine, "topic manager del topic:%s failed", record.name);
      return MQZ_ERR_REGISTRY;
    }
    if (record.transport_type != 1) {
      WorkerMessage message = Operation(mqz_client::kOpUnsubscribe, record);
      // A refused unsubscribe leaves the node to expire without asking the server.
      Queue(message);
    }
  }
  // Waits for a callback of the topic that runs now; it may want the interface lock.
  removed->clear_callbacks();
  return result;
}

__attribute__((visibility("default"))) int32_t mqz_publish(const char* data, uint32_t size,
                                                           const MQZ_Topic* topic,
                                                           const char* stream, int32_t urgent) {
  if (size == 0 || data == nullptr || EmptyName(topic)) return MQZ_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(interface_lock);
  if (RunningEngine() == nullptr) return MQZ_ERR_NOT_RUNNING;
  const MQZ_Topic record = CopyTopic(topic);
  WorkerMessage message = Operation(mqz_client::kOpPublish, record);
  CopyNameBuffer(message.operation.stream, stream);
  message.operation.urgent = static_cast<uint8_t>(urgent & 0xff);
  auto* copy = static_cast<char*>(mqz_client::TryMalloc(size));
  if (copy == nullptr) {
    LOGE(kTagEngine, "malloc %u bytes memory failed when publish to topic:%s", size, record.name);
    return MQZ_ERR_NO_MEMORY;
  }
  std::memcpy(copy, data, size);
  message.operation.data = copy;
  message.operation.size = size;
  return Queue(message);
}

__attribute__((visibility("default"))) int32_t mqz_change_server_url(const MQZ_Topic* topic) {
  if (EmptyName(topic)) return MQZ_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(interface_lock);
  const MQZ_Topic record = CopyTopic(topic);
  if (!LoggedAndRunning("change url. ", record)) return MQZ_ERR_NOT_RUNNING;
  WorkerMessage message = mqz_client::MakeWorkerMessage(mqz_client::kChangeUrl);
  message.topic = record;
  if (CMQZProcessWorker::Post(message)) return MQZ_OK;
  LOGE(kTagEngine, "process worker refused the request. topic:%s", record.name);
  return MQZ_ERR_BACKLOG;
}

__attribute__((visibility("default"))) int32_t mqz_save_resource(const char* data, uint32_t size,
                                                                 const MQZ_Topic* topic) {
  if (size == 0 || data == nullptr || EmptyName(topic)) return MQZ_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(interface_lock);
  CMQZEngine* engine = RunningEngine();
  if (engine == nullptr) return MQZ_ERR_NOT_RUNNING;
  const MQZ_Topic record = CopyTopic(topic);
  const uint64_t token = engine->next_token();
  auto* copy = static_cast<char*>(mqz_client::TryMalloc(size));
  if (copy == nullptr) {
    LOGE(kTagEngine, "malloc %u bytes memory failed when save resource to topic:%s", size,
         record.name);
    return MQZ_ERR_NO_MEMORY;
  }
  std::memcpy(copy, data, size);
  WorkerMessage message = Operation(mqz_client::kOpSaveResource, record);
  message.operation.trans = token;
  message.operation.data = copy;
  message.operation.size = size;
  const int32_t result = Queue(message);
  return result == MQZ_OK ? static_cast<int32_t>(static_cast<uint32_t>(token)) : result;
}

__attribute__((visibility("default"))) int32_t mqz_load_resource(const MQZ_Topic* topic,
                                                                 const char* name) {
  if (EmptyName(topic)) return MQZ_ERR_ARGUMENT;
  std::lock_guard<std::mutex> lock(interface_lock);
  CMQZEngine* engine = RunningEngine();
  if (engine == nullptr) return MQZ_ERR_NOT_RUNNING;
  const MQZ_Topic record = CopyTopic(topic);
  const uint64_t token = engine->next_token();
  WorkerMessage message = Operation(mqz_client::kOpLoadResource, record);
  CopyNameBuffer(message.operation.stream, name);
  message.operation.trans = token;
  const int32_t result = Queue(message);
  return result == MQZ_OK ? static_cast<int32_t>(static_cast<uint32_t>(token)) : result;
}

}  // extern "C"
