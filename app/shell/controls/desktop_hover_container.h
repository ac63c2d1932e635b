#pragma once
// A 24 x 24 icon box that tints while the pointer is over it and shows a
// tooltip of its own above it.
#include <QPointer>
#include <QString>
#include <cstdint>

#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

class QPainter;
class _DesktopHoverContainerState;

struct DesktopHoverContainer {
  // The hovered box's fill, alpha first, and its corner radius; views that
  // draw such a box themselves (card nodes) take these.
  static constexpr uint32_t kHoverArgb = 0x143377FF;
  static constexpr const char* kHoverColorText = "#143377FF";
  static constexpr double kHoverRadius = 4;
  // The tooltip stands this far above the box's centre.
  static constexpr double kTooltipOffset = 10;

  ImageLoader icon;
  QString message;

  _DesktopHoverContainerState* createState(QWidget* parent = nullptr) const;

  // The hovered box's highlight over `box`, for views that draw the box
  // themselves (the card views) as well as for the box's own state.
  static void paintHoverBox(QPainter& painter, const QRectF& box);
};

// The tooltip of a view, drawn inside the view's window.
class WindowTooltip : public QWidget {
 public:
  WindowTooltip(QString message, QWidget* window);
  const QString& message() const { return message_; }
  // Above `target` (a rectangle in the window), `verticalOffset` from its
  // centre; below it only when there is no room above.
  void placeFor(const QRect& target, double verticalOffset);
  QSize sizeHint() const override;

  static TextStyle style();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString message_;
};

class _DesktopHoverContainerState : public PointerRegion {
 public:
  explicit _DesktopHoverContainerState(DesktopHoverContainer widget, QWidget* parent = nullptr);
  ~_DesktopHoverContainerState() override;

  // A parent that reuses this box for another icon hands it the new
  // configuration; the box then shows the new icon and message.
  void rebuild(DesktopHoverContainer widget);

  bool isHovered = false;
  // The tooltip while it is shown, else null.
  WindowTooltip* tooltip() const { return tooltip_; }
  QWidget* iconView() const { return icon_; }

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void buildIcon();
  void hoverUpdate(bool value);
  void showTooltip();
  void hideTooltip();
  void cancelHide();

  DesktopHoverContainer widget_;
  QWidget* icon_ = nullptr;
  QPointer<WindowTooltip> tooltip_;
  ControlClock& clock_;
  ControlClock::TimerId hideTimer_ = 0;
};
