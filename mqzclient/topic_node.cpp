/*
 * Numbers each outgoing request of a topic, keeps it until the server's cumulative acknowledgement
 * covers it, and puts incoming publications back in order before they are delivered. Requests go
 * through Transmit to the link and then into unacked_, which receive_ack_msg empties from the
 * front and on_timer_event scans for entries to resend or give up. Resource requests are tracked
 * apart, by the token they arrive with. Protocol code only queues calls in calls_ and parks links
 * in retired_; TakeCalls, RunCall and FinishOutsideLock carry that work out later. A publication
 * is dropped unless subscribe has run first.
 */
#include "mqzclient/topic_node.h"

#include <cstdlib>
#include <cstring>

#include "mqzclient/mqz_alloc.h"
#include "mqzclient/mqz_clock.h"
#include "mqzclient/mqz_log.h"
#include "mqzclient/proto/mqz_comm.pb.h"

namespace mqz_client {
namespace {

// Requests, publications, acknowledgements and heartbeats go out on main, repeats of numbered
// requests on resend, and resource requests with their repeats on image.
constexpr char kStreamMain[] = "main";
constexpr char kStreamResend[] = "resend";
constexpr char kStreamImage[] = "image";

unsigned long long Ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// The type is a plain number because resend passes the type stored in a record, so a record's type
// has to hold the matching MqzMsgType value.
mqz_comm::MqzMsg MakeMsg(uint64_t trans, uint32_t type, const char* topic) {
  mqz_comm::MqzMsg msg;
  msg.set_trans(trans);
  msg.set_type(static_cast<mqz_comm::MqzMsgType>(type));
  msg.mutable_topic()->set_name(topic);
  return msg;
}

// An empty stream name leaves the policy unset rather than adding a stream with no name.
void AddStream(mqz_comm::MqzMsg* msg, const char* stream) {
  if (stream[0] != '\0') msg->mutable_policy()->add_streams()->set_name(stream);
}

}  // namespace

// Ownership of the malloc'd bytes moves over; the source is nulled so that only one destructor
// frees them.
TopicNode::Packet::Packet(Packet&& other) noexcept
    : data(other.data), size(other.size), arrival_time(other.arrival_time) {
  other.data = nullptr;
}

TopicNode::Packet& TopicNode::Packet::operator=(Packet&& other) noexcept {
  // Without this check a self-move would free the buffer and then keep pointing at it.
  if (this != &other) {
    std::free(data);
    data = other.data;
    size = other.size;
    arrival_time = other.arrival_time;
    other.data = nullptr;
  }
  return *this;
}

TopicNode::Packet::~Packet() { std::free(data); }

// last_check_time_ starts at the time of construction, so the first full timer check comes
// kCheckEveryMs later and not on the first tick.
TopicNode::TopicNode(const MQZ_Topic& topic, void* user_data,
                     const mqz_client_callback_t& callbacks, PostToWorker post)
    : topic_(topic),
      name_(topic.name),
      post_(std::move(post)),
      user_data_(user_data),
      callbacks_(callbacks),
      last_check_time_(NowMs()) {
  LOGI(kTagTopic, "<topic:%s>: ctor. transport_type:%d, url:%s", name_.c_str(),
       topic_.transport_type, topic_.url);
}

TopicNode::~TopicNode() {
  retired_.reset();
  adapter_.reset();
  LOGI(kTagTopic, "<topic:%s>: dtor.", name_.c_str());
}

uint64_t TopicNode::connection_id() const { return adapter_ ? adapter_->connection_id() : 0; }

// Only transport type 0 gets a link. Other topics keep adapter_ null, which Transmit,
// ChangeServerUrl and connection_id all test for.
void TopicNode::OpenLink() {
  if (topic_.transport_type != 0) return;
  adapter_ = std::make_unique<CMQZBranskAdapter>(name_, topic_.url, post_);
  adapter_->connect(-1);
}

void TopicNode::ChangeServerUrl(const std::string& url) {
  if (!adapter_) {
    // In-process, or given up: there is no link to move; the caller re-subscribes instead.
    LOGW(kTagTopic, "<topic:%s>: no link to change to %s", name_.c_str(), url.c_str());
    return;
  }
  adapter_->update(url);
}

// The retired link is destroyed here, not where it was dropped. The flag is cleared before
// connecting, and adapter_ is tested again because the link may have been dropped after the
// reconnect was asked for.
void TopicNode::FinishOutsideLock() {
  retired_.reset();
  if (reconnect_wanted_) {
    reconnect_wanted_ = false;
    if (adapter_) adapter_->connect(-1);
  }
}

// The null test also protects a link that is already retired: moving a null adapter_ over it would
// destroy it on the spot, under the lock.
void TopicNode::DropLink() {
  // Closing waits for the client's thread; the registry does it once it has let go.
  if (adapter_) retired_ = std::move(adapter_);
}

// Nothing is reported back when a frame can't go out. Callers record their numbered requests
// regardless, so the timer finds them unacknowledged and tries again.
void TopicNode::Transmit(mqz_comm::MqzMsg& msg, bool with_payload, const char* payload,
                         uint32_t size, const char* stream) {
  if (topic_.topic_id != 0) msg.set_topic_id(topic_.topic_id);
  if (!send_buffer_.Encode(msg, with_payload, payload, size)) {
    LOGE(kTagTopic, "<topic:%s>: proto SerializeToString failed!", name_.c_str());
    return;
  }
  if (!adapter_) {
    LOGE(kTagTopic, "<topic:%s>: null Bransk client!!!", name_.c_str());
    return;
  }
  if (!adapter_->has_client()) {
    // Connecting waits for the network; it is tried again once the registry lets go, and
    // the frame goes out with the next resend.
    reconnect_wanted_ = true;
    return;
  }
  adapter_->send(send_buffer_.data(), static_cast<int32_t>(send_buffer_.size()), stream);
}

void TopicNode::Send(mqz_comm::MqzMsg& msg, const char* stream) {
  Transmit(msg, false, nullptr, 0, stream);
}

// Marks the frame as carrying a payload even when size is 0, unlike the overload without one.
void TopicNode::Send(mqz_comm::MqzMsg& msg, const char* payload, uint32_t size,
                     const char* stream) {
  Transmit(msg, true, payload, size, stream);
}

void TopicNode::subscribe(OwnedOperation op) {
  LOGI(kTagTopic, "<topic:%s>: subscribe. transport_type:%d, url:%s", name_.c_str(),
       topic_.transport_type, topic_.url);
  // The increment comes first, so numbers start at 1 and 0 stays free to mean that no subscribe or
  // unsubscribe was sent yet.
  const uint64_t trans = ++trans_counter_;
  subscribe_trans_ = trans;
  op.op().trans = trans;
  mqz_comm::MqzMsg msg = MakeMsg(trans, mqz_comm::SUBSCRIBE, name_.c_str());
  Send(msg, kStreamMain);
  op.op().send_time = NowMs();
  // Kept even if Transmit sent nothing, for instance while the link has no client; the resend is
  // then what delivers the request.
  unacked_[trans] = std::move(op);
}

void TopicNode::unsubscribe(OwnedOperation op) {
  LOGI(kTagTopic, "<topic:%s>: unsubscribe", name_.c_str());
  const uint64_t trans = ++trans_counter_;
  // From here on unsubscribed() is true, whether or not the frame left.
  unsubscribe_trans_ = trans;
  op.op().trans = trans;
  mqz_comm::MqzMsg msg = MakeMsg(trans, mqz_comm::UNSUBSCRIBE, name_.c_str());
  Send(msg, kStreamMain);
  op.op().send_time = NowMs();
  unacked_[trans] = std::move(op);
}

void TopicNode::publish(OwnedOperation op) {
  // Checked before a number is taken, so a discarded publication leaves no hole in the sequence
  // the server sees.
  if (subscribe_trans_ == 0) {
    LOGE(kTagTopic, "<topic:%s>: publish: discard packets before subscribe. size:%u", name_.c_str(),
         op.op().size);
    return;
  }
  LOGD(kTagTopic, "<topic:%s>: publish. size:%u, trans:%llu", name_.c_str(), op.op().size,
       Ull(trans_counter_ + 1));
  const uint64_t trans = ++trans_counter_;
  MQZ_OPERATION_MSG_T& record = op.op();
  record.trans = trans;
  // Terminates the name before AddStream and later resends read it as a C string.
  record.stream[sizeof(record.stream) - 1] = '\0';
  mqz_comm::MqzMsg msg = MakeMsg(trans, mqz_comm::PUBLISH, name_.c_str());
  AddStream(&msg, record.stream);
  if (record.urgent != 0) msg.mutable_option()->set_urgent(true);
  Send(msg, record.data, record.size, kStreamMain);
  record.send_time = NowMs();
  unacked_[trans] = std::move(op);
}

// Three cases by number. The expected one is delivered, a later one is held and answered with a
// selective acknowledgement, and an earlier one was already delivered and is dropped. With 5
// expected, 7 is held; 5 and then 6 are delivered on arrival, and DeliverInOrder follows with 7,
// leaving 8 expected.
void TopicNode::receive_pub_msg(uint64_t trans, const char* data, uint32_t size) {
  LOGD(kTagTopic, "<topic:%s>: receive publish message. size:%u, trans:%llu, last_recv_trans:%llu",
       name_.c_str(), size, Ull(trans), Ull(expected_trans_ - 1));
  if (trans == expected_trans_) {
    Emit(Call{Call::kData, 0, 0, std::string(data, size)});
    // Only noted here: the timer sends one cumulative acknowledgement for whatever was delivered
    // since its last tick.
    pending_ack_ = trans;
    expected_trans_ = trans + 1;
  } else if (trans > expected_trans_) {
    // A repeat of a held packet keeps the first copy and its arrival time, so resends don't extend
    // the limit on the gap.
    if (held_.count(trans) == 0) {
      Packet packet;
      packet.arrival_time = NowMs();
      packet.data = static_cast<char*>(TryMalloc(size));
      if (packet.data != nullptr) {
        packet.size = size;
        if (size > 0) std::memcpy(packet.data, data, size);
      }
      held_.emplace(trans, std::move(packet));
    }
    SendSelectiveAck(false);
  }
  DeliverInOrder();
}

// The map is sorted by number, so only its first entry can be the next one due; the loop stops at
// the first gap. Emit gets a copy of the bytes, so erasing the packet at once is fine.
void TopicNode::DeliverInOrder() {
  while (!held_.empty() && held_.begin()->first == expected_trans_) {
    Packet& packet = held_.begin()->second;
    Emit(Call{Call::kData, 0, 0, std::string(packet.data ? packet.data : "", packet.size)});
    pending_ack_ = expected_trans_;
    ++expected_trans_;
    held_.erase(held_.begin());
  }
}

// The message's own number is the last one delivered in order, and runs of consecutive held
// numbers are merged into ranges. With 5 expected and 6, 7 and 10 held, it sends acknowledgement 4
// with ranges <6,7> and <10,10>.
void TopicNode::SendSelectiveAck(bool log) {
  mqz_comm::MqzMsg msg = MakeMsg(expected_trans_ - 1, mqz_comm::ACK, name_.c_str());
  std::string text = "ack:" + std::to_string(expected_trans_ - 1) + " sack:";
  for (auto it = held_.begin(); it != held_.end();) {
    const uint64_t first = it->first;
    uint64_t last = first;
    for (++it; it != held_.end() && it->first == last + 1; ++it) last = it->first;
    auto* range = msg.mutable_option()->add_sacks();
    range->set_first(first);
    range->set_last(last);
    text += "<" + std::to_string(first) + "," + std::to_string(last) + "> ";
  }
  if (log) {
    LOGW(kTagTopic, "<topic:%s>: send selective ack message: %s", name_.c_str(), text.c_str());
  }
  Send(msg, kStreamMain);
}

void TopicNode::receive_ack_msg(const mqz_comm::MqzMsg& msg) {
  const uint64_t a = msg.trans();
  // Numbers ascend in the map, so the loop can stop at the first one above the acknowledgement.
  for (auto it = unacked_.begin(); it != unacked_.end() && it->first <= a;) {
    it = unacked_.erase(it);
  }
  // Acknowledgements are cumulative: one at or past a request's number answers it, also when
  // the request's own acknowledgement was lost (or the request itself was, and its resend
  // arrived after later ones). An acknowledgement of 0 answers nothing. Each is reported once.
  if (subscribe_trans_ != 0 && !subscribe_acked_ && a >= subscribe_trans_) {
    subscribe_acked_ = true;
    LOGI(kTagTopic, "<topic:%s>: receive subscribe ack message.", name_.c_str());
    EmitEvent(MQZ_EVENT_SUBSCRIBE_SUCCESS, "");
  }
  if (unsubscribe_trans_ != 0 && !unsubscribe_acked_ && a >= unsubscribe_trans_) {
    unsubscribe_acked_ = true;
    LOGI(kTagTopic, "<topic:%s>: receive unsubscribe ack message.", name_.c_str());
    EmitEvent(MQZ_EVENT_UNSUBSCRIBE_SUCCESS, "");
  }
  // An acknowledgement overtaken by a higher one says nothing new about gaps, so its ranges are
  // ignored.
  if (a < highest_ack_) return;
  if (a > highest_ack_) {
    highest_ack_ = a;
    dup_ack_count_ = 1;
  } else {
    ++dup_ack_count_;
    // The first acknowledgement of a new number counts as 1, so 7, 7, 7 resends request 8 without
    // waiting for the timer. Each further 7 resends it again.
    if (dup_ack_count_ >= 3) {
      auto it = unacked_.find(highest_ack_ + 1);
      if (it != unacked_.end()) resend(it->second.op(), kStreamResend);
    }
  }
  if (!msg.has_option()) return;
  // Resends what lies between the ranges, as the server holds the ranges themselves.
  // Acknowledgement 4 with <6,7> and <10,10> resends 5, then 8 and 9. Requests inside a range stay
  // in unacked_ until a cumulative acknowledgement passes them.
  uint64_t prev = highest_ack_;
  for (const auto& range : msg.option().sacks()) {
    for (auto it = unacked_.upper_bound(prev); it != unacked_.end() && it->first < range.first();
         ++it) {
      resend(it->second.op(), kStreamResend);
    }
    prev = range.last();
  }
}

// Rebuilds the message from the record under its old number, so the receiver can recognise a
// repeat. send_time is left alone: ages run from the first sending, which is what lets a request
// reach kGiveUpAfterMs.
void TopicNode::resend(const MQZ_OPERATION_MSG_T& record, const char* stream, bool log) {
  if (log) {
    LOGI(kTagTopic, "<topic:%s>: resend message type:%d trans:%llu", name_.c_str(),
         static_cast<int>(record.type), Ull(record.trans));
  }
  mqz_comm::MqzMsg msg = MakeMsg(record.trans, record.type, record.topic.name);
  AddStream(&msg, record.stream);
  if (record.data != nullptr && record.size > 0) {
    Send(msg, record.data, record.size, stream);
  } else {
    Send(msg, stream);
  }
}

void TopicNode::EmitEvent(MQZ_EVENT_TYPE event, const char* text) {
  Emit(Call{Call::kEvent, event, 0, text});
}

void TopicNode::on_timer_event() {
  if (dead_ || in_process()) return;
  // Runs on each tick, ahead of the once-a-second limit below, so acknowledgements don't wait for
  // the full check.
  if (pending_ack_) {
    mqz_comm::MqzMsg msg = MakeMsg(*pending_ack_, mqz_comm::ACK, name_.c_str());
    Send(msg, kStreamMain);
    pending_ack_.reset();
  }
  const uint64_t now = NowMs();
  if (now < last_check_time_ + kCheckEveryMs) return;
  last_check_time_ = now;

  if (!held_.empty()) {
    SendSelectiveAck(true);
    DeliverInOrder();
    // Every held packet is examined, because the lowest number need not have arrived first: 9 may
    // have been waiting longer than 7.
    for (auto& [trans, packet] : held_) {
      if (now - packet.arrival_time < kGapLimitMs) continue;
      LOGW(kTagTopic, "<topic:%s>: wait retransmission timeout! abandon packets [%llu -> %llu)",
           name_.c_str(), Ull(expected_trans_), Ull(trans));
      DropLink();
      LOGE(kTagTopic, "<topic:%s>: on_periodically_recvside_check timeout. disconnect...",
           name_.c_str());
      // Later ticks return at the top once this is set, so the timer reports the loss just once.
      dead_ = true;
      EmitEvent(MQZ_EVENT_CONNECTION_LOST, "timeout");
      return;
    }
  }

  bool gave_up = false;
  // A busy topic behind a dead path has thousands of requests due at once: the burst is told
  // in one line, by its first request and its count.
  uint64_t burst = 0;
  uint64_t burst_first = 0;
  uint64_t burst_last = 0;
  int burst_type = 0;
  // The lowest number is also the oldest request. One sent at 0 ms, with checks on each full
  // second, is resent at 1000 up to 14000 ms and given up at 15000.
  for (auto& [trans, record] : unacked_) {
    const uint64_t age = now - record.op().send_time;
    if (age >= kGiveUpAfterMs) {
      DropLink();
      // The request that timed out decides the events: a subscribe reports its failure and then
      // the lost connection, an unsubscribe only its failure, and anything else, heartbeats
      // included, only the lost connection.
      if (trans == subscribe_trans_) {
        LOGE(kTagTopic, "<topic:%s>: subscribe timeout. trans:%llu", name_.c_str(), Ull(trans));
        EmitEvent(MQZ_EVENT_SUBSCRIBE_FAILED, "timeout");
        dead_ = true;
        EmitEvent(MQZ_EVENT_CONNECTION_LOST, "timeout");
      } else if (trans == unsubscribe_trans_) {
        LOGE(kTagTopic, "<topic:%s>: unsubscribe timeout. trans:%llu", name_.c_str(), Ull(trans));
        EmitEvent(MQZ_EVENT_UNSUBSCRIBE_FAILED, "timeout");
      } else {
        LOGE(kTagTopic, "<topic:%s>: mqz_ack_overtime connect timeout. trans:%llu", name_.c_str(),
             Ull(trans));
        dead_ = true;
        EmitEvent(MQZ_EVENT_CONNECTION_LOST, "timeout");
      }
      gave_up = true;
      break;
    }
    // Send times rise with the numbers, so everything after this entry is younger still.
    if (age < kResendAfterMs) break;
    if (burst == 0) {
      burst_first = trans;
      burst_type = static_cast<int>(record.op().type);
    }
    burst_last = trans;
    resend(record.op(), kStreamResend, burst == 0);
    ++burst;
  }
  if (burst == 1) {
    LOGW(kTagTopic, "<topic:%s>: server ack timeout, re-send trans:%d, type:%d", name_.c_str(),
         static_cast<int>(burst_first), burst_type);
  } else if (burst > 1) {
    LOGW(kTagTopic,
         "<topic:%s>: server ack timeout, re-send trans:%d, type:%d and %llu more, to trans:%llu",
         name_.c_str(), static_cast<int>(burst_first), burst_type, Ull(burst - 1), Ull(burst_last));
  }

  // After giving up, the link is already retired and a resend would have nothing to go out on.
  if (!gave_up) {
    for (auto& [token, record] : pending_saves_) {
      if (now - record.op().send_time <= kResendAfterMs) continue;
      LOGW(kTagTopic, "<topic:%s>: server ack timeout, re-send save image. token:%llu",
           name_.c_str(), Ull(token));
      resend(record.op(), kStreamImage);
    }
    for (auto& [token, record] : pending_loads_) {
      if (now - record.op().send_time <= kResendAfterMs) continue;
      LOGW(kTagTopic, "<topic:%s>: server ack timeout, re-send load image token:%llu",
           name_.c_str(), Ull(token));
      resend(record.op(), kStreamImage);
    }
  }

  if (dead_) return;
  // A heartbeat takes a number from the same counter and waits in unacked_ like any request, so an
  // idle topic also notices a silent server after kGiveUpAfterMs.
  const uint64_t trans = ++trans_counter_;
  mqz_comm::MqzMsg msg = MakeMsg(trans, mqz_comm::HEARTBEAT, name_.c_str());
  Send(msg, kStreamMain);
  OwnedOperation heartbeat;
  // resend builds its message from the record alone, so type and topic name must be filled in
  // here.
  heartbeat.op().type = kOpHeartbeat;
  CopyText(heartbeat.op().topic.name, name_.c_str());
  heartbeat.op().trans = trans;
  heartbeat.op().send_time = now;
  unacked_[trans] = std::move(heartbeat);
}

// The token in record.trans was set before the call and isn't drawn from trans_counter_. Saves and
// loads therefore have maps of their own, where cumulative acknowledgements don't touch them.
void TopicNode::save_resource(OwnedOperation op) {
  MQZ_OPERATION_MSG_T& record = op.op();
  record.stream[sizeof(record.stream) - 1] = '\0';
  mqz_comm::MqzMsg msg = MakeMsg(record.trans, mqz_comm::SAVE_RESOURCE, name_.c_str());
  AddStream(&msg, record.stream);
  Send(msg, record.data, record.size, kStreamImage);
  resource_sended(std::move(op), &pending_saves_);
}

void TopicNode::load_resource(OwnedOperation op) {
  MQZ_OPERATION_MSG_T& record = op.op();
  record.stream[sizeof(record.stream) - 1] = '\0';
  mqz_comm::MqzMsg msg = MakeMsg(record.trans, mqz_comm::LOAD_RESOURCE, name_.c_str());
  // The resource name rides in the policy even when empty: the server needs to see the ask.
  msg.mutable_policy()->add_streams()->set_name(record.stream);
  Send(msg, kStreamImage);
  resource_sended(std::move(op), &pending_loads_);
}

void TopicNode::resource_sended(OwnedOperation op, std::map<uint64_t, OwnedOperation>* pending) {
  op.op().send_time = NowMs();
  // Read before the move below empties op. A second request with the same token replaces the
  // first.
  const uint64_t token = op.op().trans;
  (*pending)[token] = std::move(op);
}

// An answer whose token isn't pending is ignored, so a repeated answer to a resent save causes one
// callback, not two. Without a stream in the answer, the callback gets an empty name.
void TopicNode::receive_resource_save_ack(const mqz_comm::MqzMsg& msg) {
  auto it = pending_saves_.find(msg.trans());
  if (it == pending_saves_.end()) return;
  const std::string name = msg.has_stream() ? msg.stream().name() : std::string();
  Emit(Call{Call::kResource, 0, static_cast<uint32_t>(msg.trans()), name});
  pending_saves_.erase(it);
}

void TopicNode::receive_resource_load_ack(uint64_t token, const char* data, uint32_t size) {
  auto it = pending_loads_.find(token);
  if (it == pending_loads_.end()) return;
  // The callback's token has 32 bits, while the lookup above uses all 64.
  Emit(Call{Call::kResource, 0, static_cast<uint32_t>(token), std::string(data, size)});
  pending_loads_.erase(it);
}

void TopicNode::deliver_local(const char* data, uint32_t size) {
  Emit(Call{Call::kData, 0, 0, std::string(data, size)});
}

void TopicNode::mark_expired(uint64_t now) {
  LOGI(kTagTopic, "<topic:%s>: mark as expired", name_.c_str());
  expire_time_ = now;
}

void TopicNode::clear_callbacks() {
  // Waits for a callback running on another thread. The mutex is recursive, so a callback may
  // close its own gate without deadlocking.
  std::lock_guard<std::recursive_mutex> gate(gate_);
  cleared_ = true;
  user_data_ = nullptr;
  callbacks_ = mqz_client_callback_t{};
}

// Swapping leaves the queue empty, so each call is handed out once, in the order it was queued.
std::vector<TopicNode::Call> TopicNode::TakeCalls() {
  std::vector<Call> calls;
  calls.swap(calls_);
  return calls;
}

void TopicNode::RunCall(const Call& call) {
  std::lock_guard<std::recursive_mutex> gate(gate_);
  // Tested under the gate for each call, so calls already taken from the queue are still dropped
  // if the node was muted or cleared meanwhile. muted_ is atomic because mute() sets it without
  // holding the gate.
  if (cleared_ || muted_) return;
  const auto length = static_cast<uint32_t>(call.data.size());
  switch (call.kind) {
    case Call::kData:
      if (callbacks_.on_data) callbacks_.on_data(call.data.data(), length, user_data_);
      break;
    case Call::kEvent:
      if (callbacks_.on_event) callbacks_.on_event(call.event, call.data.c_str(), user_data_);
      break;
    case Call::kResource:
      if (callbacks_.on_resource) {
        callbacks_.on_resource(call.token, call.data.data(), length, user_data_);
      }
      break;
  }
}

}  // namespace mqz_client
