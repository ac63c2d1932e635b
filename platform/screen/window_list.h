#pragma once
// The desktop's on-screen top-level windows as the window server lists them,
// front to back: each window's number, the process that says it owns the
// window (_NET_WM_PID) and its title (_NET_WM_NAME, else WM_NAME). Under a
// window manager the list is its stacking list of client windows, else the
// root's viewable children. Each call opens and closes its own connection,
// so any thread may call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screen {

struct WindowInfo {
  uint32_t number = 0;
  int64_t ownerPid = 0;  // 0: the window names no owner
  // Absent when the window carries no title at all; a title may be empty.
  std::optional<std::string> name;
};

// Null when the display cannot be opened (null display: $DISPLAY).
std::optional<std::vector<WindowInfo>> onScreenWindows(const char* display = nullptr);

}  // namespace screen
