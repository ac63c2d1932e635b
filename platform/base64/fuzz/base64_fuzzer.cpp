// Whatever decodes must encode back to a text that decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base64/base64.h"

using namespace velacord::base64;

// Uses the input first as text, decoded under each pairing of alphabet and padding, then as raw
// bytes to encode and decode back. A broken property calls abort, which the fuzzer reports as a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto alphabet : {Alphabet::kStandard, Alphabet::kUrl, Alphabet::kEither}) {
    for (auto padding : {Padding::kOptional, Padding::kRequired}) {
      const DecodeResult r = decode(text, alphabet, padding);
      if (!r.ok()) {
        if (!r.bytes.empty()) std::abort();
        if (r.error == DecodeError::kBadCharacter && r.at >= size) std::abort();
        continue;
      }
      if (r.bytes.size() > size) std::abort();
      // Bytes are compared, not texts, since several texts can decode alike: "Zh" gives "f", which
      // encodes as "Zg==".
      const DecodeResult again = decode(encode(r.bytes, alphabet), alphabet, Padding::kRequired);
      if (!again.ok() || again.bytes != r.bytes) std::abort();
    }
  }
  const std::string bytes(text);
  for (bool pad : {true, false}) {
    const DecodeResult back = decode(encode(bytes, Alphabet::kUrl, pad), Alphabet::kUrl);
    if (!back.ok() || back.bytes != bytes) std::abort();
  }
  return 0;
}
