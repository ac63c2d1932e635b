#pragma once
// Toasts inside a window: a queue shown one at a time in the window's
// overlay, each fading in over 350 ms, fading out from 2 s and gone at 2350 ms.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <memory>

#include "app/services/toast_util.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/control_clock.h"

class QGraphicsOpacityEffect;

// The common toast: the message in white, size 13, on a box with corner
// radius 4, inner spacing 10 left and right and 8 above and below, 10 of
// margin left and right; optionally a space above or below the box.
class CommonToastView : public QWidget {
 public:
  CommonToastView(QString message, QColor background, double spaceAbove = 0, double spaceBelow = 0,
                  QWidget* parent = nullptr);
  const QString& message() const { return message_; }
  // The box within the view.
  QRect boxRect() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRectF textRect(double width) const;

  QString message_;
  QColor background_;
  double spaceAbove_;
  double spaceBelow_;
};

class WindowToast {
 public:
  static constexpr double kFadeMs = 350;
  static constexpr double kShownMs = 2000;

  static WindowToast& instance();

  // Toasts show in the window of the latest context.
  void init(QWidget* context);
  QWidget* context() const { return context_; }
  // Queues `toast` (taking it) at `gravity`, or where `positioned` puts it.
  void showToast(QWidget* toast, ToastGravity gravity, PositionedToastBuilder positioned = {});

  // The toast on screen, null when none.
  QWidget* currentToast() const;
  double currentOpacity() const;
  size_t queuedCount() const { return queue_.size(); }
  // Drops every toast, shown and queued (a window that goes away).
  void removeAll();

 private:
  struct Entry {
    std::unique_ptr<QWidget> toast;
    ToastGravity gravity;
    PositionedToastBuilder positioned;
  };
  struct Showing;

  void showNext();
  void finishCurrent();

  QPointer<QWidget> context_;
  std::deque<Entry> queue_;
  std::unique_ptr<Showing> showing_;
};
