/*
 * Finds a menu row by its exact label text, climbing from a matching label to the nearest row
 * container below the menu; a label without one is passed over, and null means no row was found.
 */
#include "app/meeting/bars/tests/bars_test_support.h"

#include "app/shell/controls/desktop_hover_button.h"

QWidget* BarsTest::row(QWidget* menu, const QString& text) {
  for (auto* child : menu->findChildren<QWidget*>()) {
    // The labels' class has no meta-object of its own.
    auto* label = dynamic_cast<OneLineText*>(child);
    if (!label || label->text() != text) continue;
    for (QWidget* w = label->parentWidget(); w && w != menu; w = w->parentWidget()) {
      if (w->objectName() == "MenuItemWidget" || w->objectName() == "CommonHoverMenuItemContainer")
        return w;
    }
  }
  return nullptr;
}
