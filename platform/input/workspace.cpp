#include "platform/input/workspace.h"

#include <mutex>

namespace input {
namespace {

std::mutex gMutex;
Workspace::Source gSource;
Workspace::Source gDesktop;  // made on first use while no source is set

}  // namespace

void Workspace::setSource(Source source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
  gDesktop = nullptr;
}

std::vector<RunningApplication> Workspace::runningApplications() {
  Source source;
  {
    std::lock_guard lock(gMutex);
    if (!gSource && !gDesktop) gDesktop = makeX11WorkspaceSource();
    source = gSource ? gSource : gDesktop;
  }
  return source ? source() : std::vector<RunningApplication>{};
}

bool Workspace::isActiveAny(const std::vector<std::string>& identifiers) {
  for (const auto& app : runningApplications()) {
    if (!app.active) continue;
    for (const auto& id : identifiers)
      if (app.bundleIdentifier == id) return true;
  }
  return false;
}

}  // namespace input
