#pragma once
// The desktop shell's login-state listeners, fed with the integer status of
// "velacord_state_change_notify". The shared module has its own class of the
// same name with typed states (app/services/velacord_state_change_util.h).
#include <cstdint>

#include "app/services/listener_list.h"

namespace shell {

class VelacordStateChangeUtil {
 public:
  static ListenerList<void(int64_t status)>& velacordStateChangeListener();
  static void broadCastVelacordStateChange(int64_t status);
  static void unregisterVelacordStateChangeListener(const ListenerRef<void(int64_t)>& listener);
};

}  // namespace shell
