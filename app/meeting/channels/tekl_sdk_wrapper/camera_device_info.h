#pragma once
// A camera as the RTC engine enumerates it.
#include <cstdint>
#include <string>

struct CameraDeviceInfo {
  std::string devName;
  std::string devUniqueId;
  // The camera's position in the engine's enumeration.
  int64_t devIndex = 0;
  bool operator==(const CameraDeviceInfo&) const = default;
};
