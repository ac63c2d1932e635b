// Operations received from peers reach the viewer's idle step with any kind, path and XML: each
// is applied, answered or dropped, and the page still paints.
//
// Input: items separated by a 0 byte; each item's first byte is the kind (its value as it
// stands), the second chooses a path prefix ("/1/", "/bg", "/cursor", "/", "x/bg/", none),
// then the path's own text up to a '|', then the XML content (absent when the item ends at the
// '|' or has none).
#include <cstddef>
#include <cstdint>
#include <string>

#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/view/tests/viewer_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kPrefixes[] = {"/1/", "/bg", "/cursor", "/", "x/bg/", ""};
  viewerfuzz::World world((data[0] & 0x80) == 0);
  const std::string input(reinterpret_cast<const char*>(data), size);
  canvas_comm::Canvas canvas;
  canvas.set_canvas_id("board");
  canvas.set_type(canvas_comm::CANVAS_TYPE_SVG);
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    const std::string item = input.substr(at, end - at);
    at = end + 1;
    if (item.size() < 2) continue;
    const int op = uint8_t(item[0]) % 10;
    if (!canvas_comm::SvgOp_IsValid(op)) continue;  // the message itself would not parse
    auto* svg = canvas.add_svg();
    svg->set_op(canvas_comm::SvgOp(op));
    const std::string rest = item.substr(2);
    const size_t bar = rest.find('|');
    svg->set_id(kPrefixes[uint8_t(item[1]) % 6] + rest.substr(0, bar));
    if (bar != std::string::npos && bar + 1 < rest.size()) svg->set_data(rest.substr(bar + 1));
  }
  const std::string bytes = canvas.SerializeAsString();
  viewerfuzz::World::signal()->onReceive(bytes.data(), bytes.size());
  world.viewer->onIdle();
  world.frame();
  return 0;
}
