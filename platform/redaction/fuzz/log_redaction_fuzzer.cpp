// Any bytes into the redaction helpers: an excerpt stays within its bound (each kept byte
// written as at most four), and bodies of any shape are masked without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/redaction/log_redaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t bound = size % 97;
  const std::string excerpt = redactedExcerpt(text, bound);
  if (excerpt.size() > 4 * bound + 32) std::abort();
  (void)redactedBody(text);
  (void)redactedJson(text);
  (void)redactedUrl(text);
  return 0;
}
