#pragma once
// DOVoziInstaller: installs and removes the virtual sound device by running
// the installer script of the casting resources with the administrator
// right. Each returns true once the script has run to its end (what the
// script did is not learned: the output list shows whether "Relay Audio" is
// there), false when the right or the root runner is refused and the script
// never ran; the script's output goes to files in a folder of the settings that
// no other local user can write.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace casting {

// The desktop services the installer's dialogs use, set by the embedding
// application (tests script them); each absent one does nothing.
struct InstallerDesktop {
  enum class AlertStyle { warning = 0, informational = 1, critical = 2 };
  struct Alert {
    std::string message, information;
    AlertStyle style = AlertStyle::warning;
    std::vector<std::string> buttons;  // in order; absent titles add none
  };
  // Shows the alert modally; the system's response.
  std::function<int64_t(const Alert&)> showModalAlert;
  // Runs an AppleScript-style text; the error's description when it fails.
  std::function<std::optional<std::string>(const std::string& script)> runScript;
  std::function<void()> terminateApplication;

  static InstallerDesktop& current();
};

class DOVoziInstaller {
 public:
  static constexpr const char* kScript =
      "VUVezidoCastResources.bundle/Contents/Resources/NXCastDriveInstaller.sh";
  static constexpr const char* kDeviceName = "Relay Audio";

  // Where the script's output files go: $XDG_STATE_HOME (else
  // ~/.local/state) + "/velacord/casting" until set, and again once set to
  // the empty text. Made private to this user when missing; one that another
  // user owns or may write to is refused, and then nothing runs.
  static void setLogDirectory(std::string dir);
  static bool doInstall();
  static bool doRemove();
  // True while the virtual-display driver is not there.
  static bool needsInstall();
  // The response of a modal alert; 0 (cancelled) when none can be shown.
  static int64_t modalAlert(const std::string& message, const std::string& information,
                            InstallerDesktop::AlertStyle style,
                            const std::optional<std::string>& button0,
                            const std::optional<std::string>& button1);
  // Asks the Finder to restart the computer, then ends the application on
  // the main queue's next turn.
  static void doQuitAndRestart();
};

}  // namespace casting
