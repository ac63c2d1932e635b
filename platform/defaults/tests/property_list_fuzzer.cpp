// Property-list bodies come from receiver boxes: parse them and write back
// what parsed.
#include <cstddef>
#include <cstdint>

#include "platform/defaults/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto v = defaults::parsePropertyList(data, size)) {
    (void)defaults::toXmlPropertyList(*v);
    (void)defaults::toBinaryPropertyList(*v);
  }
  return 0;
}
