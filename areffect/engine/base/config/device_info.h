#pragma once

#include <cstdint>
#include <string>

// Device facts for the engine configuration and the scripts' environment.
// This platform leaves the model, memory and OS version to the embedding
// side; the graphics API version comes from the current GL context.
namespace ae {

class DeviceInfo {
 public:
  static std::string get_device_model() { return ""; }
  static int64_t get_device_total_memory() { return 0; }
  static std::string get_device_os_version() { return ""; }
  // "" when no GL context is current.
  static std::string get_graphics_api_version();
};

}  // namespace ae
