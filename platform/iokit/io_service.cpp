#include "platform/iokit/io_service.h"

namespace iokit {

uint64_t Service::addInterest(dispatch::Queue& queue, Interest handler) {
  std::lock_guard lock(mutex_);
  const uint64_t id = next_++;
  interests_[id] = {&queue, std::make_shared<Interest>(std::move(handler))};
  return id;
}

void Service::removeInterest(uint64_t id) {
  std::lock_guard lock(mutex_);
  interests_.erase(id);
}

void Service::message(uint32_t messageType, uint64_t argument) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : interests_) {
    std::weak_ptr<Interest> handler = entry.second;
    entry.first->async([handler, messageType, argument] {
      // A registration removed in the meantime hears nothing.
      if (auto h = handler.lock()) (*h)(messageType, argument);
    });
  }
}

Registry& Registry::shared() {
  static Registry* registry = new Registry();
  return *registry;
}

void Registry::publish(const std::string& className, std::shared_ptr<Service> service) {
  std::lock_guard lock(mutex_);
  services_.emplace(className, std::move(service));
}

void Registry::withdraw(const std::string& className) {
  std::lock_guard lock(mutex_);
  services_.erase(className);
}

std::shared_ptr<Service> Registry::firstMatching(const std::string& className) const {
  std::lock_guard lock(mutex_);
  auto it = services_.find(className);
  return it == services_.end() ? nullptr : it->second;
}

std::vector<ActiveDisplay> Registry::activeDisplays() const {
  std::lock_guard lock(mutex_);
  return displays_;
}

void Registry::setActiveDisplays(std::vector<ActiveDisplay> displays) {
  std::lock_guard lock(mutex_);
  displays_ = std::move(displays);
}

}  // namespace iokit
