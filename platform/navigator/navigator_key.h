#pragma once
// The global key of a navigator: a handle through which code anywhere in the
// engine reaches the navigator that holds the key, and its overlay, while it
// is mounted.
#include <QObject>
#include <QPointer>
#include <memory>

namespace nav {

class NavigatorKey {
 public:
  // A new key, held by no navigator yet.
  NavigatorKey() : slot_(std::make_shared<Slot>()) {}

  // The navigator (a nav::Navigator) holding the key; null when none is mounted.
  QObject* currentState() const { return slot_->navigator.data(); }
  // Its overlay layer, the context for toasts and dialogs; null when none.
  QObject* overlayContext() const { return slot_->navigator ? slot_->overlay.data() : nullptr; }

  bool operator==(const NavigatorKey& other) const { return slot_ == other.slot_; }

  // For the navigator that takes the key.
  void attach(QObject* navigator, QObject* overlay) const {
    slot_->navigator = navigator;
    slot_->overlay = overlay;
  }

 private:
  struct Slot {
    QPointer<QObject> navigator;
    QPointer<QObject> overlay;
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace nav
