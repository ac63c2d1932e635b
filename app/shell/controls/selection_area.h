#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/controls/selectable.h"
#include "app/shell/controls/selection_registrar.h"

// A region whose content can be selected with the mouse and copied. Its
// participants (`Selectable`s among its descendants) register with it; the
// area turns pointer and key input into selection events for them and copies
// their selected contents, joined in reading order, as plain text.
//
// Mouse: press starts, drag moves the end, Shift+press extends, double-click
// selects the unit under the pointer. Keys: select all, copy, Shift+arrows
// extend the end edge by a unit (left, right) or a line (up, down).
class SelectionArea : public QWidget, public SelectionRegistrar {
 public:
  explicit SelectionArea(QWidget* parent = nullptr);
  ~SelectionArea() override;

  void add(Selectable* selectable) override;
  void remove(Selectable* selectable) override;

  const std::vector<Selectable*>& selectables() const { return selectables_; }
  // Top to bottom; participants whose rows overlap count as one line, left to right.
  std::vector<Selectable*> selectablesInReadingOrder() const;

  void startSelection(QPointF globalPosition);
  void extendSelection(QPointF globalPosition);
  void selectWordAt(QPointF globalPosition);
  void selectAll();
  void clearSelection();
  void extendByUnit(bool forward);
  void extendByLine(bool forward);

  bool hasSelection() const;
  // The selected contents of all participants in reading order.
  std::string selectedText() const;
  // Puts `selectedText` on the clipboard; an empty selection leaves it alone.
  void copySelection() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void dispatchToAll(const SelectionEvent& event);
  void dispatchEndEdge(QPointF globalPosition);
  void extend(const SelectionEvent& event, bool forward);
  QRectF globalRect(Selectable* selectable) const;

  std::vector<Selectable*> selectables_;
  Selectable* endHolder_ = nullptr;  // where an extension by keys continues
  bool dragging_ = false;
};
