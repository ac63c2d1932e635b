#pragma once
// Wraps one child and tells its owner the child's size after each layout
// that changed it (after every layout with `alwaysReturn`). The callback runs
// after the frame, from the event loop, never inside the layout itself.
#include <QSize>
#include <QWidget>
#include <functional>

class MeasureSize : public QWidget {
 public:
  using OnChange = std::function<void(const QSize& size)>;
  // Takes the child over; it fills the wrapper.
  MeasureSize(QWidget* child, OnChange onChange, bool alwaysReturn = false,
              QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void report();

  QWidget* child_;
  OnChange onChange_;
  bool alwaysReturn_;
  QSize last_;
};
