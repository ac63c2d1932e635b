/*
 * Routes queued requests, timer ticks and received frames to topic nodes by topic name. Subscribed
 * nodes sit in one map and removed ones that still have to finish in a second, both under one
 * lock. A node is worked on under that lock, and the calls it gathers meanwhile are taken from it
 * and run after the release. Opening a link or changing its address happens without the lock. A
 * topic has to be added before its subscribe is carried out and removed before its unsubscribe,
 * because the two look in different maps.
 */
#include "mqzclient/topic_manager.h"

#include <cstring>

#include "mqzclient/mqz_clock.h"
#include "mqzclient/mqz_frame.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/proto/mqz_comm.pb.h"
#include "mqzclient/topic_node.h"

namespace mqz_client {
namespace {

// Guards the instance pointer and its count, apart from the lock_ inside the manager.
std::mutex instance_lock;
TopicManager* instance = nullptr;
int instance_references = 0;

unsigned long long Ull(uint64_t v) { return static_cast<unsigned long long>(v); }

}  // namespace

// The shared pointer keeps the node alive until its calls have run, even when it has left both
// maps by then.
struct TopicManager::Pending {
  std::shared_ptr<TopicNode> node;
  std::vector<TopicNode::Call> calls;
};

TopicManager::TopicManager(PostToWorker post) : post_(std::move(post)) {}

// The maps are emptied into locals that outlive the guard, so nodes released here are destroyed
// without lock_ held.
TopicManager::~TopicManager() {
  NodeMap topics;
  NodeMap expiring;
  {
    std::lock_guard<std::mutex> lock(lock_);
    topics.swap(topics_);
    expiring.swap(expiring_);
  }
}

// Only the call that creates the instance uses `post`; later ones just raise the count. A failed
// allocation returns null and counts nothing, so it needs no release.
TopicManager* TopicManager::AddReference(PostToWorker post) {
  std::lock_guard<std::mutex> lock(instance_lock);
  if (instance == nullptr) {
    instance = new (std::nothrow) TopicManager(std::move(post));
    if (instance == nullptr) return nullptr;
  }
  ++instance_references;
  return instance;
}

// After two AddReference calls the first release goes from 2 to 1 and keeps the instance, the
// second reaches 0 and deletes it. The pointer is cleared under the lock but the deletion runs
// outside it; a release at 0 does nothing.
void TopicManager::ReleaseReference() {
  TopicManager* last = nullptr;
  {
    std::lock_guard<std::mutex> lock(instance_lock);
    if (instance_references == 0) return;
    if (--instance_references == 0) {
      last = instance;
      instance = nullptr;
    }
  }
  delete last;
}

// Takes no reference: the pointer holds only as long as some AddReference is still outstanding.
TopicManager* TopicManager::Instance() {
  std::lock_guard<std::mutex> lock(instance_lock);
  return instance;
}

// The bound covers a name that fills the whole array without a terminator.
std::string TopicManager::NameOf(const MQZ_Topic& topic) {
  return std::string(topic.name, strnlen(topic.name, sizeof(topic.name)));
}

std::shared_ptr<TopicNode> TopicManager::Lookup(const NodeMap& map, const std::string& name) {
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

// Called with lock_ held. A node without calls is added too, since RunAfter also finishes it.
void TopicManager::Collect(const std::shared_ptr<TopicNode>& node, std::vector<Pending>* after) {
  after->push_back(Pending{node, node->TakeCalls()});
}

// Called without lock_, which is not recursive: a call that comes back into the manager would
// otherwise block on it. Clearing the list may drop the last reference to a node and destroy it
// here.
void TopicManager::RunAfter(std::vector<Pending>* after) {
  for (Pending& pending : *after) {
    pending.node->FinishOutsideLock();
    for (const TopicNode::Call& call : pending.calls) pending.node->RunCall(call);
  }
  after->clear();
}

std::shared_ptr<TopicNode> TopicManager::Find(const std::string& name) {
  std::lock_guard<std::mutex> lock(lock_);
  auto node = Lookup(topics_, name);
  return node ? node : Lookup(expiring_, name);
}

size_t TopicManager::expiring_count() {
  std::lock_guard<std::mutex> lock(lock_);
  return expiring_.size();
}

// Only subscribed names count as duplicates, so a name can be added again while its former node is
// still expiring.
int32_t TopicManager::add_topic(const MQZ_Topic& topic, void* user_data,
                                const mqz_client_callback_t& callbacks) {
  const std::string name = NameOf(topic);
  std::lock_guard<std::mutex> lock(lock_);
  if (topics_.count(name) != 0) {
    LOGE(kTagTopicManager, "node has already been added. topic:%s", name.c_str());
    return -1;
  }
  topics_[name] = std::make_shared<TopicNode>(topic, user_data, callbacks, post_);
  return 0;
}

int32_t TopicManager::del_topic(const MQZ_Topic& topic, std::shared_ptr<TopicNode>* removed) {
  const std::string name = NameOf(topic);
  std::shared_ptr<TopicNode> node;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = topics_.find(name);
    if (it == topics_.end()) {
      LOGE(kTagTopicManager, "node is not exist. topic:%s", name.c_str());
      return -1;
    }
    node = it->second;
    topics_.erase(it);
    // Muted in the same locked step as the move, so no tick or receipt finds the node expiring but
    // not yet muted.
    node->mute();
    if (!node->in_process()) {
      node->mark_expired(NowMs());
      // A node of that name still expiring stays; this one goes with `removed`.
      expiring_.emplace(name, node);
    }
  }
  *removed = std::move(node);
  return 0;
}

// The returned reference lets the caller use the node without lock_, even if del_topic removes it
// meanwhile.
std::shared_ptr<TopicNode> TopicManager::Subscribed(const std::string& name) {
  std::shared_ptr<TopicNode> node;
  {
    std::lock_guard<std::mutex> lock(lock_);
    node = Lookup(topics_, name);
  }
  if (!node) LOGE(kTagTopicManager, "node is not exist. topic:%s", name.c_str());
  return node;
}

void TopicManager::subscribe(OwnedOperation op) {
  auto node = Subscribed(NameOf(op.op().topic));
  if (!node) return;
  // Connecting waits for the server: without the lock, so callers are not held up.
  node->OpenLink();
  std::vector<Pending> after;
  {
    std::lock_guard<std::mutex> lock(lock_);
    node->subscribe(std::move(op));
    Collect(node, &after);
  }
  RunAfter(&after);
}

std::shared_ptr<TopicNode> TopicManager::NodeFor(Target target, const std::string& name) {
  switch (target) {
    case Target::kSubscribed:
      return Lookup(topics_, name);
    case Target::kExpiring:
      return Lookup(expiring_, name);
    case Target::kPublication:
      break;
  }
  // The worker takes requests in the order they were queued. An expiring node that has not yet
  // carried out its unsubscribe was subscribed when this publication was queued: it goes out
  // there, before the unsubscribe, also when the name was subscribed again meanwhile.
  auto node = Lookup(expiring_, name);
  // Without an expiring node, or once its unsubscribe has run, the subscribed node takes the
  // publication; null when there is none either.
  return node && !node->unsubscribed() ? node : Lookup(topics_, name);
}

// `work` runs under lock_ and so must not call back into the manager's locking methods. The name
// is copied first, which lets `work` move away the operation that `topic` belongs to.
template <typename Work>
void TopicManager::OnNode(Target target, const MQZ_Topic& topic, Work work) {
  const std::string name = NameOf(topic);
  std::vector<Pending> after;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto node = NodeFor(target, name);
    if (!node) {
      // Dropped, with what it owns.
      LOGE(kTagTopicManager, "node is not exist. topic:%s", name.c_str());
      return;
    }
    work(*node);
    Collect(node, &after);
  }
  RunAfter(&after);
}

