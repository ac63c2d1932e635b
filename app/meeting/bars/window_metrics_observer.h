#pragma once
// Tells a view when its window's metrics change (the window is resized,
// also in height alone), as a window-metrics observer of the view's own
// lifetime: it follows the view into whatever window it is shown in.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class WindowMetricsObserver : public QObject {
 public:
  WindowMetricsObserver(QWidget* view, std::function<void()> didChangeMetrics);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();

  QWidget* view_;
  QPointer<QWidget> window_;
  std::function<void()> didChangeMetrics_;
};
