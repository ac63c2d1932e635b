#pragma once
// A text-selection area of a card view: the card view selects the texts of
// the views under such a node with the mouse (press and drag; a secondary
// press selects the word under the pointer unless it lies in the
// selection) and tells the area what happens; the area decides what it
// reports and may ask the card view to select all or clear.
#include <QPointF>
#include <functional>
#include <optional>
#include <string>

class DCTextSelectionArea {
 public:
  virtual ~DCTextSelectionArea() = default;
  // The highlight of selected text.
  uint32_t highlight = 0x8079AFFF;

  // Mouse buttons as a bit set: 1 primary, 2 secondary. Positions in the window.
  virtual void onPointerDown(int /*buttons*/, QPointF /*window*/) {}
  virtual void onPointerUp(int /*buttons*/, QPointF /*window*/) {}
  // The selection changed: its text, none when nothing is selected.
  virtual void onSelectionChanged(const std::optional<std::string>& /*text*/) {}
  // A secondary click would open the area's context menu.
  virtual void onContextMenu() {}
  // The copy shortcut while the area holds the selection.
  virtual void onCopy() {}

  // Set by the card view that shows the area.
  std::function<void()> selectAll;
  std::function<void()> clearSelection;
};
