#pragma once
// A hover frame around card content: a colour (or a picture) while the
// pointer is over it, an optional host tooltip, and its window rectangle
// reported to the card engine after every build.
#include <QPointer>
#include <QRectF>
#include <QString>
#include <string>

#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"

class QPainter;
class _DesktopHoverWidgetState;

struct DesktopHoverWidget {
  ChildBuilder child;
  bool showTips = false;
  QString tips;
  // "#RRGGBB", "#AARRGGBB" or a colour name; empty: no hover effect.
  QString hoverColor;
  // Four comma-separated radii: top left, top right, bottom right, bottom left.
  QString borderRadius;
  std::string viewId;
  // An asset shown in place of the content while hovered; empty: none.
  QString hoverImage;
  double hoverImageWidth = 0;
  double hoverImageHeight = 0;

  _DesktopHoverWidgetState* createState(QWidget* parent = nullptr) const;

  // What the wrapper does, for content drawn by a painter of its own (the
  // card views), given the content's rectangle in its window: the host
  // tooltip on entry and exit (with `showTips`), the hover frame, and the
  // position report under `viewId`.
  void pointerEntered(const QRectF& inWindow) const;
  void pointerExited() const;
  // The frame in `hoverColor` with `borderRadius` over `rect`; nothing
  // without a colour.
  void paintHoverFrame(QPainter& painter, const QRectF& rect) const;
  void reportPosition(const QRectF& inWindow) const;
};

class _DesktopHoverWidgetState : public PointerRegion {
 public:
  explicit _DesktopHoverWidgetState(DesktopHoverWidget widget, QWidget* parent = nullptr);
  ~_DesktopHoverWidgetState() override;

  // A parent that reuses this view for other content hands it the new
  // configuration; the view then shows the new child and tips.
  void rebuild(DesktopHoverWidget widget);

  bool isHovered = false;
  // The built child, and the hover picture while it replaces the child.
  QWidget* childView() const { return child_; }
  QWidget* hoverImageView() const { return image_; }
  QSize sizeHint() const override;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void buildChild();
  void build();
  void reportPositionAfterFrame();
  void hoverUpdate(bool value);

  DesktopHoverWidget widget_;
  QWidget* child_ = nullptr;
  QWidget* image_ = nullptr;
  bool pointerInside_ = false;
  bool imageFailed_ = false;
  bool tipShown_ = false;
};