void TopicManager::unsubscribe(OwnedOperation op) {
  OnNode(Target::kExpiring, op.op().topic,
         [&](TopicNode& node) { node.unsubscribe(std::move(op)); });
}

void TopicManager::publish(OwnedOperation op) {
  // In process, `op` is not moved and lives until OnNode returns, so its data outlasts the calls
  // run at the end. Otherwise the node takes ownership.
  OnNode(Target::kPublication, op.op().topic, [&](TopicNode& node) {
    if (node.in_process()) {
      node.deliver_local(op.op().data, op.op().size);
    } else {
      node.publish(std::move(op));
    }
  });
}

// Looks only among subscribed nodes: a save or load still queued when del_topic runs is dropped,
// although the node is expiring.
void TopicManager::save_resource(OwnedOperation op) {
  OnNode(Target::kSubscribed, op.op().topic,
         [&](TopicNode& node) { node.save_resource(std::move(op)); });
}

void TopicManager::load_resource(OwnedOperation op) {
  OnNode(Target::kSubscribed, op.op().topic,
         [&](TopicNode& node) { node.load_resource(std::move(op)); });
}

void TopicManager::change_server_url(const MQZ_Topic& topic) {
  auto node = Subscribed(NameOf(topic));
  if (!node) return;
  node->ChangeServerUrl(std::string(topic.url, strnlen(topic.url, sizeof(topic.url))));
}

