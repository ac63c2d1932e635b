/*
 * Calls the host's multi-window plugin and turns the outcome of a call into a value or one of two
 * exceptions. The error is looked at first, then the lack of a result.
 */
#include "app/shell/multi_window_channel.h"

#include "platform/engine/default_messenger.h"
#include "platform/engine/method_invoke.h"

// The base text is built before the members move the strings out, as bases are initialised first.
// Code "window_gone" with message "closed" reads "window_gone: closed"; without a message it is
// the code alone.
WindowPluginError::WindowPluginError(std::string code_, std::optional<std::string> message_,
                                     channels::EncodableValue details_)
    : std::runtime_error(code_ + (message_ ? ": " + *message_ : std::string())),
      code(std::move(code_)),
      message(std::move(message_)),
      details(std::move(details_)) {}

bool calledWindowAbsent(const WindowPluginError& error) {
  return error.code == "no_parent" || error.code == "window_gone";
}

WindowPluginMissing::WindowPluginMissing(const std::string& method)
    : std::runtime_error("no answer to '" + method + "' on " + kMultiWindowChannel) {}

channels::MethodChannel& multiWindowChannel() {
  static channels::MethodChannel channel(&engine::followingMessenger(), kMultiWindowChannel);
  return channel;
}

QCoro::Task<channels::EncodableValue> invokeMultiWindow(const channels::MethodChannel& channel,
                                                        std::string method,
                                                        channels::EncodableValue arguments) {
  // The method name is not moved, because the missing-answer error below still needs it.
  engine::MethodOutcome outcome =
      co_await engine::invokeMethod(channel, method, std::move(arguments));
  if (outcome.error) {
    throw WindowPluginError(outcome.error->code, outcome.error->message, outcome.error->details);
  }
  if (!outcome.result) throw WindowPluginMissing(method);
  co_return std::move(*outcome.result);
}
