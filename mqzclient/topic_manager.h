// The registry of subscribed topics, keyed by name, and of unsubscribed server topics that
// finish their unsubscribe for 3 s. Its lock guards both maps and every topic operation; it is
// never held while a callback runs or while a link connects, so callbacks may call the
// interface and a slow server never blocks a caller.
#ifndef MQZCLIENT_TOPIC_MANAGER_H_
#define MQZCLIENT_TOPIC_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mqzclient/api/mqz_client.h"
#include "mqzclient/mqz_bransk_adapter.h"
#include "mqzclient/mqz_worker_message.h"

namespace mqz_client {

class TopicNode;

class TopicManager {
 public:
  static constexpr uint64_t kExpireAfterMs = 3000;

  // `post` hands the links' events to the worker.
  explicit TopicManager(PostToWorker post);
  // Destroys every node of both maps, closing their links.
  ~TopicManager();
  TopicManager(const TopicManager&) = delete;
  TopicManager& operator=(const TopicManager&) = delete;

  // The process-wide registry: created by the first reference, destroyed by the last release.
  static TopicManager* AddReference(PostToWorker post);
  static void ReleaseReference();
  static TopicManager* Instance();

  // On the caller's thread. 0, or -1 when the name is (add) or is not (del) registered.
  int32_t add_topic(const MQZ_Topic& topic, void* user_data,
                    const mqz_client_callback_t& callbacks);
  // del_topic gives the node it took out in `removed`: the caller closes its callback gate
  // (TopicNode::clear_callbacks) once it holds no lock a callback may want.
  int32_t del_topic(const MQZ_Topic& topic, std::shared_ptr<TopicNode>* removed);
  // Room for one more publication on a subscribed server topic; false at its bound. A topic
  // that is not registered has room: the worker drops what it gets for it.

  // On the worker thread.
  void subscribe(OwnedOperation op);
  void unsubscribe(OwnedOperation op);
  void publish(OwnedOperation op);
  void save_resource(OwnedOperation op);
  void load_resource(OwnedOperation op);
  void change_server_url(const MQZ_Topic& topic);
  void on_timer_event();
  // A received frame with the connection id it came on.
  void on_transport_receipt(const TransportEventBody& event);

  // For tests.
  std::shared_ptr<TopicNode> Find(const std::string& name);
  size_t expiring_count();

 private:
  using NodeMap = std::map<std::string, std::shared_ptr<TopicNode>>;
  // A node's share of the work left for after the lock.
  struct Pending;

  static std::string NameOf(const MQZ_Topic& topic);
  static std::shared_ptr<TopicNode> Lookup(const NodeMap& map, const std::string& name);
  // The subscribed node of that name, for work outside the lock; a missing one is logged.
  std::shared_ptr<TopicNode> Subscribed(const std::string& name);
  // Under the lock: takes the node's queued callback calls.
  static void Collect(const std::shared_ptr<TopicNode>& node, std::vector<Pending>* after);
  // Without the lock: closes or reconnects links and runs the callbacks.
  static void RunAfter(std::vector<Pending>* after);
  // The node a request goes to: the subscribed one, the expiring one (an unsubscribe), or for a
  // publication the one it was queued for (see NodeFor).
  enum class Target { kSubscribed, kExpiring, kPublication };
  // Under the lock: the node of that name the target names, or null.
  std::shared_ptr<TopicNode> NodeFor(Target target, const std::string& name);
  // Under the lock, `work` on the topic's node for `target`, then what it left for after the
  // lock; a missing node is logged.
  template <typename Work>
  void OnNode(Target target, const MQZ_Topic& topic, Work work);

  std::mutex lock_;
  NodeMap topics_;
  NodeMap expiring_;
  PostToWorker post_;
};

}  // namespace mqz_client

#endif  // MQZCLIENT_TOPIC_MANAGER_H_
