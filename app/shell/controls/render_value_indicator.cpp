/*
 * Keeps a transparent widget stretched over its parent and on top of its siblings, and has it run
 * the closure that the slider stored while painting.
 */
#include "app/shell/controls/render_value_indicator.h"

#include <QEvent>
#include <QPainter>

#include "app/shell/controls/custom_slider.h"

RenderValueIndicator::RenderValueIndicator(CustomSliderState& state, QWidget* overlay)
    : QWidget(overlay),
      state_(&state),
      animation_(std::make_unique<CurvedAnimation>(state.valueIndicatorController(),
                                                   Curves::standardEasing)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Two sources cause repaints: this animation changes the indicator itself, and the position
  // controller below moves it along with the thumb.
  animationListener_ = animation_->addListener([this] { update(); });
  positionListener_ = state.positionController().addListener([this] { update(); });
  setGeometry(overlay->rect());
  overlay->installEventFilter(this);
  raise();
  show();
}

RenderValueIndicator::~RenderValueIndicator() {
  animation_->removeListener(animationListener_);
  // The position controller belongs to the state, which may already be gone; the QPointer is null
  // then.
  if (state_) state_->positionController().removeListener(positionListener_);
}

bool RenderValueIndicator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // A newly added child is stacked on top, so the indicator has to be raised again.
    if (event->type() == QEvent::ChildAdded) raise();
  }
  return QWidget::eventFilter(watched, event);
}

void RenderValueIndicator::paintEvent(QPaintEvent*) {
  // Without a stored closure there is nothing to draw, as before the slider first paints with its
  // indicator showing.
  if (!state_ || !state_->paintValueIndicator) return;
  QPainter painter(this);
  state_->paintValueIndicator(painter, state_->layerLink().offsetIn(this));
}
