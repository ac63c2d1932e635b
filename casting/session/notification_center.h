#pragma once
// The process's default notification centre: observers of a name get each
// notification of that name, with its object, on the poster's thread, in the
// order they were added. Safe to use from any thread; an observer may remove
// itself (or another) while being called.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/defaults/property_list.h"

namespace casting {

class NotificationCenter {
 public:
  using Observer = std::function<void(const std::string& name, const defaults::Value& object)>;
  using Token = uint64_t;

  static NotificationCenter& defaultCenter();
  NotificationCenter();
  ~NotificationCenter();

  // Tokens are never 0.
  Token addObserver(const std::string& name, Observer observer);
  void removeObserver(Token token);
  void post(const std::string& name, const defaults::Value& object = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace casting
