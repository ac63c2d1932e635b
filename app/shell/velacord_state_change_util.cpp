/*
 * Keeps one list of status listeners for the whole process, built on first use; a broadcast passes
 * its integer to that list, and removal takes out the first match.
 */
#include "app/shell/velacord_state_change_util.h"

namespace shell {

ListenerList<void(int64_t)>& VelacordStateChangeUtil::velacordStateChangeListener() {
  static ListenerList<void(int64_t)> list;
  return list;
}

void VelacordStateChangeUtil::broadCastVelacordStateChange(int64_t status) {
  velacordStateChangeListener().forEach(status);
}

void VelacordStateChangeUtil::unregisterVelacordStateChangeListener(
    const ListenerRef<void(int64_t)>& listener) {
  velacordStateChangeListener().removeFirst(listener);
}

}  // namespace shell
