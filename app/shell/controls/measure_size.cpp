#include "app/shell/controls/measure_size.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>

MeasureSize::MeasureSize(QWidget* child, OnChange onChange, bool alwaysReturn, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)), alwaysReturn_(alwaysReturn) {
  adopt(child);
}

void MeasureSize::adopt(QWidget* child) {
  child_ = child;
  child_->setParent(this);
  child_->installEventFilter(this);
  setSizePolicy(child_->sizePolicy());
  child_->setGeometry(rect());
  if (isVisible()) child_->show();
}

void MeasureSize::updateRenderObject(OnChange onChange, bool alwaysReturn) {
  onChange_ = std::move(onChange);
  alwaysReturn_ = alwaysReturn;
}

void MeasureSize::replaceChild(QWidget* child) {
  if (child == child_) return;
  QWidget* old = child_;
  old->removeEventFilter(this);
  old->hide();
  old->deleteLater();
  adopt(child);
  updateGeometry();
  scheduleLayout();
}

QSize MeasureSize::sizeHint() const { return child_->sizeHint(); }

bool MeasureSize::hasHeightForWidth() const { return child_->hasHeightForWidth(); }

int MeasureSize::heightForWidth(int width) const { return child_->heightForWidth(width); }

bool MeasureSize::event(QEvent* event) {
  // The child's wish for another size reaches this wrapper, which has no
  // layout of its own to pass it on: the parent lays the wrapper out again.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    scheduleLayout();
  }
  return QWidget::event(event);
}

bool MeasureSize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && event->type() == QEvent::Resize && !alwaysReturn_) report();
  return QWidget::eventFilter(watched, event);
}

void MeasureSize::resizeEvent(QResizeEvent*) { layOut(); }

void MeasureSize::showEvent(QShowEvent*) {
  if (layoutPending_) layOut();
}

void MeasureSize::scheduleLayout() {
  if (layoutPending_) return;
  layoutPending_ = true;
  // Queued behind the parent's own relayout, which the request above posted:
  // when that resizes the wrapper, the pass is done there, at the new size.
  QPointer<MeasureSize> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && self->layoutPending_ && self->isVisible()) self->layOut();
      },
      Qt::QueuedConnection);
}

void MeasureSize::layOut() {
  layoutPending_ = false;
  child_->setGeometry(rect());
  // Without `alwaysReturn` the child's own resize reports what changed.
  if (alwaysReturn_) report();
}

void MeasureSize::report() {
  const QSize size = child_->size();
  if (!alwaysReturn_ && last_ == size) return;
  last_ = size;
  QPointer<MeasureSize> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, size] {
        if (self && self->onChange_) self->onChange_(size);
      },
      Qt::QueuedConnection);
}
