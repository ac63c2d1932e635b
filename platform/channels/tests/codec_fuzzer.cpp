// Feeds arbitrary bytes to the standard message and method decoders: they must
// either decode or raise DecodeError, and what decodes must encode again. In
// each decoded map, every key that equals itself finds its own entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"

namespace {

void checkLookups(const channels::EncodableValue& root) {
  std::vector<const channels::EncodableValue*> stack{&root};
  while (!stack.empty()) {
    const channels::EncodableValue* value = stack.back();
    stack.pop_back();
    if (const auto* list = value->getIf<channels::EncodableList>()) {
      for (const auto& item : *list) stack.push_back(&item);
    } else if (const auto* map = value->getIf<channels::EncodableMap>()) {
      for (const auto& [key, item] : *map) {
        if (key == key && map->find(key) != &item) __builtin_trap();
        stack.push_back(&key);
        stack.push_back(&item);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace channels;
  StandardMessageCodec codec;
  try {
    EncodableValue value = codec.decode(data, size);
    checkLookups(value);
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
