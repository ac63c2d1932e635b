// The host's language signals. Neither reloads the accessor: a running engine keeps the language
// it was started with.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>

// Fired on the event bus for the host event "change_locale_event".
struct ChangeLocaleEvent {};

// Notifies its listeners when the host sends "language"; keeps nothing of the code.
class CurrentLocale {
 public:
  using Listener = std::function<void()>;

  static CurrentLocale& instance();

  std::size_t addListener(Listener listener);
  void removeListener(std::size_t id);
  void setLanguage(std::string_view languageCode);

 private:
  std::map<std::size_t, Listener> listeners_;
  std::size_t nextId_ = 1;
};
