#pragma once
// The desktop's running applications, as the workspace reports them: each
// with its bundle identifier and whether it is the active one. Without a
// source of its own set, the desktop's: the X11 display of $DISPLAY, opened
// on first use; without a display no application runs.
#include <functional>
#include <string>
#include <vector>

namespace input {

struct RunningApplication {
  std::string bundleIdentifier;
  bool active = false;
};

class Workspace {
 public:
  using Source = std::function<std::vector<RunningApplication>()>;
  // Null goes back to the desktop's (reopened at the next query).
  static void setSource(Source source);
  static std::vector<RunningApplication> runningApplications();
  // Whether an active application bears one of `identifiers` (exactly).
  static bool isActiveAny(const std::vector<std::string>& identifiers);
};

// The running applications of an X11 display (null: $DISPLAY): the window
// manager's client windows, each named by the application id its toolkit
// sets or else by its WM_CLASS class, the active one by _NET_ACTIVE_WINDOW
// (the input focus without a window manager). Null when the display cannot
// be opened.
Workspace::Source makeX11WorkspaceSource(const char* display = nullptr);

}  // namespace input
