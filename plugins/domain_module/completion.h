#pragma once
// How the host answers an asynchronous host-API operation.
#include <functional>
#include <optional>

#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

namespace domain_module {

// Call exactly once, on the thread that delivers channel messages, with a
// result or an error (the error wins when both are given). A completion that
// is dropped uncalled answers the app as if no handler were installed.
template <typename T>
using Completion =
    std::function<void(std::optional<T> result, std::optional<channels::MethodError> error)>;


// How the host learns the app's answer to a sender's call: the reply as the
// app gave it (null when it gave none). `error` is set only when the reply
// cannot be read, with the code "malformed-reply".
using ReplyCompletion = std::function<void(const channels::EncodableValue& reply,
                                           const std::optional<channels::MethodError>& error)>;
// For calls whose reply is dropped: called once the reply came, whatever it holds.
using DoneCompletion = std::function<void()>;

}  // namespace domain_module
