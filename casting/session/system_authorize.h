#pragma once
// NXSystemAuthorize: whether this process may record the screen and the
// microphone, asking the system and opening its settings. On this desktop the
// window server is the X server: a process may record the screen when the
// server lists another running program's titled window to it, or when a
// one-pixel capture of the main screen succeeds. The microphone is allowed
// when the default PulseAudio input opens for capture. The settings panes are
// asked of the desktop's URL opener (xdg-open). Stateless; any thread.
#include <optional>
#include <string>

namespace casting {

class NXSystemAuthorize {
 public:
  static bool canRecordScreen();
  static bool canRecordScreenNew();
  // The window-name test alone; writes the proving window's executable name
  // to the system log.
  static bool canRecord();
  static void showScreenRecordingPrompt();
  // True when the desktop opened the pane's address.
  static bool openSystemSettingRecordScreenAuthorize();
  static bool canRecordAudio();
  static bool openSystemSettingRecordAudioAuthorize();

  // Dotted versions compared part by part, missing parts as 0; an absent or
  // unreadable version counts as the newest system.
  static bool systemVersionAtLeast(const std::optional<std::string>& version, int major, int minor);
};

}  // namespace casting
