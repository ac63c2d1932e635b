#include "platform/input/workspace.h"

#include <mutex>

namespace input {
namespace {

std::mutex gMutex;
Workspace::Source gSource;

}  // namespace

void Workspace::setSource(Source source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
}

std::vector<RunningApplication> Workspace::runningApplications() {
  Source source;
  {
    std::lock_guard lock(gMutex);
    source = gSource;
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
