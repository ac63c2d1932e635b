#pragma once
// AOCOutputSwitcher: the computer's sound output devices, and the default
// output. Devices are 32-bit ids (0 is none). The device services behind it
// are a backend: PulseAudio on Linux (sinks are outputs; a sink's monitor
// records under the sink's name), a scripted one in tests; without one there
// are no devices and nothing changes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace casting {

class OutputDeviceBackend {
 public:
  virtual ~OutputDeviceBackend() = default;
  virtual std::vector<uint32_t> deviceIDs() = 0;
  // Null when the device's streams cannot be queried.
  virtual std::optional<bool> hasOutputStreams(uint32_t id) = 0;
  virtual std::optional<std::string> deviceName(uint32_t id) = 0;
  virtual uint32_t defaultOutputDevice() = 0;
  virtual bool setDefaultOutputDevice(uint32_t id) = 0;
  // The names of the devices that record (capture devices).
  virtual std::vector<std::string> captureDeviceNames() = 0;
  // Statuses: 0 success, else the backend's code.
  static constexpr int32_t kUnsupported = 0x756e6f70;  // 'unop'
  // The output volume (0 to 1) and mute state (non-zero: muted) of a device;
  // `value` is left alone unless the status is 0.
  virtual int32_t volumeScalar(uint32_t id, float& value) { return kUnsupported; }
  virtual int32_t mute(uint32_t id, uint32_t& value) { return kUnsupported; }
  // The handle the sound input opens for the first capture device named
  // `name` (on PulseAudio, its source name); null when there is none.
  virtual std::optional<std::string> captureSourceName(const std::string& name) {
    return std::nullopt;
  }

  // Change listeners of a device's volume scalar and mute state, called on
  // the backend's own thread. An id given is never 0, which names none.
  enum class Property { volumeScalar, mute };
  using ListenerId = uint64_t;
  virtual int32_t addPropertyListener(uint32_t device, Property property,
                                      std::function<void()> listener, ListenerId& id) {
    return kUnsupported;
  }
  // Removes listener `id` from `device`'s `property`. A listener that was
  // added to another device or property stays, and the status is not 0.
  // Once it returns 0, the listener is not called again.
  virtual int32_t removePropertyListener(uint32_t device, Property property, ListenerId id) {
    return kUnsupported;
  }
};

class AOCOutputSwitcher {
 public:
  static constexpr size_t kMaxDevices = 64;
  // A device name is at most this many bytes, its terminator included.
  static constexpr size_t kNameBufferBytes = 256;

  // Not owned; null for none.
  static void setBackend(OutputDeviceBackend* backend);
  static OutputDeviceBackend* backend();

  static std::vector<uint32_t> availableOutputDeviceIDs();
  static std::vector<std::string> outputDeviceNames();
  // A device whose streams cannot be queried counts as an output.
  static bool isOutputDevice(uint32_t id);
  static uint32_t currentOutputDeviceID();
  static std::optional<std::string> currentlySelectedOutputDeviceName();
  // "" when the name cannot be read or is not UTF-8.
  static std::string deviceNameForID(uint32_t id);
  // Exact, case-sensitive; 0 when no output bears the name.
  static uint32_t deviceIDForName(const std::string& name);
  static bool setDeviceByID(uint32_t id);
  // A name no output bears asks for device 0, which the system refuses.
  static bool setDeviceByName(const std::string& name);
  static std::vector<std::string> captureDeviceNames();
};

}  // namespace casting
