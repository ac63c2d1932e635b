#pragma once
// The window's haptic feedback. A desktop has no actuator of its own: an
// impact goes to the installed player (a device layer, a test's recorder)
// and is otherwise felt by nobody.
#include <functional>

namespace engine {

enum class HapticImpact { light, medium, heavy };

using HapticPlayer = std::function<void(HapticImpact)>;

// The player every impact goes to; empty on this platform by default.
inline HapticPlayer& hapticPlayer() {
  static HapticPlayer player;
  return player;
}

inline void playHapticImpact(HapticImpact impact) {
  if (const HapticPlayer& player = hapticPlayer()) player(impact);
}

}  // namespace engine
