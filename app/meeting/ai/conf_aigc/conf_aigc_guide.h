#pragma once
// The strip that offers to switch the AI minutes on, in the AI-minutes bar's
// slot of the main window. It closes itself after 30 seconds, or at once
// when the window is narrowed below its default size.
#include <QSizeF>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>

#include "app/shell/controls/tap_slop.h"

class ConfToolBarStateChangeNotifier;

enum class GuideType { metting };

// What the strip reads of the main window's own state.
struct ConfAigcGuideWindow {
  std::function<bool()> isVideoWindow;
  std::function<QCoro::Task<QSizeF>()> defaultWindowSize;
};

class ConfAigcGuide : public QWidget {
 public:
  static constexpr int kHeight = 40;
  static constexpr int kInset = 27;
  static constexpr int kAutoCloseMs = 30000;
  static constexpr double kRightPanel = 332;
  static constexpr double kCloseWidth = 36;

  ConfAigcGuide(std::function<void()> onClose, std::function<void()> onActivate,
                GuideType guideType, std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                ConfAigcGuideWindow window, QWidget* parent = nullptr);
  ~ConfAigcGuide() override;

  // One line at 13 px, weight 400, at most 240 wide.
  static double _calcTextWidth(const QString& text);
  // Closes the strip when the window is narrower than its default size.
  void _handleLayoutChange(double maxWidth);

  GuideType guideType() const { return guideType_; }
  QRectF activateRect() const;
  QRectF closeRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QCoro::Task<void> checkWidth(double maxWidth);

  std::function<void()> onClose_;
  std::function<void()> onActivate_;
  GuideType guideType_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  ConfAigcGuideWindow window_;
  std::function<void()> closeAction_;
  // A press on the Activate Now button, a tap while it stays near.
  TapSlop activateTap_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
