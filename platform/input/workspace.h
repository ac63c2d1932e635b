#pragma once
// The desktop's running applications, as the workspace reports them: each
// with its bundle identifier and whether it is the active one. The desktop
// shell sets the source; without one no application runs.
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
  static void setSource(Source source);
  static std::vector<RunningApplication> runningApplications();
  // Whether an active application bears one of `identifiers` (exactly).
  static bool isActiveAny(const std::vector<std::string>& identifiers);
};

}  // namespace input
