#pragma once
// Signals and slots of the real-time base library, single-threaded: a signal calls its
// listeners synchronously on the thread that emits it, and a listener that derives from
// has_slots is disconnected from every signal when it is destroyed. Listeners may connect or
// disconnect during an emission; one disconnected then is not called any more.
#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace sigslot {

class has_slots;

class signal_base {
 public:
  virtual ~signal_base() = default;
  virtual void slot_disconnect(has_slots* slot) = 0;
};

class has_slots {
 public:
  has_slots() = default;
  has_slots(const has_slots&) = delete;
  has_slots& operator=(const has_slots&) = delete;
  virtual ~has_slots() { disconnect_all(); }

  void signal_connect(signal_base* sender) {
    if (std::find(senders_.begin(), senders_.end(), sender) == senders_.end()) {
      senders_.push_back(sender);
    }
  }
  void signal_disconnect(signal_base* sender) { senders_.remove(sender); }
  void disconnect_all() {
    std::list<signal_base*> senders;
    senders.swap(senders_);
    for (signal_base* sender : senders) sender->slot_disconnect(this);
  }

 private:
  std::list<signal_base*> senders_;
};

template <class... Args>
class signal : public signal_base {
 public:
  signal() = default;
  signal(const signal&) = delete;
  signal& operator=(const signal&) = delete;
  ~signal() override { disconnect_all(); }

  template <class T>
  void connect(T* target, void (T::*method)(Args...)) {
    auto connection = std::make_shared<Connection>();
    connection->target = target;
    connection->call = [target, method](Args... args) { (target->*method)(args...); };
    connections_.push_back(std::move(connection));
    target->signal_connect(this);
  }

  // Removes every connection of `target`.
  void disconnect(has_slots* target) {
    slot_disconnect(target);
    target->signal_disconnect(this);
  }

  void disconnect_all() {
    for (auto& connection : connections_) {
      connection->target->signal_disconnect(this);
      connection->target = nullptr;
    }
    connections_.clear();
  }

  bool is_empty() const { return connections_.empty(); }

  void emit(Args... args) {
    // A copy, so that listeners may change the connections meanwhile.
    const std::vector<std::shared_ptr<Connection>> current = connections_;
    for (const auto& connection : current) {
      if (connection->target) connection->call(args...);
    }
  }
  void operator()(Args... args) { emit(args...); }

  void slot_disconnect(has_slots* target) override {
    for (auto& connection : connections_) {
      if (connection->target == target) connection->target = nullptr;
    }
    std::erase_if(connections_, [](const auto& c) { return c->target == nullptr; });
  }

 private:
  struct Connection {
    has_slots* target = nullptr;
    std::function<void(Args...)> call;
  };
  std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace sigslot
