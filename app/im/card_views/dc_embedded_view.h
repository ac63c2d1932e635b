#pragma once
// A real widget inside a card (an edit box, a chip field): the card lays it
// out like any view and shows the widget in the box it got. The widget and
// what the user did in it live in this object, which the card logic keeps
// across rebuilds of the card under the element's key, so that typing,
// focus and the caret survive a rebuild.
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

class DynamicCardLogic;

// What a view of a card keeps across rebuilds of the card.
class DCViewState {
 public:
  virtual ~DCViewState() = default;
};

class DCEmbeddedView : public DCViewState {
 public:
  ~DCEmbeddedView() override;
  // The widget, made on first use; it lives as long as this object unless
  // the card view that shows it goes first.
  QWidget* widget();
  bool hasWidget() const { return !widget_.isNull(); }
  // The box the widget needs at `width`.
  virtual QSizeF sizeFor(double width) = 0;
  // Set by the card view that shows the widget: a change of the size it
  // needs lays the card out again.
  std::function<void()> changed;
  void notifyChanged() const {
    // A copy: the layout that follows sets `changed` anew.
    if (auto f = changed) f();
  }

 protected:
  virtual QWidget* createWidget() = 0;

 private:
  QPointer<QWidget> widget_;
};

// The view states (embedded views among them) of one card by key, for the card's life.
class DCViewStates {
 public:
  // The state under `key`, made by `make` when there is none (or it is of
  // another kind); a fresh one without a card logic.
  template <typename T>
  static std::shared_ptr<T> obtain(DynamicCardLogic* logic, const std::string& key,
                                   const std::function<std::shared_ptr<T>()>& make) {
    auto* states = of(logic);
    if (!states) return make();
    auto& slot = states->states_[key];
    auto typed = std::dynamic_pointer_cast<T>(slot);
    if (!typed) {
      typed = make();
      slot = typed;
    }
    return typed;
  }
  // The state under `key` when there is one of that kind.
  template <typename T>
  static std::shared_ptr<T> find(DynamicCardLogic* logic, const std::string& key) {
    auto* states = of(logic);
    if (!states) return nullptr;
    auto found = states->states_.find(key);
    return found == states->states_.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
  }
  size_t size() const { return states_.size(); }

 private:
  static DCViewStates* of(DynamicCardLogic* logic);
  std::map<std::string, std::shared_ptr<DCViewState>> states_;
};
