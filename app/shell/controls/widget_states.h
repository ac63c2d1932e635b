#pragma once

#include <QColor>
#include <functional>
#include <initializer_list>

enum class WidgetState : unsigned {
  hovered = 1u << 0,
  focused = 1u << 1,
  pressed = 1u << 2,
  dragged = 1u << 3,
  disabled = 1u << 4,
};

// The interaction states a control is in, used to resolve colours and cursors.
class WidgetStates {
 public:
  WidgetStates() = default;
  WidgetStates(std::initializer_list<WidgetState> states) {
    for (WidgetState s : states) add(s);
  }
  bool contains(WidgetState s) const { return (bits_ & static_cast<unsigned>(s)) != 0; }
  WidgetStates& add(WidgetState s) {
    bits_ |= static_cast<unsigned>(s);
    return *this;
  }
  bool operator==(const WidgetStates&) const = default;

 private:
  unsigned bits_ = 0;
};

// A colour that may depend on the control's states.
class StateColor {
 public:
  StateColor(QColor color) : resolve_([color](const WidgetStates&) { return color; }) {}
  explicit StateColor(std::function<QColor(const WidgetStates&)> resolve)
      : resolve_(std::move(resolve)) {}
  QColor resolve(const WidgetStates& states) const { return resolve_(states); }

 private:
  std::function<QColor(const WidgetStates&)> resolve_;
};
