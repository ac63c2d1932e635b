#include "app/shell/network_change_util.h"

ListenerList<void(int64_t)>& NetworkChangeUtil::networkChangeListener() {
  static ListenerList<void(int64_t)> list;
  return list;
}

void NetworkChangeUtil::broadCastNetWorkChange(int64_t status) {
  networkChangeListener().forEach(status);
}

void NetworkChangeUtil::unregisterNetworkChangeListener(
    const ListenerRef<void(int64_t)>& listener) {
  networkChangeListener().removeFirst(listener);
}
