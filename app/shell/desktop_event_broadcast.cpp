#include "app/shell/desktop_event_broadcast.h"

std::map<std::string, ListenerList<NativeEventSignature>>&
DesktopEventBroadcast::onNativeEventMap() {
  static std::map<std::string, ListenerList<NativeEventSignature>> map;
  return map;
}

ListenerList<void()>& DesktopEventBroadcast::onClickCloseWindows() {
  static ListenerList<void()> list;
  return list;
}

ListenerList<WirelessEventSignature>& DesktopEventBroadcast::onWirelessEventList() {
  static ListenerList<WirelessEventSignature> list;
  return list;
}

void DesktopEventBroadcast::registerNativeEvent(const std::string& name,
                                                const NativeEventHandler& handler) {
  onNativeEventMap()[name].addOnce(handler);
}

void DesktopEventBroadcast::registerNativeEvents(const std::vector<std::string>& names,
                                                 const NativeEventHandler& handler) {
  for (const auto& name : names) registerNativeEvent(name, handler);
}

void DesktopEventBroadcast::unRegisterNativeEvent(const std::string& name,
                                                  const NativeEventHandler& handler) {
  auto& map = onNativeEventMap();
  auto it = map.find(name);
  if (it == map.end()) return;
  it->second.removeFirst(handler);
  if (it->second.empty()) map.erase(it);
}

void DesktopEventBroadcast::unRegisterNativeEvents(const std::vector<std::string>& names,
                                                   const NativeEventHandler& handler) {
  for (const auto& name : names) unRegisterNativeEvent(name, handler);
}

void DesktopEventBroadcast::clearNativeEvent(const std::string& name) {
  onNativeEventMap().erase(name);
}

void DesktopEventBroadcast::clearNativeEvents(const std::vector<std::string>& names) {
  for (const auto& name : names) clearNativeEvent(name);
}

bool DesktopEventBroadcast::isNativeEventExist(const std::string& name) {
  return onNativeEventMap().count(name) != 0;
}

channels::EncodableValue DesktopEventBroadcast::fireNativeEvent(
    const std::string& name, const std::optional<std::string>& params) {
  auto& map = onNativeEventMap();
  auto it = map.find(name);
  if (it == map.end()) return {};
  // A handler may unregister itself or others, even the whole name, while the
  // walk goes on: it walks a copy and skips what is no longer registered.
  const auto handlers = it->second.snapshot();
  channels::EncodableValue last;
  for (const auto& handler : handlers) {
    auto live = map.find(name);
    if (live == map.end() || !live->second.contains(handler)) continue;
    last = (*handler)(name, params);
  }
  return last;
}

void DesktopEventBroadcast::registerCloseWindowListener(const CloseWindowListener& listener) {
  onClickCloseWindows().add(listener);
}

void DesktopEventBroadcast::unRegisterCloseWindowListener(const CloseWindowListener& listener) {
  onClickCloseWindows().removeFirst(listener);
}

bool DesktopEventBroadcast::fireWindowCloseEvent() {
  const bool any = !onClickCloseWindows().empty();
  onClickCloseWindows().forEach();
  return any;
}

void DesktopEventBroadcast::registerWirelessListener(const WirelessEventListener& listener) {
  onWirelessEventList().add(listener);
}

void DesktopEventBroadcast::unRegisterWirelessListener(const WirelessEventListener& listener) {
  onWirelessEventList().removeFirst(listener);
}

channels::EncodableValue DesktopEventBroadcast::fireWirelessEvent(
    const nlohmann::ordered_json& payload) {
  channels::EncodableValue last;
  onWirelessEventList().forEachResult(
      [&](channels::EncodableValue result) { last = std::move(result); }, payload);
  return last;
}
