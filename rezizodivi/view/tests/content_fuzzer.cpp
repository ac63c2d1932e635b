// Content packages come from the host's files and from peers: loading one, or receiving it as
// a package, a page or an element tree in each update mode, never crashes, and the board still
// paints and exports.
//
// Input: one byte of choices (bits 0-1: load it, or receive it as Increment, Substitution or
// Full; bit 2: master), then the XML text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rezizodivi/view/tests/viewer_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  viewerfuzz::World world((choice & 4) == 0);
  Viewer& viewer = *world.viewer;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((choice & 3) == 0)
    viewer.loadContent(text.data(), text.size());
  else
    viewer.receiveContent(text, UpdateMode((choice & 3) - 1));
  world.frame();
  viewer.synchronizeContent();
  Singleton<RezizodiviRoom>::instance()->package = "/";
  return 0;
}
