#pragma once

class QWidget;
class Selectable;

// What participants register with: the selection area they sit in.
class SelectionRegistrar {
 public:
  virtual ~SelectionRegistrar() = default;
  virtual void add(Selectable* selectable) = 0;
  virtual void remove(Selectable* selectable) = 0;

  // The registrar of the nearest selection area holding `widget`, or null
  // outside any selection area.
  static SelectionRegistrar* of(const QWidget* widget);
};
