// Path data from peers and files: parsing must never crash, and what parses must print and
// parse again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/geom/sk_parse_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  SkPath path;
  if (SkParsePath::FromSVGString(text.c_str(), &path)) {
    SkString printed = SkParsePath::ToSVGString(path);
    SkPath again;
    if (!SkParsePath::FromSVGString(printed.c_str(), &again)) __builtin_trap();
    (void)path.computeTightBounds();
    (void)path.contains(1, 1);
  }
  return 0;
}
