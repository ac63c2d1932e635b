/*
 * Declares a Qt widget that is also a Selectable, so a selection registrar can hold the same
 * object that the widget tree lays out and paints. Selection events enter through
 * dispatchSelectionEvent, and their result is kept as two optional edges plus a geometry held in a
 * notifier. Text, colour rule and registrar come from a SelectableAdapter configuration, given
 * first to the constructor and later to updateRenderObject.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "app/shell/controls/selectable.h"
#include "app/shell/controls/selectable_adapter.h"
#include "app/shell/controls/value_notifier.h"

class LayerLink;
class SelectionRegistrar;

// The adapter inside a selection area: takes its child's size, paints the child
// and, while selected, covers it wholly with the selection colour.
class RenderSelectableAdapter : public QWidget, public Selectable {
 public:
  RenderSelectableAdapter(const SelectableAdapter& config, SelectionRegistrar* registrar,
                          QWidget* parent);
  ~RenderSelectableAdapter() override;

  // Applies a rebuilt configuration: colour rule, registrar and text again.
  void updateRenderObject(const SelectableAdapter& config);

  SelectionRegistrar* registrar() const { return registrar_; }
  const std::string& text() const { return text_; }
  QColor selectionColor() const { return selectionColor_; }
  QWidget* child() const { return child_; }
  std::optional<QPointF> startEdge() const { return startEdge_; }
  std::optional<QPointF> endEdge() const { return endEdge_; }

  SelectionResult dispatchSelectionEvent(const SelectionEvent& event) override;
  std::optional<SelectedContent> getSelectedContent() const override;
  // Hands out the geometry last stored in the notifier; nothing is computed on a read.
  const SelectionGeometry& value() const override { return geometry_.value(); }
  std::vector<QRectF> boundingBoxes() const override;
  int addListener(std::function<void()> listener) override;
  void removeListener(int id) override;
  void pushHandleLayers(LayerLink* startHandle, LayerLink* endHandle) override;
  QWidget* selectableWidget() override { return this; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Only declared here, because the class holds just a pointer to it.
  class Highlight;
  void setRegistrar(SelectionRegistrar* registrar);
  void setChild(QWidget* child);
  QColor colorFor(const SelectableAdapter& config) const;
  SelectionResult updateEdge(const SelectionEvent& event, bool isEnd);
  SelectionResult storeExtension(QPointF newEdge, bool isEnd, bool forward);
  void recomputeGeometry();
  void updateHandleLinks();
  QRectF box() const;

  SelectionRegistrar* registrar_ = nullptr;
  std::string text_;
  QColor selectionColor_;
  // Becomes null by itself when the child widget is destroyed, so child() can return null.
  QPointer<QWidget> child_;
  Highlight* highlight_ = nullptr;
  ValueNotifier<SelectionGeometry> geometry_{SelectionGeometry{}};
  int repaintListener_ = 0;
  // Optional because every point, (0, 0) included, is a possible edge position; an empty value
  // means that no edge is set.
  std::optional<QPointF> startEdge_;
  std::optional<QPointF> endEdge_;
  LayerLink* startHandle_ = nullptr;
  LayerLink* endHandle_ = nullptr;
};
