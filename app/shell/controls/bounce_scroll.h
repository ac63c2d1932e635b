#pragma once
// The bouncing end of a vertical scroll view: a trackpad's scroll past an
// end pulls the content on, against a growing resistance, and it springs
// back once the gesture is over. A mouse wheel, whose notches never say when
// they end, still stops at the end.
#include <QScrollArea>
#include <functional>

#include "platform/engine/scheduler.h"

class QAbstractScrollArea;
class QWheelEvent;

class ScrollBounce {
 public:
  // Scrolls `view` by its vertical bar; `moved` runs whenever the pull past
  // an end changes, for the view to place its content again.
  ScrollBounce(QAbstractScrollArea& view, std::function<void()> moved);
  ~ScrollBounce();
  ScrollBounce(const ScrollBounce&) = delete;
  ScrollBounce& operator=(const ScrollBounce&) = delete;

  // Takes a wheel event of a trackpad's vertical gesture and returns true;
  // false leaves the event (a mouse wheel, a sideways swipe) to the view.
  bool wheel(QWheelEvent* event);
  // How far the content is pulled past an end: below 0 past the top, above
  // 0 past the bottom; 0 while it rests.
  double overscroll() const { return overscroll_; }
  // The same in whole pixels, for placing the content.
  int shift() const;

  // Where content stands: `position` within its range and `overscroll`
  // past an end of it, in pixels.
  struct Pull {
    double position = 0;
    double overscroll = 0;
  };
  // One step of a pull by `delta` pixels of content that scrolls within
  // [low, high] in a view `extent` long: back toward the range an
  // overscroll gives way at once, within it the content follows, and past
  // an end each pixel pulls less the further out the content is.
  static Pull pulled(Pull from, double delta, double low, double high, double extent);

 private:
  void pull(double delta);
  void setOverscroll(double value);
  void springBack();
  void stopSpring();

  QAbstractScrollArea& view_;
  std::function<void()> moved_;
  double overscroll_ = 0;
  engine::TimerId spring_ = 0;
};

// A scroll area whose content bounces at the vertical ends.
class BouncingScrollArea : public QScrollArea {
 public:
  explicit BouncingScrollArea(QWidget* parent = nullptr);
  double overscroll() const { return bounce_.overscroll(); }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeContent();

  ScrollBounce bounce_;
};
