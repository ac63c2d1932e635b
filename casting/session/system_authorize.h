#pragma once
// NXSystemAuthorize: whether this process may record the screen and the
// microphone, asking the system and opening its settings when it has them.
// This desktop grants both to every process (X11 capture and PulseAudio
// sources need no grant), so each test answers from the system version alone
// and there is no settings pane to open. Stateless; any thread.
#include <optional>
#include <string>

namespace casting {

class NXSystemAuthorize {
 public:
  static bool canRecordScreen();
  static bool canRecordScreenNew();
  static bool canRecord();
  static void showScreenRecordingPrompt();
  // False: no settings pane holds these grants here.
  static bool openSystemSettingRecordScreenAuthorize();
  static bool canRecordAudio();
  static bool openSystemSettingRecordAudioAuthorize();

  // Dotted versions compared part by part, missing parts as 0; an absent or
  // unreadable version counts as the newest system.
  static bool systemVersionAtLeast(const std::optional<std::string>& version, int major, int minor);
};

}  // namespace casting
