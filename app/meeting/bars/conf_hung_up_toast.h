#pragma once
// Over the meeting content while nobody has spoken for long: the idle
// hang-up reminder, with the countdown to the meeting's own end, Continue
// and End; and the poor-quality feedback hint of interview meetings, which
// hides itself after five seconds.
#include <QWidget>
#include <memory>
#include <string>

#include "platform/engine/scheduler.h"

class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfTitleBarViewModel;
class ConfToolBarStateChangeNotifier;
class _HoverImageButtonState;

class ConfHungUpToast : public QWidget {
 public:
  static constexpr int kTop = 60;

  ConfHungUpToast(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                  std::shared_ptr<ConfMemberListViewModel> members, QWidget* parent = nullptr);
  ~ConfHungUpToast() override;

  // The wait in minutes: "2" for 120 seconds, "1.5" for 90.
  static std::string getActionWaitTime(const std::string& waitSeconds);
  static void reportHungupToast(int type);
  _HoverImageButtonState* continueButton() const { return continue_; }
  _HoverImageButtonState* stopButton() const { return stop_; }
  QString body() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();
  void buildStopButton();

  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::shared_ptr<ConfMemberListViewModel> members_;
  _HoverImageButtonState* continue_ = nullptr;
  _HoverImageButtonState* stop_ = nullptr;
  bool shown_ = false;
  std::string stopText_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ConfFeedbackToast : public QWidget {
 public:
  static constexpr int kTop = 60;
  static constexpr int64_t kVisibleMs = 5000;

  explicit ConfFeedbackToast(std::shared_ptr<ConfTitleBarViewModel> title, QWidget* parent = nullptr);
  ~ConfFeedbackToast() override;

  void cancelInvisibleTimer();
  static void reportFeedbackToast(const char* id);
  _HoverImageButtonState* feedbackButton() const { return button_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();

  std::shared_ptr<ConfTitleBarViewModel> title_;
  engine::TimerId hideTimer_ = 0;
  _HoverImageButtonState* button_ = nullptr;
  bool shown_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
