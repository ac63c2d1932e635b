#pragma once
// The drop-down panels of the card inputs (the search field's suggestions,
// the text selector's options): a transparent barrier over the whole window
// and, at a computed place, a white box with round corners and a shadow.
// A tap on the barrier (a press and its release there) closes the panel;
// where it goes, above or below the input, and how many rows it shows follow
// from the room around the input.
#include <QRect>
#include <QWidget>
#include <functional>

// Where a panel of rows 36 high lies next to an input at `y` (its top, in
// window coordinates) and `h` high, in a window `windowHeight` high:
// `extra` is what the panel adds to its rows, `cap` its largest height; a
// no-result panel is 72 high and keeps it.
struct DCPanelPlacement {
  static constexpr double kRowHeight = 36;
  static constexpr double kNoResultHeight = 72;
  static constexpr double kGap = 4;
  double top = 0;
  double height = 0;
  bool below = true;
  static DCPanelPlacement place(int rows, bool noResult, double extra, double cap, double y,
                                double h, double windowHeight);
};

class DCOverlayPanel : public QWidget {
 public:
  // Covers `window` (the top-level widget of the input); `content` fills the box.
  DCOverlayPanel(QWidget* window, QWidget* content, std::function<void()> onBarrierTap);
  // The box in window coordinates.
  void setBox(const QRect& box);
  QRect box() const { return box_; }
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* content_;
  QRect box_;
  std::function<void()> onBarrierTap_;
  // The left press went down on the barrier: its release there is a tap.
  bool barrierPressed_ = false;
};
