#include "app/im/card_views/dc_embedded_view.h"

#include "app/im/cards/dynamic_card_logic.h"

DCEmbeddedView::~DCEmbeddedView() {
  // Not at once: the widget may be inside one of its own event handlers.
  if (widget_) widget_->deleteLater();
}

QWidget* DCEmbeddedView::widget() {
  if (!widget_) widget_ = createWidget();
  return widget_;
}

DCViewStates* DCViewStates::of(DynamicCardLogic* logic) {
  return logic ? &logic->viewStates : nullptr;
}
