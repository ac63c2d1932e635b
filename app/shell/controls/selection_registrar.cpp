/*
 * Finds the nearest registrar by walking up the parents, starting with the widget itself.
 */
#include "app/shell/controls/selection_registrar.h"

#include <QWidget>

SelectionRegistrar* SelectionRegistrar::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    // A cross-cast: QWidget and SelectionRegistrar are unrelated bases, so only dynamic_cast can
    // get from one to the other.
    if (auto* registrar = dynamic_cast<SelectionRegistrar*>(const_cast<QWidget*>(w))) {
      return registrar;
    }
  }
  return nullptr;
}
