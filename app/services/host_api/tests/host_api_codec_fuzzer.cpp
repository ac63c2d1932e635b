// Feeds arbitrary bytes to the host-API record codec: it must either decode or
// raise DecodeError, and what decodes must encode to bytes that decode again.
#include <cstddef>
#include <cstdint>

#include "app/services/host_api/host_api_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& codec = host_api::codec();
  channels::ByteBuffer again;
  try {
    again = codec.encode(codec.decode(data, size));
  } catch (const channels::DecodeError&) {
    return 0;
  }
  // Re-encoding is canonical, so a second round gives the same bytes.
  if (codec.encode(codec.decode(again)) != again) __builtin_trap();
  return 0;
}
