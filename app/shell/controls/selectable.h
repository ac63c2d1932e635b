#pragma once

#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

#include "app/shell/controls/selection_event.h"
#include "app/shell/controls/selection_geometry.h"

class LayerLink;
class QWidget;

// A participant of a selection area. Views that can be selected (the adapter
// around non-text views, rich-text paragraphs, card text) implement this and
// register with the `SelectionRegistrar` found above them.
class Selectable {
 public:
  virtual ~Selectable() = default;

  virtual SelectionResult dispatchSelectionEvent(const SelectionEvent& event) = 0;
  // The selected content as plain text, or nothing while nothing is selected.
  virtual std::optional<SelectedContent> getSelectedContent() const = 0;
  // The current selection geometry.
  virtual const SelectionGeometry& value() const = 0;
  // Rectangles that hold the content, in the participant's coordinates.
  virtual std::vector<QRectF> boundingBoxes() const = 0;
  virtual int addListener(std::function<void()> listener) = 0;
  virtual void removeListener(int id) = 0;
  // Links for the selection handles; either may be null.
  virtual void pushHandleLayers(LayerLink* startHandle, LayerLink* endHandle) = 0;
  // The widget the participant paints in: its coordinates are the participant's.
  virtual QWidget* selectableWidget() = 0;
};
