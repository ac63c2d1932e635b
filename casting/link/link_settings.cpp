/*
 * Overlays built-in link values with user defaults, checking each entry on its own, so an
 * unsuitable one leaves its built-in value standing.
 */
#include "casting/link/link_settings.h"

#include "platform/defaults/user_defaults.h"

namespace casting {

LinkSettings LinkSettings::builtIn() { return {0x5C, "GLIMMER_CASTKEY"}; }

LinkSettings LinkSettings::current() {
  LinkSettings s = builtIn();
  auto& store = defaults::UserDefaults::standard();
  if (auto mask = store.object("MVTolmMediaKeyMask"); mask && mask->isInt())
    s.mediaKeyMask = static_cast<uint8_t>(mask->intValue());
  // At most 63 characters pass, leaving room for a terminating zero in the 64-byte password field
  // of the pairing state.
  if (auto pw = store.string("MVTolmDefaultPairingPassword"); pw && !pw->empty() && pw->size() < 64)
    s.defaultPairingPassword = *pw;
  return s;
}

}  // namespace casting
