#pragma once
// The subtitle box: the one-line captions, the history or "No one is
// speaking", with a title row (expand or fold, close) while the pointer is
// over it. In the subtitle window's own engine it fills that window and
// moves and resizes it; in the main meeting engine it is an overlay of the
// content area whose box the user can drag, and it tells the host where the
// box is so that clicks elsewhere pass through.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/engine/scheduler.h"

class ConfSubtitleViewModel;
class ConfWindowStateChangeNotifier;
enum class ConfSubtitleStyle;

class ConfSubtitleMainPage : public QWidget {
 public:
  static constexpr char kHitTestTag[] = "subtitle";
  static constexpr int kSilenceMs = 5000;
  static constexpr int kBottomGap = 4;
  static constexpr int kTitleHeight = 30;

  // `window` is the main window's state, given only to the overlay of the
  // main engine, which follows its showRecordBar.
  explicit ConfSubtitleMainPage(std::shared_ptr<ConfWindowStateChangeNotifier> window = nullptr,
                                QWidget* parent = nullptr);
  ~ConfSubtitleMainPage() override;
  // The route "ConfSubtitleMainPage" of the subtitle window.
  static void registerPage();

  const std::shared_ptr<ConfSubtitleViewModel>& viewModel() const { return _viewModel; }
  QWidget* box() const { return box_; }
  // The page inside the box (single, multi or the no-speaker text).
  QWidget* content() const { return content_; }
  // Null while the title row is hidden.
  QWidget* titleRow() const { return title_; }
  bool hidden() const { return _hidden; }
  bool timerRunning() const { return _timer != 0; }
  double positionX() const { return _positionX; }
  double positionY() const { return _positionY; }
  double centerRatio() const { return _centerRatio; }
  bool moved() const { return _moved; }

  // The overlay's drag by (dx, dy) in the content area's pixels, and its end.
  void panUpdate(double dx, double dy);
  void panEnd();
  // The pointer entering or leaving the box.
  void boxEntered();
  void boxLeft();
  // The title row's buttons.
  void expandOrFold();
  void close();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followRecordBar();
  void refresh();
  void _buildSubtitleContainer();
  void layoutBox();
  double _getPositionX(double contentWidth, double boxWidth);
  double _getPositionY(double contentHeight, double boxHeight);
  void _syncNaSubtitleLoacation();
  // Whether a press at this point of the box moves the subtitle window.
  bool startsWindowDrag(QPointF inBox) const;
  void _resetUI();
  void _startTimer();
  void _stopTimer();

  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfSubtitleViewModel> _viewModel;
  bool mainEngine_ = true;
  engine::TimerId _timer = 0;
  double _positionX = 0;
  double _positionY = 0;
  double _centerRatio = 0;
  bool _moved = false;
  bool _dragging = false;
  bool _hidden = false;
  QWidget* box_ = nullptr;
  QWidget* title_ = nullptr;
  QWidget* content_ = nullptr;
  std::optional<ConfSubtitleStyle> builtStyle_;
  bool builtHover_ = false;
  QPointF pressAt_;
  bool pressed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
