/*
 * Turns the three callbacks of a channel call into one awaitable outcome, by way of a completer
 * that the callbacks share.
 */
#include "platform/engine/method_invoke.h"

#include "platform/engine/future.h"

namespace engine {

QCoro::Task<MethodOutcome> invokeMethod(const channels::MethodChannel& channel, std::string method,
                                        channels::EncodableValue arguments) {
  Completer<MethodOutcome> answer;
  channel.invokeMethod(method, arguments,
                       {[answer](const channels::EncodableValue& v) {
                          answer.complete(MethodOutcome{v, std::nullopt});
                        },
                        [answer](const channels::MethodError& e) {
                          answer.complete(MethodOutcome{std::nullopt, e});
                        },
                        [answer] { answer.complete(MethodOutcome{}); }});
  // An answer that arrived during invokeMethod is already stored, so this does not suspend; a
  // later one resumes it from the callback.
  co_return co_await answer.future();
}

}  // namespace engine
