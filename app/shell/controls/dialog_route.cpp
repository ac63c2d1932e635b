#include "app/shell/controls/dialog_route.h"

#include <QPainter>

DialogBarrier::DialogBarrier(QWidget* child, QColor color, QWidget* navigator)
    : child_(child), color_(color), navigator_(navigator) {
  setObjectName(QStringLiteral("DialogBarrier"));
  child_->setParent(this);
  child_->show();
}

QSize DialogBarrier::sizeHint() const { return navigator_ ? navigator_->size() : QSize(); }

void DialogBarrier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
}

void DialogBarrier::resizeEvent(QResizeEvent*) {
  child_->adjustSize();
  child_->move((width() - child_->width()) / 2, (height() - child_->height()) / 2);
}
