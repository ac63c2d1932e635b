#include "platform/channels/method_channel.h"

#include <stdexcept>
#include <utility>

namespace channels {

namespace {

constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

void expectEnd(const ByteStreamReader& reader, const char* what) {
  if (reader.remaining())
    throw DecodeError(std::to_string(reader.remaining()) + " bytes left over after the " + what);
}

// Holds a handler's reply so that the peer is answered exactly once: a second
// answer is a programming error, and a reply dropped unanswered still sends
// the empty reply the peer reads as "nobody answered".
class ReplyOnce {
 public:
  explicit ReplyOnce(BinaryReply reply) : reply_(std::move(reply)) {}
  ReplyOnce(const ReplyOnce&) = delete;
  ReplyOnce& operator=(const ReplyOnce&) = delete;
  ~ReplyOnce() {
    if (reply_) reply_(nullptr, 0);
  }
  void send(const ByteBuffer& bytes) {
    if (!reply_) throw std::logic_error("a channel message was answered twice");
    BinaryReply reply = std::move(reply_);
    reply_ = nullptr;
    reply(bytes.data(), bytes.size());
  }

 private:
  BinaryReply reply_;
};

class ChannelMethodResult : public MethodResult {
 public:
  ChannelMethodResult(StandardMethodCodec codec, BinaryReply reply)
      : codec_(codec), reply_(std::move(reply)) {}
  void success(const EncodableValue& result) override {
    reply_.send(codec_.encodeSuccessEnvelope(result));
  }
  void error(const std::string& code, const std::optional<std::string>& message,
             const EncodableValue& details) override {
    reply_.send(codec_.encodeErrorEnvelope(MethodError{code, message, details}));
  }
  void notImplemented() override { reply_.send(ByteBuffer()); }

 private:
  StandardMethodCodec codec_;
  ReplyOnce reply_;
};

}  // namespace

BasicMessageChannel::BasicMessageChannel(BinaryMessenger* messenger, std::string name,
                                         const StandardMessageCodec& codec)
    : messenger_(messenger), name_(std::move(name)), codec_(codec) {}

void BasicMessageChannel::send(const EncodableValue& message, Reply onReply,
                               std::function<void(const std::exception&)> onError) const {
  ByteBuffer bytes = codec_.encode(message);
  BinaryReply binaryReply;
  if (onReply || onError) {
    binaryReply = [codec = codec_, onReply = std::move(onReply), onError = std::move(onError)](
                      const uint8_t* data, size_t size) {
      EncodableValue value;
      try {
        value = codec.decode(data, size);
      } catch (const std::exception& e) {
        // A hook of the codec may fail in its own way, or room for the value may run out.
        if (onError) onError(e);
        return;
      }
      if (onReply) onReply(value);
    };
  }
  messenger_->send(name_, bytes.data(), bytes.size(), std::move(binaryReply));
}

void BasicMessageChannel::setMessageHandler(Handler handler) {
  if (!handler) {
    messenger_->setMessageHandler(name_, nullptr);
    return;
  }
  messenger_->setMessageHandler(name_, [codec = codec_, handler = std::move(handler)](
                                           const uint8_t* message, size_t size, BinaryReply reply) {
    auto once = std::make_shared<ReplyOnce>(std::move(reply));
    EncodableValue value;
    try {
      value = codec.decode(message, size);
    } catch (const std::exception&) {
      // A message nobody can read, for whatever reason, gets no answer; `once` sends the
      // empty reply.
      return;
    }
    handler(value,
            [codec, once](const EncodableValue& result) { once->send(codec.encode(result)); });
  });
}

ByteBuffer StandardMethodCodec::encodeMethodCall(const MethodCall& call) const {
  ByteBuffer out;
  ByteStreamWriter writer(&out);
  serializer_->writeValue(EncodableValue(call.method), writer);
  serializer_->writeValue(call.arguments, writer);
  return out;
}

MethodCall StandardMethodCodec::decodeMethodCall(const uint8_t* data, size_t size) const {
  ByteStreamReader reader(data, size);
  EncodableValue method = serializer_->readValue(reader);
  if (!method.is<std::string>()) throw DecodeError("method call without a method name");
  MethodCall call{std::move(method.as<std::string>()), serializer_->readValue(reader)};
  expectEnd(reader, "method call");
  return call;
}

ByteBuffer StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result) const {
  ByteBuffer out{kSuccessEnvelope};
  ByteStreamWriter writer(&out);
  serializer_->writeValue(result, writer);
  return out;
}

