/*
 * While the host is open, send picks the app's answer by a fixed precedence: a method responder,
 * then raw bytes, then the event's responder, then the channel's, and otherwise an empty reply.
 * Each non-null reply is first put in a shared table under an id, and its bytes travel through a
 * scheduler timer that looks the id up when it fires. Whichever takes the entry first, the timer
 * or endPendingReplies, answers the app; the other finds nothing. In the opposite direction, push
 * calls the app's handler directly and turns its reply into a future.
 */
#include "platform/engine/testing/scripted_host.h"

#include <memory>
#include <stdexcept>

#include "platform/engine/scheduler.h"

namespace engine::testing {

// Ids only grow and are not reused, so a timer that fires late cannot take the reply of a newer
// message.
struct ScriptedHost::Unanswered {
  std::map<uint64_t, channels::BinaryReply> replies;
  uint64_t next = 1;

  // The entry is gone before the reply is handed out, so running the reply may add new entries,
  // and a second take of the same id gives null.
  channels::BinaryReply take(uint64_t id) {
    auto it = replies.find(id);
    if (it == replies.end()) return nullptr;
    channels::BinaryReply reply = std::move(it->second);
    replies.erase(it);
    return reply;
  }
};

ScriptedHost::ScriptedHost(const channels::StandardMessageCodec& codec)
    : codec_(codec), unanswered_(std::make_shared<Unanswered>()) {}

ScriptedHost::~ScriptedHost() {
  // Set first, so that a caller which sends again from its empty reply is answered at once by send
  // instead of entering the table anew.
  closing_ = true;
  endPendingReplies();
}

size_t ScriptedHost::endPendingReplies() {
  size_t ended = 0;
  // An ended caller may send again at once: end those too, for a few rounds
  // (one that sends again each time it is ended would go on for ever).
  for (int round = 0; round < 64 && !unanswered_->replies.empty(); ++round) {
    // The table is moved out before the calls because a reply may send again and add entries,
    // which then wait for the next round. With two pending replies, one of which sends once more,
    // round 0 ends 2, round 1 ends 1 and the result is 3.
    auto replies = std::move(unanswered_->replies);
    unanswered_->replies.clear();
    for (auto& [id, reply] : replies) {
      reply(nullptr, 0);
      ++ended;
    }
  }
  return ended;
}

channels::BinaryReply ScriptedHost::tracked(channels::BinaryReply reply) const {
  if (!reply) return nullptr;
  const uint64_t id = unanswered_->next++;
  unanswered_->replies.emplace(id, std::move(reply));
  // The table is held weakly: a timer that fires after the host is gone finds no state and does
  // nothing.
  return [weak = std::weak_ptr<Unanswered>(unanswered_), id](const uint8_t* data, size_t size) {
    const auto state = weak.lock();
    if (!state) return;
    if (channels::BinaryReply reply = state->take(id)) reply(data, size);
  };
}

namespace {

ScriptedHost::AsyncResponder fromSync(ScriptedHost::Responder responder) {
  return
      [responder = std::move(responder)](const ScriptedHost::Value& message,
                                         ScriptedHost::Reply reply) { reply(responder(message)); };
}

}  // namespace

void ScriptedHost::answer(const std::string& channel, Responder responder) {
  byChannel_[channel] = fromSync(std::move(responder));
}

void ScriptedHost::answerAsync(const std::string& channel, AsyncResponder responder) {
  byChannel_[channel] = std::move(responder);
}

void ScriptedHost::answerBytes(const std::string& channel, channels::ByteBuffer bytes) {
  byChannel_.erase(channel);
  rawReplies_[channel] = std::move(bytes);
}

void ScriptedHost::answerEvent(const std::string& channel, const std::string& event,
                               Responder responder) {
  byEvent_[{channel, event}] = fromSync(std::move(responder));
}

void ScriptedHost::answerEventAsync(const std::string& channel, const std::string& event,
                                    AsyncResponder responder) {
  byEvent_[{channel, event}] = std::move(responder);
}

// Removes the scripted answers only: the app's handlers, the records and the replies already
// pending stay.
void ScriptedHost::forget(const std::string& channel) {
  byChannel_.erase(channel);
  methodResponders_.erase(channel);
  rawReplies_.erase(channel);
  for (auto it = byEvent_.begin(); it != byEvent_.end();) {
    it = it->first.first == channel ? byEvent_.erase(it) : std::next(it);
  }
}

ScriptedHost::MethodReply ScriptedHost::MethodReply::success(Value result) {
  MethodReply r;
  r.result = std::move(result);
  return r;
}

ScriptedHost::MethodReply ScriptedHost::MethodReply::failure(std::string code,
                                                             std::optional<std::string> message,
                                                             Value details) {
  MethodReply r;
  r.kind = Kind::error;
  r.error = channels::MethodError{std::move(code), std::move(message), std::move(details)};
  return r;
}

ScriptedHost::MethodReply ScriptedHost::MethodReply::notImplemented() {
  MethodReply r;
  r.kind = Kind::notImplemented;
  return r;
}

void ScriptedHost::answerMethods(const std::string& channel, MethodResponder responder) {
  methodResponders_[channel] = std::move(responder);
}

std::vector<channels::MethodCall> ScriptedHost::callsOn(const std::string& channel) const {
  std::vector<channels::MethodCall> out;
  for (const auto& [name, call] : calls_) {
    if (name == channel) out.push_back(call);
  }
  return out;
}

std::vector<ScriptedHost::Value> ScriptedHost::sentOn(const std::string& channel) const {
  std::vector<Value> out;
  for (const auto& s : sent_) {
    if (s.channel == channel) out.push_back(s.message);
  }
  return out;
}

const ScriptedHost::AsyncResponder* ScriptedHost::findResponder(const std::string& channel,
                                                                const Value& message) const {
  // An event that has no responder of its own falls through to the channel's. The returned pointer
  // refers into the map and holds only until that entry is erased.
  if (eventNameReader_) {
    if (auto event = eventNameReader_(message)) {
      auto it = byEvent_.find({channel, *event});
      if (it != byEvent_.end()) return &it->second;
    }
  }
  auto it = byChannel_.find(channel);
  return it == byChannel_.end() ? nullptr : &it->second;
}

void ScriptedHost::deliver(channels::BinaryReply reply, channels::ByteBuffer bytes) const {
  if (!reply) return;
  // Even a delay of 0 goes through a timer, so the reply does not run inside the app's call to
  // send. The lambda owns the bytes because the reply is given only a pointer to them.
  Scheduler::current().singleShot(
      replyDelay_,
      [reply = std::move(reply), bytes = std::move(bytes)] { reply(bytes.data(), bytes.size()); });
}

void ScriptedHost::send(const std::string& channel, const uint8_t* message, size_t size,
                        channels::BinaryReply original) const {
  if (closing_) {
    // Nobody is left to answer.
    if (original) original(nullptr, 0);
    return;
  }
  channels::BinaryReply reply = tracked(std::move(original));
  // Checked before anything is recorded in sent_, so a channel with a method responder ignores its
  // raw bytes and other responders.
  if (auto method = methodResponders_.find(channel); method != methodResponders_.end()) {
    const channels::StandardMethodCodec codec(codec_.serializer());
    channels::ByteBuffer envelope;
    channels::MethodCall call;
    try {
      call = codec.decodeMethodCall(message, size);
    } catch (const std::exception& e) {
      // A call that does not decode, or needs more memory than there is.
      deliver(std::move(reply), codec.encodeErrorEnvelope({"malformed-call", e.what(), Value()}));
      return;
    }
      // Recorded before the responder runs, so a responder that asks callsOn already sees this
      // call. A call that failed to decode above is not recorded.
      calls_.emplace_back(channel, call);
      const MethodReply answer = method->second(call);
      if (answer.kind == MethodReply::Kind::success) {
        envelope = codec.encodeSuccessEnvelope(answer.result);
      } else if (answer.kind == MethodReply::Kind::error) {
        envelope = codec.encodeErrorEnvelope(answer.error);
      }
    // For notImplemented neither branch above fills the envelope, so the app gets an empty reply.
    deliver(std::move(reply), std::move(envelope));
    return;
  }
  Sent record{channel, Value(), ""};
  try {
    record.message = codec_.decode(message, size);
  } catch (const std::exception& e) {
    // The message stays null and is still recorded below, so a test can inspect what failed to
    // decode.
    record.decodeError = e.what();
  }
  sent_.push_back(record);

  // Raw bytes need no decoded message, so they also answer one that did not decode.
  if (auto raw = rawReplies_.find(channel); raw != rawReplies_.end()) {
    deliver(std::move(reply), raw->second);
    return;
  }
  // Responders see decoded messages only; one that did not decode gets the empty reply.
  const AsyncResponder* responder =
      record.decodeError.empty() ? findResponder(channel, record.message) : nullptr;
  if (!responder) {
    deliver(std::move(reply), {});
    return;
  }
  // The reply may come now or later, but reaches the app exactly once.
  auto once = std::make_shared<bool>(false);
  (*responder)(record.message, [this, once, reply = std::move(reply)](std::optional<Value> value) {
    // The flag is shared by all copies of this function, so a second call through any copy throws
    // before a second delivery is scheduled. A first call after endPendingReplies does not throw:
    // its timer just finds the id gone.
    if (*once) throw std::logic_error("scripted reply sent twice");
    *once = true;
    deliver(reply, value ? codec_.encode(*value) : channels::ByteBuffer{});
  });
}

void ScriptedHost::setMessageHandler(const std::string& channel,
                                     channels::BinaryMessageHandler handler) {
  // A null handler removes the entry rather than storing it, so hasHandler turns false and push
  // fails its future instead of calling an empty function.
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

Future<std::optional<ScriptedHost::Value>> ScriptedHost::push(const std::string& channel,
                                                              const Value& message) {
  Completer<std::optional<Value>> out;
  auto it = handlers_.find(channel);
  if (it == handlers_.end()) {
    out.completeError(std::logic_error("the app has no handler on " + channel));
    return out.future();
  }
  // These bytes live only until push returns, so a handler that answers later must copy what it
  // still needs.
  const channels::ByteBuffer bytes = codec_.encode(message);
  // Copy: the handler may replace itself while it runs.
  auto handler = it->second;
  handler(bytes.data(), bytes.size(), [this, out](const uint8_t* data, size_t size) {
    // Tested before decoding, so an empty reply becomes nullopt and not a decoding error.
    if (size == 0) {
      out.complete(std::nullopt);
      return;
    }
    try {
      out.complete(std::optional<Value>(codec_.decode(data, size)));
    } catch (...) {
      // A reply that does not decode fails the future, so the error reaches the test and not the
      // app code that called the reply.
      out.completeError(std::current_exception());
    }
  });
  return out.future();
}

}  // namespace engine::testing
