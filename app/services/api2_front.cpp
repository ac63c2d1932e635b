/*
 * Binds the two host-to-app channels to an Api2Front. An incoming message is decoded, its first
 * element is taken as the expected record, the matching method is called and its result is encoded
 * as the reply; an exception on that path is reported and answered with no bytes. While
 * toFrontMessage runs, its reply is also reachable through a thread-local, so replyLater must be
 * called on that thread before the method returns.
 */
#include "app/services/api2_front.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/uncaught_errors.h"

namespace {

template <typename Record>
const Record& argument(const channels::EncodableValue& message, const char* channel) {
  const auto* list = message.getIf<channels::EncodableList>();
  if (!list || list->empty()) {
    throw std::invalid_argument(std::string("Argument for ") + channel + " was null.");
  }
  const Record* record = host_api::unwrap<Record>((*list)[0]);
  if (!record) {
    throw std::invalid_argument(std::string("Argument for ") + channel +
                                " was null or of another type.");
  }
  return *record;
}

// The closure keeps the channel pointer, not a copy of the name, so the name must live as long as
// the handler stays installed; the constants passed here do.
template <typename Handle>
channels::BinaryMessageHandler handler(const char* channel, Handle handle) {
  return [channel, handle](const uint8_t* data, size_t size, channels::BinaryReply reply) {
    const auto& codec = host_api::codec();
    channels::ByteBuffer answer;
    try {
      answer = codec.encode(handle(codec.decode(data, size), channel));
    } catch (...) {
      // Nothing may escape into the messenger; the failure goes where every
      // unhandled error of the engine goes.
      engine::reportUncaught(std::current_exception());
      answer.clear();
    }
    reply(answer.data(), answer.size());
  };
}

// The reply of the toFrontMessage being handled on this thread, until a
// handler takes it.
struct PendingReply {
  channels::BinaryReply reply;
  bool taken = false;
};
thread_local PendingReply* handling = nullptr;

// Answers once: at the first call, or with an empty reply when dropped.
class OnceReply {
 public:
  explicit OnceReply(channels::BinaryReply reply) : reply_(std::move(reply)) {}
  ~OnceReply() { answer(channels::EncodableValue()); }
  void answer(const channels::EncodableValue& value) {
    if (!reply_) return;
    const channels::BinaryReply reply = std::move(reply_);
    // Emptied by hand because a moved-from std::function has no guaranteed state, and before the
    // reply goes out, so a second call or the destructor finds nothing left to answer.
    reply_ = nullptr;
    channels::ByteBuffer bytes;
    try {
      bytes = host_api::codec().encode(value);
    } catch (...) {
      engine::reportUncaught(std::current_exception());
      bytes.clear();
    }
    reply(bytes.data(), bytes.size());
  }

 private:
  channels::BinaryReply reply_;
};

channels::BinaryMessageHandler toFrontMessageHandler(Api2Front* api) {
  auto handle = handler(kApi2FrontToFrontMessage,
                        [api](const channels::EncodableValue& message, const char* channel) {
                          return api->toFrontMessage(argument<NA2FrontMessage>(message, channel));
                        });
  return [handle](const uint8_t* data, size_t size, channels::BinaryReply reply) {
    PendingReply pending{std::move(reply)};
    // A message handled while another is still in progress on this thread gets its own slot; the
    // outer one is put back afterwards.
    PendingReply* outer = handling;
    handling = &pending;
    handle(data, size, [&pending](const uint8_t* bytes, size_t n) {
      // Once replyLater has taken the reply, the returned value is discarded here, and so is the
      // empty answer after an exception.
      if (!pending.taken && pending.reply) pending.reply(bytes, n);
    });
    handling = outer;
  };
}

}  // namespace

Api2Front::LaterReply Api2Front::replyLater() {
  if (!handling || handling->taken || !handling->reply) return nullptr;
  handling->taken = true;
  // A std::function must be copyable, so its copies share one OnceReply, and the last copy to go
  // answers null if none was called.
  auto once = std::make_shared<OnceReply>(std::move(handling->reply));
  return [once](const channels::EncodableValue& answer) { once->answer(answer); };
}

void Api2Front::setup(Api2Front* api, channels::BinaryMessenger* messenger) {
  channels::BinaryMessenger& target = messenger ? *messenger : engine::defaultMessenger();
  if (!api) {
    target.setMessageHandler(kApi2FrontToFrontMessage, nullptr);
    target.setMessageHandler(kApi2FrontOnTCPResponse, nullptr);
    return;
  }
  // The handlers keep the raw `api` pointer: it must outlive them, or they must be removed first
  // with a null `api` on the same messenger.
  target.setMessageHandler(kApi2FrontToFrontMessage, toFrontMessageHandler(api));
  target.setMessageHandler(
      kApi2FrontOnTCPResponse,
      handler(kApi2FrontOnTCPResponse,
              [api](const channels::EncodableValue& message, const char* channel) {
                api->onTCPResponse(argument<BaseResponse>(message, channel));
                return channels::EncodableValue();
              }));
}