void TopicManager::on_timer_event() {
  std::vector<Pending> after;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& [name, node] : topics_) {
      node->on_timer_event();
      Collect(node, &after);
    }
    // Read under lock_, after any mark del_topic has set. The age is an unsigned difference, so a
    // time earlier than the mark would wrap to a huge age and expire the node at once. With the
    // three seconds the tests expect, a node marked at 5000 still ticks at 8000 and leaves at
    // 8001.
    const uint64_t now = NowMs();
    for (auto it = expiring_.begin(); it != expiring_.end();) {
      // Collected either way: a node that leaves is destroyed after the lock.
      if (now - it->second->expire_time() <= kExpireAfterMs) it->second->on_timer_event();
      Collect(it->second, &after);
      it = now - it->second->expire_time() <= kExpireAfterMs ? std::next(it) : expiring_.erase(it);
    }
  }
  RunAfter(&after);
}

void TopicManager::on_transport_receipt(const TransportEventBody& event) {
  mqz_comm::MqzMsg msg;
  uint32_t header_length = 0;
  std::string error = DecodeFrameHeader(event.data, event.size, &msg, &header_length);
  if (!error.empty()) {
    LOGE(kTagWorker, "%s", error.c_str());
    return;
  }
  std::vector<Pending> after;
  {
    std::lock_guard<std::mutex> lock(lock_);
    const std::string& name = msg.topic().name();
    // A subscribed node hides an expiring one of the same name, so late frames for the old node
    // meet the new one and fail the connection check below.
    auto node = Lookup(topics_, name);
    if (!node) {
      node = Lookup(expiring_, name);
      if (node) {
        LOGW(kTagWorker, "on transport receipt: the node is expiring");
      } else {
        LOGE(kTagWorker, "on transport receipt: the node is not exist");
        return;
      }
    }
    // Frames may still be queued when a node changes connection. If it moved from 7 to 8, a frame
    // that arrived on 7 is dropped here, before it can touch the node's numbering.
    if (node->connection_id() != event.connection_id) {
      LOGE(kTagWorker, "on transport receipt: node cid %llu != msg.cid %llu",
           Ull(node->connection_id()), Ull(event.connection_id));
      return;
    }
    const char* payload = nullptr;
    uint32_t payload_size = 0;
    switch (msg.type()) {
      case mqz_comm::PUBLISH:
        error = DecodeFramePayload(event.data, event.size, header_length, &payload, &payload_size);
        if (!error.empty()) {
          LOGE(kTagWorker, "%s", error.c_str());
          return;
        }
        node->receive_pub_msg(msg.trans(), payload, payload_size);
        break;
      case mqz_comm::ACK:
        node->receive_ack_msg(msg);
        break;
      case mqz_comm::RESOURCE_ACK:
        // Uploads and downloads share this answer type and are told apart by whether a download
        // waits under this number. Anything else, a repeated download answer included, takes the
        // upload path, which reads no payload.
        if (node->awaits_download(msg.trans())) {
          error =
              DecodeFramePayload(event.data, event.size, header_length, &payload, &payload_size);
          if (!error.empty()) {
            LOGE(kTagWorker, "%s", error.c_str());
            return;
          }
          node->receive_resource_load_ack(msg.trans(), payload, payload_size);
        } else {
          node->receive_resource_save_ack(msg);
        }
        break;
      default:
        break;
    }
    Collect(node, &after);
  }
  RunAfter(&after);
}

}  // namespace mqz_client
