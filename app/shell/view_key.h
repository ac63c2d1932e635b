#pragma once
// The key of a view: a handle through which code anywhere in the engine
// reaches the widget that carries it, while that widget lives. A copy of a
// key is the same key, so a state holder can make one and hand it to the
// view that will carry it.
#include <QPointer>
#include <QWidget>
#include <memory>

class ViewKey {
 public:
  // A new key, carried by no widget yet.
  ViewKey() : slot_(std::make_shared<QPointer<QWidget>>()) {}

  // The widget carrying the key; null before one takes it and after it is gone.
  QWidget* currentWidget() const { return slot_->data(); }
  // For the view that takes the key; a later widget replaces the earlier one.
  void attach(QWidget* widget) const { *slot_ = widget; }

  bool operator==(const ViewKey& other) const { return slot_ == other.slot_; }

 private:
  std::shared_ptr<QPointer<QWidget>> slot_;
};
