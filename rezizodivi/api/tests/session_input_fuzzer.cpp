// Permission texts come from the host and conference data from the network: each reader takes
// a whole, well-typed text or gives nothing with a reason, and never throws.
//
// Input: one byte (bit 0: conference data, else a permission text), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rezizodivi/api/session_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  std::string error;
  if (data[0] & 1) {
    if (!rodezi::readConferenceNtpDiff(text, size - 1, &error) && error.empty()) abort();
  } else {
    if (!rodezi::readPermissionText(std::string_view(text, size - 1), &error) && error.empty()) abort();
  }
  return 0;
}
