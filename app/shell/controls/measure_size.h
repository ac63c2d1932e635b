#pragma once
// Wraps one child and tells its owner the child's size after each layout
// that changed it, or with `alwaysReturn` after every layout, even one that
// leaves the size: the wrapper lays its child out when it is resized, when
// the child asks for a new layout and when it gets a new child. The callback runs
// after the frame, from the event loop, never inside the layout itself. The
// wrapper lives across rebuilds of what it shows: a new child or callback
// keeps the size reported last, so a rebuild that leaves the size reports
// nothing.
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

class MeasureSize : public QWidget {
 public:
  using OnChange = std::function<void(const QSize& size)>;
  // Takes the child over; it fills the wrapper.
  MeasureSize(QWidget* child, OnChange onChange, bool alwaysReturn = false,
              QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // A rebuild: the next reports go to `onChange`, with `alwaysReturn`.
  void updateRenderObject(OnChange onChange, bool alwaysReturn);
  // Shows `child` instead of the current child, which is deleted.
  void replaceChild(QWidget* child);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void adopt(QWidget* child);
  // A layout pass after the events already queued, unless one comes first.
  void scheduleLayout();
  void layOut();
  void report();

  QWidget* child_ = nullptr;
  OnChange onChange_;
  bool alwaysReturn_;
  std::optional<QSize> last_;
  bool layoutPending_ = false;
};
