/*
 * Calls back when the window holding a view is resized, by filtering events of both and looking
 * the window up again on the view's own reparenting or show.
 */
#include "app/meeting/bars/window_metrics_observer.h"

#include <QEvent>

WindowMetricsObserver::WindowMetricsObserver(QWidget* view, std::function<void()> didChangeMetrics)
    : QObject(view), view_(view), didChangeMetrics_(std::move(didChangeMetrics)) {
  view_->installEventFilter(this);
  follow();
}

void WindowMetricsObserver::follow() {
  QWidget* window = view_->window();
  if (window == window_) return;
  // The view's own filter must stay, since it reports later parent changes and shows.
  if (window_ && window_ != view_) window_->removeEventFilter(this);
  window_ = window;
  if (window_ != view_) window_->installEventFilter(this);
}

bool WindowMetricsObserver::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
    follow();
  if (watched == window_ && event->type() == QEvent::Resize) didChangeMetrics_();
  return false;
}
