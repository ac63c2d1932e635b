#pragma once
// The AI-minutes bar: one 40-high row of the running meeting's AI minutes
// (text chips, round markers, the More button for what does not fit) with
// a close button, or, until the minutes have content, the guide pill. It
// stands above the main window's tool bar, or alone in the AI-minutes
// window while the screen is shared.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/ai/conf_aigc/conf_aigc_bar_layout.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_locate.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_view_model.h"

class AnimationController;
class MyGradientContainer;

// The guide pill shown until the minutes have content: it grows in, stays
// seven seconds, shrinks and then tells its owner.
class ConfAIGCGuide : public QWidget {
 public:
  static constexpr double kFull = 279;
  static constexpr double kShrunk = 110;
  static constexpr double kMin = 50;
  static constexpr int kGrowMs = 700;
  static constexpr int kStayMs = 7000;
  static constexpr int kShrinkMs = 300;

  explicit ConfAIGCGuide(std::function<void()> onDone, QWidget* parent = nullptr);
  ~ConfAIGCGuide() override;
  double pillWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onDone_;
  std::unique_ptr<AnimationController> grow_;
  std::unique_ptr<AnimationController> shrink_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ConfAigcBar : public QWidget {
 public:
  static constexpr char kTag[] = "ConfAigcBar";
  static constexpr int kHeight = 40;
  static constexpr int kIntroMs = 1000;
  static constexpr double kSweepBeyond = 500;

  // `toolBar`: the main window's tool-bar state (not in the separate window).
  // `onMetricsChanged`: what the placing window does when the window's size
  // changes, besides the bar's own work (the main window hides its
  // screenshot button). The bar's own placing and sizing are no such change.
  ConfAigcBar(std::function<void()> onClose, bool independent,
              std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar = nullptr,
              std::function<void()> onMetricsChanged = {}, QWidget* parent = nullptr);
  ~ConfAigcBar() override;

  // "ConfAigcBar" of the router: the separate AI-minutes window's page.
  static void registerPage();

  const std::shared_ptr<ConfAigcViewModel>& viewModel() const { return viewModel_; }
  double windowWidth() const { return windowWidth_; }
  bool sweepVisible() const { return sweepVisible_; }
  bool isRightPanelOpen() const { return isRightPanelOpen_; }
  // The row as laid out last; empty while the guide shows.
  const std::vector<AigcBarCell>& row() const { return row_; }
  ConfAIGCGuide* guide() const { return guide_; }
  MyGradientContainer* sweep() const { return sweep_; }
  // Rebuilds the row from the view model's list at the current width.
  void rebuild();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _getWindowWidth();
  void watchWindow();
  // The window's size as the bar saw it last: only a new one is a change.
  void windowResized();
  void didChangeMetrics();
  bool rightPanelOpen() const;
  void clearRow();
  QWidget* cellView(const AigcBarCell& cell);
  // The views of `cells`, the current row's kept where they stay as they were.
  std::vector<QWidget*> reconcileRow(const std::vector<AigcBarCell>& cells);
  QWidget* reuseCellView(QWidget* old, const AigcBarCell& cell);

  std::function<void()> onClose_;
  bool independent_;
  ConfAigcPlace place_;
  std::function<void()> onMetricsChanged_;
  std::shared_ptr<ConfAigcViewModel> viewModel_;
  double windowWidth_ = 0;
  bool sweepVisible_ = true;
  bool isRightPanelOpen_ = false;
  // The flag above was computed (and logged) once.
  bool panelKnown_ = false;
  std::unique_ptr<AnimationController> intro_;
  double introEnd_ = 0;
  std::vector<AigcBarCell> row_;
  // One per cell of row_, none for a space or gap.
  std::vector<QWidget*> rowViews_;
  ConfAIGCGuide* guide_ = nullptr;
  QWidget* close_ = nullptr;
  MyGradientContainer* sweep_ = nullptr;
  QPointer<QWidget> watchedWindow_;
  QSize windowSize_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
