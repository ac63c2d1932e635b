#include "casting/mirror/output_switcher.h"

#include <algorithm>

namespace casting {
namespace {
OutputDeviceBackend* gBackend = nullptr;
}

void AOCOutputSwitcher::setBackend(OutputDeviceBackend* backend) { gBackend = backend; }

std::optional<std::string> AOCOutputSwitcher::currentlySelectedOutputDeviceName() {
  return gBackend ? gBackend->currentlySelectedOutputDeviceName() : std::nullopt;
}

std::vector<std::string> AOCOutputSwitcher::outputDeviceNames() {
  return gBackend ? gBackend->outputDeviceNames() : std::vector<std::string>{};
}

bool AOCOutputSwitcher::setDeviceByName(const std::string& name) {
  if (!gBackend) return false;
  // An unknown name changes nothing.
  const auto names = gBackend->outputDeviceNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) return false;
  return gBackend->setDeviceByName(name);
}

std::vector<std::string> AOCOutputSwitcher::captureDeviceNames() {
  return gBackend ? gBackend->captureDeviceNames() : std::vector<std::string>{};
}

}  // namespace casting
