/*
 * Holds one process-wide list of shared listeners and tells them each event synchronously, in the
 * caller's own call.
 */
#include "app/shell/window_manager.h"

#include <algorithm>

namespace {

std::vector<std::shared_ptr<WindowListener>>& listenerList() {
  static std::vector<std::shared_ptr<WindowListener>> list;
  return list;
}

}  // namespace

void WindowManager::onWindowManagerEvent(const std::string& event) {
  if (listenerList().empty()) return;
  // A copy: a listener may add or remove listeners while it is told.
  const auto current = listenerList();
  // The copied pointers keep listeners alive during the loop; one removed meanwhile still gets
  // this event.
  for (const auto& listener : current) listener->onWindowEvent(event);
}

void WindowManager::addListener(std::shared_ptr<WindowListener> listener) {
  // Null is dropped because the loop calls without checking; a listener added twice is told twice.
  if (listener) listenerList().push_back(std::move(listener));
}

void WindowManager::removeListener(const std::shared_ptr<WindowListener>& listener) {
  auto& list = listenerList();
  // Takes out all entries of that listener, duplicates included.
  list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

const std::vector<std::shared_ptr<WindowListener>>& WindowManager::listeners() {
  return listenerList();
}
