#pragma once
// The notices that stand over the meeting content, each centred: the
// howling notice 100 from the top, the idle hang-up reminder 60 from the
// top and, in interview meetings while the own network is bad, the
// feedback hint 60 from the top. A notice that shows nothing takes no
// clicks, so the content beneath keeps them.
#include <QObject>
#include <QPointer>
#include <memory>

class ConfFeedbackToast;
class ConfHungUpToast;
class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfTitleBarViewModel;
class ConfToolBarStateChangeNotifier;
class HowlingSuppressingToastPage;
class QWidget;

class ConfMainContentToasts : public QObject {
 public:
  struct States {
    std::shared_ptr<ConfMainContentStateChangeNotifier> content;
    std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar;
    std::shared_ptr<ConfMemberListViewModel> members;
    std::shared_ptr<ConfTitleBarViewModel> title;
  };

  // Puts the notices on `area` and keeps them placed as it resizes; they go
  // with this object.
  ConfMainContentToasts(QWidget* area, States states);
  ~ConfMainContentToasts() override;

  HowlingSuppressingToastPage* howling() const;
  ConfHungUpToast* hungUp() const;
  // Null unless the meeting is an interview and the own network is bad.
  ConfFeedbackToast* feedback() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followToolBar();
  void place();

  QPointer<QWidget> area_;
  States states_;
  QPointer<HowlingSuppressingToastPage> howling_;
  QPointer<ConfHungUpToast> hungUp_;
  QPointer<ConfFeedbackToast> feedback_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
