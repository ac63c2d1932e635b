#pragma once
// The engine's broadcast of typed records. Listeners subscribe by record type;
// a fired record reaches the listeners subscribed when it was fired, in a
// later turn of the loop, so the firing code has finished before any
// listener runs.
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class EventBus {
 private:
  struct Listener {
    std::function<void(const void*)> call;
    bool active = true;
  };
  struct Listeners {
    std::map<std::type_index, std::vector<std::shared_ptr<Listener>>> byType;
  };

 public:
  // Listens until cancelled or destroyed.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        cancel();
        listeners_ = std::move(other.listeners_);
        listener_ = std::move(other.listener_);
        type_ = other.type_;
      }
      return *this;
    }
    ~Subscription() { cancel(); }
    void cancel();
    bool active() const;

   private:
    friend class EventBus;
    std::weak_ptr<Listeners> listeners_;
    std::weak_ptr<Listener> listener_;
    std::type_index type_ = typeid(void);
  };

  EventBus() : listeners_(std::make_shared<Listeners>()) {}

  template <typename T>
  [[nodiscard]] Subscription on(std::function<void(const T&)> listener) {
    auto entry = std::make_shared<Listener>();
    entry->call = [listener = std::move(listener)](const void* record) {
      listener(*static_cast<const T*>(record));
    };
    listeners_->byType[typeid(T)].push_back(entry);
    Subscription subscription;
    subscription.listeners_ = listeners_;
    subscription.listener_ = entry;
    subscription.type_ = typeid(T);
    return subscription;
  }

  template <typename T>
  void fire(T record) {
    fireErased(typeid(T), std::make_shared<const T>(std::move(record)));
  }

  size_t listenerCount(std::type_index type) const;

 private:
  void fireErased(std::type_index type, std::shared_ptr<const void> record);

  std::shared_ptr<Listeners> listeners_;
};
