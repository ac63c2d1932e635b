#pragma once
// DOVoziInstaller: installs and removes the virtual sound device by running
// the installer script of the casting resources with the administrator
// right. An installation counts as done only when "Relay Audio" is an output
// afterwards; the script's output goes to files in a folder of the settings
// that only this user can write.
#include <string>

namespace casting {

class DOVoziInstaller {
 public:
  static constexpr const char* kScript =
      "VUVezidoCastResources.bundle/Contents/Resources/NXCastDriveInstaller.sh";
  static constexpr const char* kDeviceName = "Relay Audio";

  // Where the script's output files go; made private to this user.
  static void setLogDirectory(std::string dir);
  static bool doInstall();
  static bool doRemove();
  // True while the virtual-display driver is not there.
  static bool needsInstall();
};

}  // namespace casting
