#include "platform/foundation/process_info.h"

#include <mutex>
#include <tuple>

namespace foundation {
namespace {

std::mutex gMutex;
OperatingSystemVersion gVersion;
std::string gText;

}  // namespace

OperatingSystemVersion operatingSystemVersion() {
  std::lock_guard lock(gMutex);
  return gVersion;
}

std::string operatingSystemVersionString() {
  std::lock_guard lock(gMutex);
  if (!gText.empty()) return gText;
  return "Version " + std::to_string(gVersion.majorVersion) + "." +
         std::to_string(gVersion.minorVersion) + "." + std::to_string(gVersion.patchVersion);
}

bool isOperatingSystemAtLeastVersion(OperatingSystemVersion v) {
  auto now = operatingSystemVersion();
  return std::tie(now.majorVersion, now.minorVersion, now.patchVersion) >=
         std::tie(v.majorVersion, v.minorVersion, v.patchVersion);
}

void setOperatingSystemVersion(OperatingSystemVersion version, std::string versionString) {
  std::lock_guard lock(gMutex);
  gVersion = version;
  gText = std::move(versionString);
}

}  // namespace foundation
