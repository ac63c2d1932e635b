// A page that the element model accepts is written, read back and written again: both texts
// must be the same, or a peer would read something other than what this client holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/gfx/core/sk_stream.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/sync/svg_serializer.h"

namespace {
sk_sp<SkSVGDOM> parse(const void* data, size_t size) {
  SkMemoryStream stream(data, size);
  return SkSVGDOM::Builder().make(stream);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sk_sp<SkSVGDOM> dom = parse(data, size);
  if (!dom) return 0;
  SVGSerializer serializer;
  const std::string first = serializer.serialize2XML(dom->getRoot().get());
  sk_sp<SkSVGDOM> again = parse(first.data(), first.size());
  if (!again) {
    std::fprintf(stderr, "written page does not read back:\n%s\n", first.c_str());
    std::abort();
  }
  const std::string second = serializer.serialize2XML(again->getRoot().get());
  if (second != first) {
    std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
  return 0;
}
