/*
 * Places a non-text view under a parent, wrapped for selection only when the parent is, or lies
 * inside, a selection area.
 */
#include "app/shell/controls/selectable_adapter.h"

#include "app/shell/controls/json_info_extend_text.h"
#include "app/shell/controls/render_selectable_adapter.h"
#include "app/shell/controls/selection_registrar.h"

QWidget* SelectableAdapter::build(QWidget* parent) const {
  SelectionRegistrar* registrar = SelectionRegistrar::of(parent);
  if (!registrar) {
    // setParent hides a widget, so the child has to be shown again afterwards.
    if (child) child->setParent(parent);
    return child;
  }
  return new RenderSelectableAdapter(*this, registrar, parent);
}

// The text is computed here, so later changes to `info` don't reach the copy.
JsonInfoSelectableAdapter::JsonInfoSelectableAdapter(QWidget* child,
                                                     const nlohmann::ordered_json& info,
                                                     std::optional<QColor> selectColor)
    : SelectableAdapter{child, jsonInfoText(info), selectColor} {}
