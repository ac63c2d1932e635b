// The host's commands, queries and tool switches are JSON texts from outside: whatever they
// hold, the viewer answers or refuses them and still paints.
//
// Input: lines; the first byte of each chooses what the rest is (0 a command, 1 a query, 2 a
// drawing tool, 3 to 6 the other tool switches, 7 a frame); the first line's first byte also
// chooses master (even) or participant.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rezizodivi/view/tests/viewer_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  viewerfuzz::World world((data[0] & 1) == 0);
  Viewer& viewer = *world.viewer;
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::string text = line.substr(1);
    switch (uint8_t(line[0]) % 8) {
      case 0: viewer.command(text); break;
      case 1: viewer.query(text); break;
      case 2: viewer.drawing(text); break;
      case 3: viewer.erasing(); break;
      case 4: viewer.selecting(); break;
      case 5: viewer.panning(); break;
      case 6: viewer.deactivating(); break;
      default: world.frame(); break;
    }
  }
  world.frame();
  return 0;
}
