#pragma once
// Message channels and method channels over a BinaryMessenger.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/standard_codec.h"

namespace channels {

// A channel of whole values: encode, send, decode the reply.
class BasicMessageChannel {
 public:
  using Reply = std::function<void(const EncodableValue&)>;
  using Handler = std::function<void(const EncodableValue& message, Reply reply)>;

  BasicMessageChannel(BinaryMessenger* messenger, std::string name,
                      const StandardMessageCodec& codec = StandardMessageCodec());
  // `onReply` gets null for an empty reply; a reply that fails to decode is
  // reported to `onError` (or dropped when there is none).
  void send(const EncodableValue& message, Reply onReply = nullptr,
            std::function<void(const std::exception&)> onError = nullptr) const;
  // A message that cannot be decoded, or one whose reply is dropped, is
  // answered with the empty reply. Replying twice throws std::logic_error.
  void setMessageHandler(Handler handler);
  const std::string& name() const { return name_; }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  StandardMessageCodec codec_;
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

// The error triple of a failed method call.
struct MethodError {
  std::string code;
  std::optional<std::string> message;
  EncodableValue details;
};

// The standard method codec: a call is the method name then the arguments; a
// success envelope is byte 0 then the result; an error envelope is byte 1 then
// code, message and details. An empty envelope means "not implemented".
class StandardMethodCodec {
 public:
  explicit StandardMethodCodec(
      const StandardCodecSerializer& serializer = StandardCodecSerializer::instance())
      : serializer_(&serializer) {}
  ByteBuffer encodeMethodCall(const MethodCall& call) const;
  MethodCall decodeMethodCall(const uint8_t* data, size_t size) const;
  ByteBuffer encodeSuccessEnvelope(const EncodableValue& result) const;
  ByteBuffer encodeErrorEnvelope(const MethodError& error) const;
  struct Envelope {
    enum class Kind { success, error, notImplemented } kind;
    EncodableValue result;  // success
    MethodError error;      // error
  };
  Envelope decodeEnvelope(const uint8_t* data, size_t size) const;

 private:
  const StandardCodecSerializer* serializer_;
};

// The answer a method handler gives, exactly once.
class MethodResult {
 public:
  virtual ~MethodResult() = default;
  virtual void success(const EncodableValue& result = EncodableValue()) = 0;
  virtual void error(const std::string& code, const std::optional<std::string>& message = {},
                     const EncodableValue& details = EncodableValue()) = 0;
  virtual void notImplemented() = 0;
};

class MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
  struct Callbacks {
    std::function<void(const EncodableValue&)> onSuccess;
    std::function<void(const MethodError&)> onError;
    std::function<void()> onNotImplemented;
  };

  MethodChannel(BinaryMessenger* messenger, std::string name,
                const StandardMethodCodec& codec = StandardMethodCodec());
  // A peer that does not answer (empty reply) counts as not implemented; a
  // reply that cannot be decoded reaches onError with the code "malformed-reply".
  void invokeMethod(const std::string& method, const EncodableValue& arguments,
                    Callbacks callbacks = {}) const;
  // A call that cannot be decoded is answered with the error "malformed-call";
  // a result dropped without an answer answers not implemented.
  void setMethodCallHandler(Handler handler);
  const std::string& name() const { return name_; }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  StandardMethodCodec codec_;
};

}  // namespace channels
