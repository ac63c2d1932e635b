/*
 * Forwards script preferences to the store that controller_hooks reports; the pointer is fetched
 * anew on each call and not kept, so these functions hold no state of their own.
 */
#include "areffect/engine/base/config/shared_preference.h"

#include "areffect/engine/bridge/controller_hooks.h"

namespace ae {

void SharedPreference::set_value(int kind, const std::string& key, const std::string& value) {
  if (ARPreferenceInterface* store = controller_hooks::preference_store()) {
    store->set_value(kind, key, value);
  }
}

std::string SharedPreference::get_value(int kind, const std::string& key) {
  ARPreferenceInterface* store = controller_hooks::preference_store();
  return store != nullptr ? store->get_value(kind, key) : std::string();
}

}  // namespace ae
