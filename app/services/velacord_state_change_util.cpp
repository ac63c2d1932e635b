/*
 * Holds one process-wide login state and its listener list, both made at first use; a broadcast
 * updates the first and then runs the second.
 */
#include "app/services/velacord_state_change_util.h"

ZelkUserState& VelacordStateChangeUtil::currentUserState() {
  static ZelkUserState state = ZelkUserState::noChanged;
  return state;
}

ListenerList<void(ZelkUserState)>& VelacordStateChangeUtil::velacordStateChangeListener() {
  static ListenerList<void(ZelkUserState)> list;
  return list;
}

void VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState state) {
  // Stored first, so a listener that reads currentUserState() sees the new value.
  currentUserState() = state;
  velacordStateChangeListener().forEach(state);
}

void VelacordStateChangeUtil::unregisterVelacordStateChangeListener(
    const ListenerRef<void(ZelkUserState)>& listener) {
  velacordStateChangeListener().removeFirst(listener);
}
