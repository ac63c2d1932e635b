#include "casting/mirror/output_switcher.h"

namespace casting {
namespace {
OutputDeviceBackend* gBackend = nullptr;
}

void AOCOutputSwitcher::setBackend(OutputDeviceBackend* backend) { gBackend = backend; }
OutputDeviceBackend* AOCOutputSwitcher::backend() { return gBackend; }

bool AOCOutputSwitcher::isOutputDevice(uint32_t id) {
  const auto has = gBackend ? gBackend->hasOutputStreams(id) : std::nullopt;
  return has.value_or(false);
}

std::vector<uint32_t> AOCOutputSwitcher::availableOutputDeviceIDs() {
  std::vector<uint32_t> out;
  if (!gBackend) return out;
  auto ids = gBackend->deviceIDs();
  if (ids.size() > kMaxDevices) ids.resize(kMaxDevices);
  for (uint32_t id : ids)
    if (isOutputDevice(id)) out.push_back(id);
  return out;
}

std::string AOCOutputSwitcher::deviceNameForID(uint32_t id) {
  if (!gBackend || id == 0) return {};
  return gBackend->deviceName(id).value_or("");
}

std::vector<std::string> AOCOutputSwitcher::outputDeviceNames() {
  std::vector<std::string> out;
  for (uint32_t id : availableOutputDeviceIDs()) out.push_back(deviceNameForID(id));
  return out;
}

uint32_t AOCOutputSwitcher::currentOutputDeviceID() {
  return gBackend ? gBackend->defaultOutputDevice() : 0;
}

std::optional<std::string> AOCOutputSwitcher::currentlySelectedOutputDeviceName() {
  const uint32_t id = currentOutputDeviceID();
  if (id == 0) return std::nullopt;
  return deviceNameForID(id);
}

uint32_t AOCOutputSwitcher::deviceIDForName(const std::string& name) {
  for (uint32_t id : availableOutputDeviceIDs())
    if (deviceNameForID(id) == name) return id;
  return 0;
}

bool AOCOutputSwitcher::setDeviceByID(uint32_t id) {
  // 0 (no device) goes to the system too; it refuses it and nothing changes.
  return gBackend && gBackend->setDefaultOutputDevice(id);
}

bool AOCOutputSwitcher::setDeviceByName(const std::string& name) {
  return setDeviceByID(deviceIDForName(name));
}

std::vector<std::string> AOCOutputSwitcher::captureDeviceNames() {
  return gBackend ? gBackend->captureDeviceNames() : std::vector<std::string>{};
}

}  // namespace casting
