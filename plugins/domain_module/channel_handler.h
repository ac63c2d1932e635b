#pragma once
// The common handling of the host-implemented channels: decoding the
// argument list, checking argument kinds, and answering with the one-element
// result list or the error triple, exactly once.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/binary_messenger.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "plugins/domain_module/completion.h"
#include "plugins/domain_module/record_list.h"

namespace domain_module {

// Codes of the errors this library answers by itself.
inline constexpr char kMalformedMessage[] = "malformed-message";
inline constexpr char kInvalidArgument[] = "invalid-argument";
inline constexpr char kHostError[] = "host-error";
inline constexpr char kMalformedReply[] = "malformed-reply";

// An argument of the wrong kind.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// [result] on success, [code, message, details] on failure, whatever the result.
channels::EncodableValue wrapResult(channels::EncodableValue result,
                                    const std::optional<channels::MethodError>& error);

// The one answer to a message on a host-implemented channel.
class Responder {
 public:
  Responder(const channels::StandardMessageCodec& codec, channels::BinaryReply reply)
      : codec_(&codec), reply_(std::move(reply)) {}
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  // Unanswered, the app gets the empty reply it reads as "no handler".
  ~Responder();
  // Throws std::logic_error when called a second time.
  void reply(channels::EncodableValue result, const std::optional<channels::MethodError>& error);
  bool answered() const { return !reply_; }

 private:
  const channels::StandardMessageCodec* codec_;
  channels::BinaryReply reply_;
};

// Runs a synchronous operation with an empty error slot and answers with its
// result, or with the error it set.
template <typename Call>
void answerSync(const std::shared_ptr<Responder>& responder, Call call) {
  std::optional<channels::MethodError> error;
  if constexpr (std::is_void_v<decltype(call(error))>) {
    call(error);
    responder->reply({}, error);
  } else {
    channels::EncodableValue result = call(error);
    responder->reply(std::move(result), error);
  }
}

// The completion of an asynchronous operation, answering through `responder`.
template <typename T>
Completion<T> answerLater(std::shared_ptr<Responder> responder) {
  return [responder = std::move(responder)](std::optional<T> result,
                                            std::optional<channels::MethodError> error) {
    responder->reply(
        result ? channels::EncodableValue(std::move(*result)) : channels::EncodableValue(), error);
  };
}

template <typename Api>
struct Operation {
  const char* channel;
  void (*run)(Api& api, const channels::EncodableList& args,
              const std::shared_ptr<Responder>& responder);
  // An operation without arguments never reads its message, whatever it holds.
  bool withoutArguments = false;
};

using ChannelHandler = std::function<void(const channels::EncodableList& args,
                                          const std::shared_ptr<Responder>& responder)>;

// Installs `handler` behind the decoding and error answers common to every operation.
void installHandler(channels::BinaryMessenger& messenger, const std::string& channel,
                    const channels::StandardMessageCodec& codec, ChannelHandler handler,
                    bool withoutArguments = false);

// With an implementation, routes every operation's channel to it; without,
// removes their handlers.
template <typename Api, size_t N>
void setupApi(channels::BinaryMessenger* messenger, const channels::StandardMessageCodec& codec,
              const std::shared_ptr<Api>& api, const std::array<Operation<Api>, N>& operations) {
  if (!messenger) throw std::invalid_argument("host-API setup without a messenger");
  for (const auto& operation : operations) {
    if (!api) {
      messenger->setMessageHandler(operation.channel, nullptr);
      continue;
    }
    installHandler(*messenger, operation.channel, codec,
                   [api, run = operation.run](const channels::EncodableList& args,
                                              const std::shared_ptr<Responder>& responder) {
                     run(*api, args, responder);
                   },
                   operation.withoutArguments);
  }
}

// Sends an argument list to the app on one of its channels (a new channel
// object per call) and passes the reply on; `completion` may be empty.
void sendToApp(channels::BinaryMessenger* messenger, const std::string& channel,
               const channels::StandardMessageCodec& codec, channels::EncodableList args,
               ReplyCompletion completion);
// The same, for the calls whose reply is dropped.
void sendToApp(channels::BinaryMessenger* messenger, const std::string& channel,
               const channels::StandardMessageCodec& codec, channels::EncodableList args,
               DoneCompletion completion);

template <typename T>
constexpr bool kIsRecord = std::is_same_v<T, BaseCommand> || std::is_same_v<T, BaseResponse> ||
                           std::is_same_v<T, Front2NAMessage> ||
                           std::is_same_v<T, NA2FrontMessage> || std::is_same_v<T, User>;

// Argument `index` of `operation`, null when absent; a present one of another
// kind throws ArgumentError.
template <typename T>
const T* argumentAt(const channels::EncodableList& args, size_t index, const char* operation,
                    const char* expected) {
  const channels::EncodableValue* value = GetNullableObjectAtIndex(args, index);
  if (!value) return nullptr;
  const T* typed;
  if constexpr (std::is_same_v<T, channels::EncodableValue>) {
    typed = value;
  } else if constexpr (kIsRecord<T>) {
    typed = host_api::unwrap<T>(*value);
  } else {
    typed = value->getIf<T>();
  }
  if (!typed)
    throw ArgumentError(std::string(operation) + ": argument " + std::to_string(index) +
                        " must be " + expected);
  return typed;
}

}  // namespace domain_module
