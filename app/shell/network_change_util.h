#pragma once
// Listeners of the host's "network_change_notify".
#include <cstdint>

#include "app/services/listener_list.h"

class NetworkChangeUtil {
 public:
  static ListenerList<void(int64_t status)>& networkChangeListener();
  static void broadCastNetWorkChange(int64_t status);
  static void unregisterNetworkChangeListener(const ListenerRef<void(int64_t)>& listener);
};
