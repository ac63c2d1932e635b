#pragma once
// AOCOutputSwitcher: the computer's sound output devices by name, and the
// devices that also record (capture devices). The device services behind it
// are a backend: PulseAudio on Linux, a scripted one in tests; without one
// there are no devices and nothing changes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace casting {

class OutputDeviceBackend {
 public:
  virtual ~OutputDeviceBackend() = default;
  virtual std::optional<std::string> currentlySelectedOutputDeviceName() = 0;
  virtual std::vector<std::string> outputDeviceNames() = 0;
  // False, with nothing changed, for a name that is no output.
  virtual bool setDeviceByName(const std::string& name) = 0;
  virtual std::vector<std::string> captureDeviceNames() = 0;
};

class AOCOutputSwitcher {
 public:
  // Not owned; null for none.
  static void setBackend(OutputDeviceBackend* backend);
  static std::optional<std::string> currentlySelectedOutputDeviceName();
  static std::vector<std::string> outputDeviceNames();
  static bool setDeviceByName(const std::string& name);
  static std::vector<std::string> captureDeviceNames();
};

}  // namespace casting
