/*
 * Keeps callbacks under increasing ids and calls them in that order for every language signal,
 * whatever the code.
 */
#include "app/l10n/current_locale.h"

#include <vector>

CurrentLocale& CurrentLocale::instance() {
  static CurrentLocale sInstance;
  return sInstance;
}

std::size_t CurrentLocale::addListener(Listener listener) {
  const std::size_t id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void CurrentLocale::removeListener(std::size_t id) { listeners_.erase(id); }

void CurrentLocale::setLanguage(std::string_view) {
  // A listener may remove itself while being told.
  std::vector<Listener> snapshot;
  // Copying also means that a listener removed during the round is still called in it.
  for (const auto& [id, listener] : listeners_) snapshot.push_back(listener);
  for (const auto& listener : snapshot) listener();
}
