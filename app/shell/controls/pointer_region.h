#pragma once
// The pointer facilities of the hover controls: enter and exit, raw press and
// release, and a tap: a press on the control that stays within kTapSlop of
// where it went down, wherever it is released.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/shell/controls/tap_slop.h"
#include "app/shell/controls/text_style.h"

// The control's rectangle in its window's logical pixels, at this moment.
QRectF getWidgetRect(const QWidget* widget);

// The app's base text style at `size`, `weight` and `color`.
TextStyle baseTextStyle(double size, int weight = 400, QColor color = Qt::black);

class PointerRegion : public QWidget {
 public:
  explicit PointerRegion(QWidget* parent = nullptr);

 protected:
  virtual void pointerEnter() {}
  virtual void pointerExit() {}
  virtual void pointerDown(QPointF) {}
  virtual void pointerUp(QPointF) {}
  virtual void tap() {}
  // The press did not become a tap: it moved too far.
  virtual void tapCancel() {}

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TapSlop tap_;
};
