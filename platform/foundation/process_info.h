#pragma once
// The running system's version, settable so one machine can play every
// system version the proxy chooses between.
#include <string>

namespace foundation {

struct OperatingSystemVersion {
  int majorVersion = 13;
  int minorVersion = 0;
  int patchVersion = 0;
};

OperatingSystemVersion operatingSystemVersion();
// "Version 10.15.7 (Build ...)" in the platform's form, from the version set.
std::string operatingSystemVersionString();
bool isOperatingSystemAtLeastVersion(OperatingSystemVersion version);
// Process-wide; tests set it and put it back.
void setOperatingSystemVersion(OperatingSystemVersion version, std::string versionString = {});

}  // namespace foundation
