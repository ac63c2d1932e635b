#include "casting/mirror/x11_window_source.h"

namespace casting {

NXWindowInfo windowInfoOf(const X11WindowEntry& e) {
  NXWindowInfo info;
  info.ownerName = e.appName;
  info.ownerPid = e.pid;
  info.x = e.bounds.x;
  info.y = e.bounds.y;
  info.width = e.bounds.width;
  info.height = e.bounds.height;
  info.number = e.number;
  info.layer = 0;  // X stacks windows without layers
  info.sharingState = e.sharingState;
  auto bounds = defaults::Value::dict();
  bounds.set("X", e.bounds.x);
  bounds.set("Y", e.bounds.y);
  bounds.set("Width", e.bounds.width);
  bounds.set("Height", e.bounds.height);
  auto original = defaults::Value::dict();
  original.set("kCGWindowNumber", e.number);
  if (e.appName) original.set("kCGWindowOwnerName", *e.appName);
  original.set("kCGWindowOwnerPID", e.pid);
  original.set("kCGWindowName", e.name);
  original.set("kCGWindowBounds", std::move(bounds));
  original.set("kCGWindowLayer", int64_t{0});
  original.set("kCGWindowSharingState", e.sharingState);
  info.original = std::move(original);
  return info;
}

void useX11Windows(NXMivoMirrorTool& tool, std::shared_ptr<X11WindowServer> server) {
  tool.windowSource = [server] {
    std::vector<NXWindowInfo> out;
    for (const auto& entry : server->allWindows()) out.push_back(windowInfoOf(entry));
    return out;
  };
  tool.mainScreenSize = [server] {
    const auto main = server->mainScreen();
    return main ? MVSize{main->width, main->height} : MVSize{};
  };
}

}  // namespace casting
