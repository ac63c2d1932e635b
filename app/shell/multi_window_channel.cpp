#include "app/shell/multi_window_channel.h"

#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"

namespace {

// Resolves the engine's messenger at each use, so the channel made once
// stays valid when the messenger is installed later.
class EngineMessenger : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    engine::defaultMessenger().send(channel, message, size, std::move(reply));
  }
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    engine::defaultMessenger().setMessageHandler(channel, std::move(handler));
  }
};

struct Outcome {
  std::optional<channels::EncodableValue> result;
  std::optional<channels::MethodError> error;
};

}  // namespace

WindowPluginError::WindowPluginError(std::string code_, std::optional<std::string> message_,
                                     channels::EncodableValue details_)
    : std::runtime_error(code_ + (message_ ? ": " + *message_ : std::string())),
      code(std::move(code_)),
      message(std::move(message_)),
      details(std::move(details_)) {}

WindowPluginMissing::WindowPluginMissing(const std::string& method)
    : std::runtime_error("no answer to '" + method + "' on " + kMultiWindowChannel) {}

channels::MethodChannel& multiWindowChannel() {
  static EngineMessenger messenger;
  static channels::MethodChannel channel(&messenger, kMultiWindowChannel);
  return channel;
}

QCoro::Task<channels::EncodableValue> invokeMultiWindow(const channels::MethodChannel& channel,
                                                        std::string method,
                                                        channels::EncodableValue arguments) {
  engine::Completer<Outcome> answer;
  channel.invokeMethod(method, arguments,
                       {[answer](const channels::EncodableValue& v) {
                          answer.complete(Outcome{v, std::nullopt});
                        },
                        [answer](const channels::MethodError& e) {
                          answer.complete(Outcome{std::nullopt, e});
                        },
                        [answer] { answer.complete(Outcome{}); }});
  Outcome outcome = co_await answer.future();
  if (outcome.error) {
    throw WindowPluginError(outcome.error->code, outcome.error->message, outcome.error->details);
  }
  if (!outcome.result) throw WindowPluginMissing(method);
  co_return std::move(*outcome.result);
}
