#include "app/shell/controls/measure_size.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>

MeasureSize::MeasureSize(QWidget* child, OnChange onChange, bool alwaysReturn, QWidget* parent)
    : QWidget(parent), child_(child), onChange_(std::move(onChange)), alwaysReturn_(alwaysReturn) {
  child_->setParent(this);
  child_->installEventFilter(this);
  setSizePolicy(child_->sizePolicy());
}

QSize MeasureSize::sizeHint() const { return child_->sizeHint(); }

bool MeasureSize::hasHeightForWidth() const { return child_->hasHeightForWidth(); }

int MeasureSize::heightForWidth(int width) const { return child_->heightForWidth(width); }

bool MeasureSize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && event->type() == QEvent::Resize && !alwaysReturn_) report();
  return QWidget::eventFilter(watched, event);
}

void MeasureSize::resizeEvent(QResizeEvent*) {
  child_->setGeometry(rect());
  if (alwaysReturn_) report();
}

void MeasureSize::report() {
  const QSize size = child_->size();
  if (!alwaysReturn_ && size == last_) return;
  last_ = size;
  QPointer<MeasureSize> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, size] {
        if (self && self->onChange_) self->onChange_(size);
      },
      Qt::QueuedConnection);
}
