// Input records from the host, in any order and with tool switches and commands between them:
// the viewer routes them to the page, the gesture or the text editor without crashing, and a
// frame can always be painted.
//
// Input: records of 6 bytes: a kind, then five bytes of arguments (positions are bytes, which
// spread over the 160 × 120 window and a little beyond).
#include <cstddef>
#include <cstdint>
#include <string>

#include "rezizodivi/view/tests/viewer_fuzz_world.h"

namespace {

const char* const kTools[] = {
    R"({"graph":"freehand","stroke-width":3})", R"({"graph":"freehand-stylus","stroke-width":3})",
    R"({"graph":"rectangle","fill":"#00FF00"})", R"({"graph":"line"})", R"({"graph":"arrow"})",
    R"({"graph":"text","font-size":18,"width":80})", R"({"graph":"polygon","polygon-side-count":5})",
    R"({"graph":"star","polygon-side-count":5})", R"({"graph":"circle"})", R"({"graph":"laser"})",
};
const char* const kCommands[] = {
    R"({"command":"undo"})", R"({"command":"redo"})", R"({"command":"zoom in"})", R"({"command":"zoom to fit"})",
    R"({"command":"delete selected elements"})", R"({"command":"duplicate selected elements","x-offset":7,"y-offset":-3})",
    R"({"command":"z-order","action":"bring to front"})", R"({"command":"clear all"})", R"({"command":"show grid"})",
    R"({"command":"update selected text","attributes":{"font-size":30}})", R"({"command":"reset pan zoom"})",
    R"({"command":"preset canvas dimension","width":100,"height":50})",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  viewerfuzz::World world((data[0] & 0x80) == 0);
  Viewer& viewer = *world.viewer;
  sk_app::Window& window = *viewer.window();
  for (size_t i = 0; i + 6 <= size; i += 6) {
    const uint8_t* r = data + i;
    const int x = int(r[1]) - 40, y = int(r[2]) - 40;
    const auto mods = rodezi::ModifierKey(r[4] & 0x0F);
    switch (r[0] % 16) {
      case 0: window.onMouseButton({x, y, uint8_t(r[3] & 1 ? 3 : 1), r[3] >> 1 & 1, uint8_t(1 + (r[3] >> 2 & 1))}, mods); break;
      case 1: window.onMouseMotion({x, y}, mods); break;
      case 2: window.onMouseWheel({x, y, 0, int(int8_t(r[3]))}, mods); break;
      case 3: window.onTouch({uint8_t(r[3] % 3), int64_t(r[4] % 3), float(r[1]) / 200, float(r[2]) / 200, float(r[5]) / 255}); break;
      case 4: window.onKey(rodezi::Key(r[3] % 40), mods); break;
      case 5: window.onTextInput(std::string(reinterpret_cast<const char*>(r + 3), 3)); break;
      case 6: window.onTextEdit(std::string(reinterpret_cast<const char*>(r + 3), r[5] % 3), int(int8_t(r[4])), 0); break;
      case 7: (r[3] & 1) ? window.onMouseEnter() : window.onMouseLeave(); break;
      case 8: viewer.drawing(kTools[r[3] % (sizeof kTools / sizeof *kTools)]); break;
      case 9: viewer.selecting(); break;
      case 10: viewer.erasing(); break;
      case 11: viewer.panning(); break;
      case 12: viewer.deactivating(); break;
      case 13: viewer.command(kCommands[r[3] % (sizeof kCommands / sizeof *kCommands)]); break;
      case 14: window.onResize(1 + r[3], 1 + r[4]); break;
      default: world.frame(); break;
    }
  }
  world.frame();
  return 0;
}
