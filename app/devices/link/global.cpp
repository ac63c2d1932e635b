/*
 * Holds the listener lists and device values that the link module shares. Each list is a
 * function-local static, built on first use, so code that registers during static initialisation
 * finds it ready.
 */
#include "app/devices/link/global.h"

namespace device_link {

ConnectDeviceType Global::connectDeviceType = ConnectDeviceType::Pad;
double Global::deviceUid = 0.0;

ListenerSet<QeTvConfChangeListener>& Global::confListeners() {
  static ListenerSet<QeTvConfChangeListener> list;
  return list;
}
ListenerSet<QeTvManageConfChangeListerner>& Global::manageListeners() {
  static ListenerSet<QeTvManageConfChangeListerner> list;
  return list;
}
ListenerSet<QeTvMediaChangeListener>& Global::mediaListeners() {
  static ListenerSet<QeTvMediaChangeListener> list;
  return list;
}
ListenerSet<QueryMemberInfoListener>& Global::queryMemberInfoListener() {
  static ListenerSet<QueryMemberInfoListener> list;
  return list;
}
ListenerSet<CreateConfListener>& Global::createConfListeners() {
  static ListenerSet<CreateConfListener> list;
  return list;
}

// A listener that is not in the list is ignored. One that was added twice needs two calls, since
// each takes out one entry.
void Global::unregisterQeTvConfChangeListener(QeTvConfChangeListener* listener) {
  confListeners().remove(listener);
}
void Global::unregisterCreateConfListener(CreateConfListener* listener) {
  createConfListeners().remove(listener);
}
void Global::unregisterQeTvMediaChangeListener(QeTvMediaChangeListener* listener) {
  mediaListeners().remove(listener);
}
void Global::unregisterQeTvManageListener(QeTvManageConfChangeListerner* listener) {
  manageListeners().remove(listener);
}

// Clearing drops the pointers and leaves the listeners themselves alone, as the lists do not own
// them. If it happens during a walk, the remaining listeners of the snapshot are skipped.
void Global::reset() {
  confListeners().clear();
  manageListeners().clear();
  mediaListeners().clear();
  queryMemberInfoListener().clear();
  createConfListeners().clear();
  connectDeviceType = ConnectDeviceType::Pad;
  deviceUid = 0.0;
}

}  // namespace device_link
