// Feeds arbitrary bytes to the standard message and method decoders: they must
// either decode or raise DecodeError, and what decodes must encode again.
#include <cstddef>
#include <cstdint>

#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace channels;
  StandardMessageCodec codec;
  try {
    EncodableValue value = codec.decode(data, size);
    ByteBuffer again = codec.encode(value);
    // Re-encoding is canonical: decoding it gives back an equal value.
    if (!(codec.decode(again) == value) && value == value) __builtin_trap();
  } catch (const DecodeError&) {
  }
  StandardMethodCodec methods;
  try {
    methods.decodeMethodCall(data, size);
  } catch (const DecodeError&) {
  }
  try {
    methods.decodeEnvelope(data, size);
  } catch (const DecodeError&) {
  }
  return 0;
}
