/*
 * Keeps a table of observers and delivers a notification by collecting the matching ones under the
 * lock, then calling them with the lock released. Tokens count up from 1 and key an ordered map,
 * so walking the map also gives the order of adding.
 */
#include "casting/session/notification_center.h"

#include <map>
#include <mutex>
#include <vector>

namespace casting {

struct NotificationCenter::Impl {
  std::mutex mutex;
  Token next = 1;
  struct Entry {
    std::string name;
    // Shared with post, so a function whose entry is erased while it runs, even by itself, stays
    // alive until it returns.
    std::shared_ptr<Observer> observer;
  };
  std::map<Token, Entry> observers;
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name,
                                                          Observer observer) {
  std::lock_guard lock(impl_->mutex);
  const Token token = impl_->next++;
  impl_->observers[token] = {name, std::make_shared<Observer>(std::move(observer))};
  return token;
}

// An unknown or already removed token is ignored. A call already under way in post is not waited
// for.
void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(impl_->mutex);
  impl_->observers.erase(token);
}

void NotificationCenter::post(const std::string& name, const defaults::Value& object) {
  // Fixed before the first call, so an observer added during this post first hears the next one.
  std::vector<std::pair<Token, std::shared_ptr<Observer>>> targets;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& [token, entry] : impl_->observers)
      if (entry.name == name) targets.emplace_back(token, entry.observer);
  }
  // Called outside the lock, so an observer can add or remove observers; one
  // removed by an earlier observer of this post is skipped.
  for (const auto& [token, observer] : targets) {
    {
      std::lock_guard lock(impl_->mutex);
      if (!impl_->observers.count(token)) continue;
    }
    (*observer)(name, object);
  }
}

}  // namespace casting
