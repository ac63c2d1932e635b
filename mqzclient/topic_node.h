// One subscribed topic and the message-bus protocol it runs over its link: numbered
// transactions each way, cumulative and selective acknowledgements, resending after a second,
// a heartbeat a second, giving the link up after 15 s without acknowledgement, in-order
// delivery with a 10 s limit on a gap, and the topic's resource requests.
//
// The node's protocol state belongs to the worker thread. Callbacks are not called from the
// protocol code: it queues them, and the registry runs them once it has let go of its lock,
// through a gate that unsubscribing closes.
#ifndef MQZCLIENT_TOPIC_NODE_H_
#define MQZCLIENT_TOPIC_NODE_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mqzclient/api/mqz_client.h"
#include "mqzclient/mqz_bransk_adapter.h"
#include "mqzclient/mqz_frame.h"
#include "mqzclient/mqz_worker_message.h"

namespace mqz_comm {
class MqzMsg;
}

namespace mqz_client {

class TopicNode {
 public:
  static constexpr uint64_t kResendAfterMs = 1000;
  static constexpr uint64_t kGiveUpAfterMs = 15000;
  static constexpr uint64_t kGapLimitMs = 10000;
  static constexpr uint64_t kCheckEveryMs = 1000;

  struct Packet {
    Packet() = default;
    Packet(Packet&& other) noexcept;
    Packet& operator=(Packet&& other) noexcept;
    ~Packet();
    char* data = nullptr;  // owned, malloc'd; null when the copy failed
    uint32_t size = 0;
    uint64_t arrival_time = 0;
  };

  // A callback call waiting for the registry to let go of its lock.
  struct Call {
    enum Kind { kData, kEvent, kResource } kind;
    MQZ_EVENT_TYPE event = 0;
    uint32_t token = 0;
    std::string data;
  };

  TopicNode(const MQZ_Topic& topic, void* user_data, const mqz_client_callback_t& callbacks,
            PostToWorker post);
  ~TopicNode();
  TopicNode(const TopicNode&) = delete;
  TopicNode& operator=(const TopicNode&) = delete;

  const std::string& name() const { return name_; }
  const MQZ_Topic& topic() const { return topic_; }
  bool in_process() const { return topic_.transport_type == 1; }
  bool dead() const { return dead_; }
  // Whether the worker has carried out the node's unsubscribe (sent it, or tried to).
  bool unsubscribed() const { return unsubscribe_trans_ != 0; }
  // The connection id of the link, 0 without one.
  uint64_t connection_id() const;

  // On the worker, without the registry's lock: a new link for a subscription, a changed
  // address, and what the protocol code left for after the lock (a link to close, a link to
  // connect again).
  void OpenLink();
  void ChangeServerUrl(const std::string& url);
  void FinishOutsideLock();

  // On the worker, under the registry's lock.
  void subscribe(OwnedOperation op);
  void unsubscribe(OwnedOperation op);
  void publish(OwnedOperation op);
  void save_resource(OwnedOperation op);
  void load_resource(OwnedOperation op);
  void receive_pub_msg(uint64_t trans, const char* data, uint32_t size);
  void receive_ack_msg(const mqz_comm::MqzMsg& msg);
  // Whether an answer with this token must carry the download's bytes.
  bool awaits_download(uint64_t token) const { return pending_loads_.count(token) != 0; }
  void receive_resource_save_ack(const mqz_comm::MqzMsg& msg);
  void receive_resource_load_ack(uint64_t token, const char* data, uint32_t size);
  void on_timer_event();
  // An in-process publication, straight to the subscriber.
  void deliver_local(const char* data, uint32_t size);

  // On the caller's thread, under the registry's lock: unsubscribing.
  void mark_expired(uint64_t now);
  uint64_t expire_time() const { return expire_time_; }
  // Closes the gate: when this returns no callback of the node runs any more. Safe from
  // inside one of the node's callbacks.
  void clear_callbacks();
  // Under the registry's lock, as the node leaves it: no callback starts any more, though
  // one running now may finish (clear_callbacks waits for it). The node's unsubscribe may
  // be answered before the caller gets to close the gate.
  void mute() { muted_ = true; }

  // Takes the queued callback calls (under the registry's lock) and runs them (without it).
  std::vector<Call> TakeCalls();
  void RunCall(const Call& call);

  // For tests: what the protocol keeps.
  size_t unacked_count() const { return unacked_.size(); }
  size_t held_count() const { return held_.size(); }
  uint64_t expected_trans() const { return expected_trans_; }
  size_t send_buffer_capacity() const { return send_buffer_.capacity(); }

 private:
  void Send(mqz_comm::MqzMsg& msg, const char* stream);
  void Send(mqz_comm::MqzMsg& msg, const char* payload, uint32_t size, const char* stream);
  void Transmit(mqz_comm::MqzMsg& msg, bool with_payload, const char* payload, uint32_t size,
                const char* stream);
  // `log`: the resend's own line; a burst of resends logs its first one only.
  void resend(const MQZ_OPERATION_MSG_T& record, const char* stream, bool log = true);
  void resource_sended(OwnedOperation op, std::map<uint64_t, OwnedOperation>* pending);
  void SendSelectiveAck(bool log);
  void DeliverInOrder();
  void DropLink();
  void Emit(Call call) { calls_.push_back(std::move(call)); }
  void EmitEvent(MQZ_EVENT_TYPE event, const char* text);

  MQZ_Topic topic_;
  const std::string name_;
  PostToWorker post_;

  // The gate of the callbacks.
  std::recursive_mutex gate_;
  bool cleared_ = false;
  std::atomic<bool> muted_{false};
  void* user_data_;
  mqz_client_callback_t callbacks_;

  std::unique_ptr<CMQZBranskAdapter> adapter_;
  // Left for FinishOutsideLock.
  std::unique_ptr<CMQZBranskAdapter> retired_;
  bool reconnect_wanted_ = false;

  uint64_t expire_time_ = 0;
  uint64_t last_check_time_;
  uint64_t trans_counter_ = 0;
  uint64_t subscribe_trans_ = 0;
  uint64_t unsubscribe_trans_ = 0;
  // Whether the subscribe's and the unsubscribe's success were reported.
  bool subscribe_acked_ = false;
  bool unsubscribe_acked_ = false;
  bool dead_ = false;
  std::map<uint64_t, OwnedOperation> unacked_;
  uint64_t highest_ack_ = 0;
  uint32_t dup_ack_count_ = 0;
  std::map<uint64_t, Packet> held_;
  std::optional<uint64_t> pending_ack_;
  uint64_t expected_trans_ = 1;
  std::map<uint64_t, OwnedOperation> pending_saves_;
  std::map<uint64_t, OwnedOperation> pending_loads_;
  FrameBuffer send_buffer_;
  std::vector<Call> calls_;
};

}  // namespace mqz_client

#endif  // MQZCLIENT_TOPIC_NODE_H_
