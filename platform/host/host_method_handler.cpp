/*
 * Turns a synchronous method into a channel handler that decodes the message, runs the method and
 * sends its result or its HostMethodError back as one reply envelope.
 */
#include "platform/host/host_method_handler.h"

namespace devhost {

HostChannelHandler methodHandler(HostMethod method) {
  return [method = std::move(method)](EngineId engine, const uint8_t* message, size_t size,
                                      channels::BinaryReply reply) {
    const channels::StandardMethodCodec codec;
    channels::ByteBuffer envelope;
    channels::MethodCall call;
    try {
      call = codec.decodeMethodCall(message, size);
    } catch (const std::exception& e) {
      // Bytes that do not decode, or need more memory than there is.
      envelope = codec.encodeErrorEnvelope({"bad_call", e.what(), {}});
      reply(envelope.data(), envelope.size());
      return;
    }
    try {
      // A nullopt leaves the envelope empty, and an empty reply is the standard codec's "not
      // implemented"; a null value is still a success.
      std::optional<channels::EncodableValue> result = method(engine, call);
      if (result) envelope = codec.encodeSuccessEnvelope(*result);
    } catch (const HostMethodError& e) {
      envelope = codec.encodeErrorEnvelope({e.code(), e.what(), {}});
    }
    reply(envelope.data(), envelope.size());
  };
}

}  // namespace devhost