ByteBuffer StandardMethodCodec::encodeErrorEnvelope(const MethodError& error) const {
  ByteBuffer out{kErrorEnvelope};
  ByteStreamWriter writer(&out);
  serializer_->writeValue(EncodableValue(error.code), writer);
  serializer_->writeValue(error.message ? EncodableValue(*error.message) : EncodableValue(),
                          writer);
  serializer_->writeValue(error.details, writer);
  return out;
}

StandardMethodCodec::Envelope StandardMethodCodec::decodeEnvelope(const uint8_t* data,
                                                                  size_t size) const {
  Envelope envelope{Envelope::Kind::notImplemented, {}, {}};
  if (size == 0) return envelope;
  ByteStreamReader reader(data, size);
  uint8_t kind = reader.readByte();
  if (kind == kSuccessEnvelope) {
    envelope.kind = Envelope::Kind::success;
    envelope.result = serializer_->readValue(reader);
  } else if (kind == kErrorEnvelope) {
    envelope.kind = Envelope::Kind::error;
    EncodableValue code = serializer_->readValue(reader);
    if (!code.is<std::string>()) throw DecodeError("error envelope without an error code");
    envelope.error.code = std::move(code.as<std::string>());
    EncodableValue message = serializer_->readValue(reader);
    if (message.is<std::string>()) {
      envelope.error.message = std::move(message.as<std::string>());
    } else if (!message.isNull()) {
      throw DecodeError("error envelope whose message is not a string");
    }
    envelope.error.details = serializer_->readValue(reader);
  } else {
    throw DecodeError("unknown envelope kind " + std::to_string(kind));
  }
  expectEnd(reader, "envelope");
  return envelope;
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name,
                             const StandardMethodCodec& codec)
    : messenger_(messenger), name_(std::move(name)), codec_(codec) {}

void MethodChannel::invokeMethod(const std::string& method, const EncodableValue& arguments,
                                 Callbacks callbacks) const {
  ByteBuffer bytes = codec_.encodeMethodCall(MethodCall{method, arguments});
  BinaryReply reply;
  if (callbacks.onSuccess || callbacks.onError || callbacks.onNotImplemented) {
    reply = [codec = codec_, callbacks = std::move(callbacks)](const uint8_t* data, size_t size) {
      StandardMethodCodec::Envelope envelope;
      try {
        envelope = codec.decodeEnvelope(data, size);
      } catch (const std::exception& e) {
        // An unreadable answer is still an answer: the caller learns it failed.
        if (callbacks.onError) callbacks.onError(MethodError{"malformed-reply", e.what(), {}});
        return;
      }
      switch (envelope.kind) {
        case StandardMethodCodec::Envelope::Kind::success:
          if (callbacks.onSuccess) callbacks.onSuccess(envelope.result);
          break;
        case StandardMethodCodec::Envelope::Kind::error:
          if (callbacks.onError) callbacks.onError(envelope.error);
          break;
        case StandardMethodCodec::Envelope::Kind::notImplemented:
          if (callbacks.onNotImplemented) callbacks.onNotImplemented();
          break;
      }
    };
  }
  messenger_->send(name_, bytes.data(), bytes.size(), std::move(reply));
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  if (!handler) {
    messenger_->setMessageHandler(name_, nullptr);
    return;
  }
  messenger_->setMessageHandler(name_, [codec = codec_, handler = std::move(handler)](
                                           const uint8_t* message, size_t size, BinaryReply reply) {
    auto result = std::make_unique<ChannelMethodResult>(codec, std::move(reply));
    MethodCall call;
    try {
      call = codec.decodeMethodCall(message, size);
    } catch (const std::exception& e) {
      // Whatever stopped the decode (a codec hook's own error, memory), the caller hears of it.
      result->error("malformed-call", std::string(e.what()), EncodableValue());
      return;
    }
    handler(call, std::move(result));
  });
}

}  // namespace channels
