// TXT data built from a box's receiver record, and the address it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "casting/session/dnssd_registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  using casting::NXDNSSDRegistration;
  // Zero bytes separate keys and values.
  defaults::Value txt = defaults::Value::dict();
  std::string key, field;
  bool inValue = false;
  // The loop takes one step past the last byte, so the final field is closed without a zero byte
  // after it: "a\0b" sets key "a" to "b" at i == 3. A key left without a value is dropped.
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      if (inValue)
        txt.set(key, field);
      else
        key = field;
      inValue = !inValue;
      field.clear();
    } else {
      field.push_back(static_cast<char>(data[i]));
    }
  }
  if (auto built = NXDNSSDRegistration::txtData(txt)) {
    if (built->size() > NXDNSSDRegistration::kTxtCapacity) std::abort();
    bool ok = false;
    const auto entries = dnssd::LocalRegistry::txtEntries(*built, &ok);
    // A repeated key is one entry in the dictionary, so the parsed data must hold as many entries
    // as the dictionary, not as many as the input.
    if (!ok || entries.size() != txt.size()) std::abort();
  }
  if (auto ip = NXDNSSDRegistration::ipv4Bytes(std::string(data, data + size));
      ip && ip->size() != 4)
    std::abort();
  return 0;
}
