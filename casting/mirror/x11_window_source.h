#pragma once
// The orchestrator's window list and main screen from an X11 display: every
// top-level window, front to back, shared while it can be captured.
#include <memory>

#include "casting/mirror/mivo_mirror_tool.h"
#include "casting/mirror/x11_window_server.h"

namespace casting {

// The window's record as the window server would describe it.
NXWindowInfo windowInfoOf(const X11WindowEntry& entry);
// Points `tool`'s window source and main screen at `server` (kept alive).
void useX11Windows(NXMivoMirrorTool& tool, std::shared_ptr<X11WindowServer> server);

}  // namespace casting
