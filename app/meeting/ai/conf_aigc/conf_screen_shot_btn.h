#pragma once
// The AI minutes' floating screenshot button and the tip that explains it.
// The button's pictures follow the main-window state's animation type; its
// one-off animations, which the host draws above the window, move that
// type on when their length has run.
#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/meeting/ai/conf_aigc/build_passes.h"
#include "app/shell/controls/tap_slop.h"

#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"

class AnimationController;
enum class AnimationStatus;

class ConfScreenShotBtn : public QWidget {
 public:
  static constexpr int kWidth = 56;
  static constexpr int kHeight = 80;

  explicit ConfScreenShotBtn(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                             QWidget* parent = nullptr);
  ~ConfScreenShotBtn() override;

  // The picture or animation of a type in the interface language; empty for
  // `hidden`.
  static QString assetFor(ConfShotBtnAnimationType type, bool english);
  // What the button shows now ("" while hidden).
  const QString& shownAsset() const { return shownAsset_; }
  bool isPointerInside() const { return isPointerInside_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void onWindowChanged();
  void rebuild();
  void build();
  void nameShownType();
  void onStatus(AnimationStatus status);
  static bool playing(ConfShotBtnAnimationType type);

  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<AnimationController> controller_;
  QWidget* animation_ = nullptr;
  ConfShotBtnAnimationType built_ = ConfShotBtnAnimationType::hidden;
  bool everBuilt_ = false;
  QString shownAsset_;
  bool isPointerInside_ = false;
  // A press is a tap while it stays near where it went down.
  TapSlop tap_;
  BuildPasses passes_;
};

class ConfScreenShotHoverTipWidget : public QWidget {
 public:
  explicit ConfScreenShotHoverTipWidget(QWidget* parent = nullptr);

  // The first row's title, in the interface language.
  static QString title();

  // The size the line of content is set in at the tip's width: 12 px, less
  // where the line would not fit (not below 10, where it is cut instead).
  QFont contentFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
