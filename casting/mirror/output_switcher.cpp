#include "casting/mirror/output_switcher.h"

#include <algorithm>

#include "casting/session/ns_data_factory.h"

namespace casting {
namespace {
OutputDeviceBackend* gBackend = nullptr;
}

void AOCOutputSwitcher::setBackend(OutputDeviceBackend* backend) { gBackend = backend; }
OutputDeviceBackend* AOCOutputSwitcher::backend() { return gBackend; }

bool AOCOutputSwitcher::isOutputDevice(uint32_t id) {
  // A query that fails leaves the size as preset: such a device counts as an output.
  const auto has = gBackend ? gBackend->hasOutputStreams(id) : std::nullopt;
  return has.value_or(true);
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
  // Read as the system hands it out: a terminated string in a buffer of
  // kNameBufferBytes; a name that is not UTF-8 then (one cut inside a
  // character among them) reads as no name.
  std::string name = gBackend->deviceName(id).value_or("");
  name.resize(std::min({name.size(), name.find('\0'), kNameBufferBytes - 1}));
  if (!isValidUtf8(reinterpret_cast<const uint8_t*>(name.data()), name.size())) return {};
  return name;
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
