#pragma once
// The client's login state as the shared module knows it, with its listeners.
#include "app/services/listener_list.h"

enum class ZelkUserState {
  unlogin,
  logging,
  loggedin,
  offline,
  retrying,
  retryCounting,
  noChanged
};

class VelacordStateChangeUtil {
 public:
  // noChanged until the first login-state event.
  static ZelkUserState& currentUserState();
  static ListenerList<void(ZelkUserState)>& velacordStateChangeListener();
  static void broadCastVelacordStateChange(ZelkUserState state);
  static void unregisterVelacordStateChangeListener(
      const ListenerRef<void(ZelkUserState)>& listener);
};
