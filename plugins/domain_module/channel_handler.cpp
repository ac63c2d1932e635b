#include "plugins/domain_module/channel_handler.h"

#include <exception>
#include <utility>

namespace domain_module {

using channels::EncodableList;
using channels::EncodableValue;
using channels::MethodError;

EncodableValue wrapResult(EncodableValue result, const std::optional<MethodError>& error) {
  if (error) {
    return EncodableList{EncodableValue(error->code),
                         error->message ? EncodableValue(*error->message) : EncodableValue(),
                         error->details};
  }
  return EncodableList{std::move(result)};
}

Responder::~Responder() {
  if (reply_) reply_(nullptr, 0);
}

void Responder::reply(EncodableValue result, const std::optional<MethodError>& error) {
  if (!reply_) throw std::logic_error("a host-API operation was answered twice");
  channels::ByteBuffer bytes;
  try {
    bytes = codec_->encode(wrapResult(std::move(result), error));
  } catch (const channels::EncodeError& e) {
    bytes = codec_->encode(wrapResult(
        {},
        MethodError{kHostError, std::string("the host's answer cannot be sent: ") + e.what(), {}}));
  }
  channels::BinaryReply reply = std::move(reply_);
  reply_ = nullptr;
  reply(bytes.data(), bytes.size());
}

void installHandler(channels::BinaryMessenger& messenger, const std::string& channel,
                    const channels::StandardMessageCodec& codec, ChannelHandler handler,
                    bool withoutArguments) {
  messenger.setMessageHandler(
      channel, [&codec, handler = std::move(handler), withoutArguments](
                   const uint8_t* data, size_t size, channels::BinaryReply reply) {
        auto responder = std::make_shared<Responder>(codec, std::move(reply));
        EncodableValue message;
        try {
          if (!withoutArguments) message = codec.decode(data, size);
        } catch (const std::exception& e) {
          // Bytes that do not decode, or need more memory than there is: an error answer.
          responder->reply({}, MethodError{kMalformedMessage, e.what(), {}});
          return;
        }
        // Null carries no arguments: every one of them is absent.
        static const EncodableList kNoArguments;
        const EncodableList* args = message.getIf<EncodableList>();
        if (!args && !message.isNull()) {
          responder->reply({}, MethodError{kMalformedMessage, "the arguments are not a list", {}});
          return;
        }
        try {
          handler(args ? *args : kNoArguments, responder);
        } catch (const ArgumentError& e) {
          responder->reply({}, MethodError{kInvalidArgument, e.what(), {}});
        } catch (const std::exception& e) {
          // The app must get an answer; a failure after the answer is the host's own to see.
          if (responder->answered()) throw;
          responder->reply({}, MethodError{kHostError, e.what(), {}});
        } catch (...) {
          if (responder->answered()) throw;
          responder->reply({}, MethodError{kHostError, "the host failed", {}});
        }
      });
}

void sendToApp(channels::BinaryMessenger* messenger, const std::string& channel,
               const channels::StandardMessageCodec& codec, EncodableList args,
               ReplyCompletion completion) {
  if (!messenger) throw std::logic_error("a sender without a messenger cannot send on " + channel);
  channels::BasicMessageChannel messageChannel(messenger, channel, codec);
  if (!completion) {
    messageChannel.send(EncodableValue(std::move(args)));
    return;
  }
  auto shared = std::make_shared<ReplyCompletion>(std::move(completion));
  messageChannel.send(
      EncodableValue(std::move(args)),
      [shared](const EncodableValue& reply) { (*shared)(reply, std::nullopt); },
      [shared](const std::exception& e) {
        (*shared)(EncodableValue(), MethodError{kMalformedReply, e.what(), {}});
      });
}

void sendToApp(channels::BinaryMessenger* messenger, const std::string& channel,
               const channels::StandardMessageCodec& codec, EncodableList args,
               DoneCompletion completion) {
  ReplyCompletion whenReplied;
  if (completion) {
    whenReplied = [completion = std::move(completion)](
                      const EncodableValue&, const std::optional<MethodError>&) { completion(); };
  }
  sendToApp(messenger, channel, codec, std::move(args), std::move(whenReplied));
}

}  // namespace domain_module
