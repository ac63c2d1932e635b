// Key names as the platform the client runs on writes them: the Mac's command key is Ctrl on
// the other desktops, so a shortcut shown in a text names the key the user presses here.
#pragma once

#include <string>

namespace key_names {

#if defined(__APPLE__)
inline constexpr bool kMacKeys = true;
#else
inline constexpr bool kMacKeys = false;
#endif

// The shortcut of the modifier with one key: "command+F" on the Mac, "Ctrl+F" elsewhere.
inline std::string shortcut(char key, bool mac = kMacKeys) {
  return std::string(mac ? "command+" : "Ctrl+") + key;
}

}  // namespace key_names
