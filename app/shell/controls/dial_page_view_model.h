#pragma once
// State of the dial pad page: the keys dialled so far and the key shown as
// pressed. Each dialled key also goes to the window that opened the pad.
#include <optional>
#include <string>

#include "app/services/listener_list.h"

class DialPageViewModel {
 public:
  std::string inputKeyNum;
  std::optional<std::string> tapDownKey;

  void changeTapDownKey(std::optional<std::string> key);
  void addKeyNum(const std::string& key);
  void updateInputNum(std::optional<std::string> text);

  void addListener(const ListenerRef<void()>& listener) { listeners_.add(listener); }
  void removeListener(const ListenerRef<void()>& listener) { listeners_.removeFirst(listener); }
  void dispose() { listeners_.clear(); }

 private:
  void notifyListeners() { listeners_.forEach(); }
  ListenerList<void()> listeners_;
};
