#pragma once
// A host for tests, on the same messenger interface as the real connection:
// it answers the app per channel (and per event, given a reader of event
// names), records everything the app sent, decoded, and pushes host-to-app
// messages to the handlers the app installed. Replies reach the app in a later
// turn of the loop, as the real host's do; drive them with the scheduler.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/engine/future.h"

namespace engine::testing {

class ScriptedHost : public channels::BinaryMessenger {
 public:
  using Value = channels::EncodableValue;
  // The reply to send; nullopt sends an empty reply ("nobody answered").
  using Reply = std::function<void(std::optional<Value>)>;
  using Responder = std::function<std::optional<Value>(const Value& message)>;
  // May keep `reply` and call it later, exactly once.
  using AsyncResponder = std::function<void(const Value& message, Reply reply)>;
  // The event a message names, for answerEvent; nullopt when it names none.
  using EventNameReader = std::function<std::optional<std::string>(const Value& message)>;

  struct Sent {
    std::string channel;
    Value message;            // null when the bytes did not decode
    std::string decodeError;  // empty when they did
  };

  explicit ScriptedHost(const channels::StandardMessageCodec& codec);
  // Ends every message still unanswered, as a host that goes away does.
  ~ScriptedHost() override;

  void answer(const std::string& channel, Responder responder);
  void answerAsync(const std::string& channel, AsyncResponder responder);
  // Answers with raw bytes, for malformed replies.
  void answerBytes(const std::string& channel, channels::ByteBuffer bytes);
  void setEventNameReader(EventNameReader reader) { eventNameReader_ = std::move(reader); }
  // Takes priority over the channel's responder for messages naming `event`.
  void answerEvent(const std::string& channel, const std::string& event, Responder responder);
  void answerEventAsync(const std::string& channel, const std::string& event,
                        AsyncResponder responder);
  void forget(const std::string& channel);

  // A plugin's method channel: calls on it are decoded with the standard
  // method codec, recorded (in callsOn, not in sent) and answered with the
  // responder's envelope.
  struct MethodReply {
    enum class Kind { success, error, notImplemented } kind = Kind::success;
    Value result;
    channels::MethodError error;
    static MethodReply success(Value result = {});
    static MethodReply failure(std::string code, std::optional<std::string> message = {},
                               Value details = {});
    static MethodReply notImplemented();
  };
  using MethodResponder = std::function<MethodReply(const channels::MethodCall& call)>;
  void answerMethods(const std::string& channel, MethodResponder responder);
  std::vector<channels::MethodCall> callsOn(const std::string& channel) const;

  // Extra delay of every reply, in ms on the scheduler (0: the next turn).
  void setReplyDelay(int64_t ms) { replyDelay_ = ms; }

  const std::vector<Sent>& sent() const { return sent_; }
  std::vector<Value> sentOn(const std::string& channel) const;
  void clearSent() { sent_.clear(); }

  // Answers every message that has no reply yet (one a responder kept, one
  // whose reply is still on its way) with an empty reply, as the real host's
  // connection does when it closes, so that no caller waits for ever. Messages
  // sent meanwhile are ended too. Returns how many were ended.
  size_t endPendingReplies();

  bool hasHandler(const std::string& channel) const { return handlers_.count(channel) != 0; }
  // Sends a message to the app's handler of `channel` now. The future holds
  // the decoded reply (nullopt for an empty one); it fails with
  // std::logic_error when the app has no handler there.
  Future<std::optional<Value>> push(const std::string& channel, const Value& message);

  // BinaryMessenger, the app's side.
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply = nullptr) const override;
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override;

 private:
  const AsyncResponder* findResponder(const std::string& channel, const Value& message) const;
  void deliver(channels::BinaryReply reply, channels::ByteBuffer bytes) const;
  // A reply that reaches the app at most once and is ended by endPendingReplies
  // until then; null for a message that wants none.
  channels::BinaryReply tracked(channels::BinaryReply reply) const;

  const channels::StandardMessageCodec& codec_;
  EventNameReader eventNameReader_;
  std::map<std::string, AsyncResponder> byChannel_;
  std::map<std::pair<std::string, std::string>, AsyncResponder> byEvent_;
  std::map<std::string, channels::ByteBuffer> rawReplies_;
  std::map<std::string, channels::BinaryMessageHandler> handlers_;
  std::map<std::string, MethodResponder> methodResponders_;
  mutable std::vector<std::pair<std::string, channels::MethodCall>> calls_;
  int64_t replyDelay_ = 0;
  // Shared with the replies on their way, which may outlive the host.
  struct Unanswered;
  std::shared_ptr<Unanswered> unanswered_;
  bool closing_ = false;
  // send() is const on the interface; recording is the host's own business.
  mutable std::vector<Sent> sent_;
};

}  // namespace engine::testing
