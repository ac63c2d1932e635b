#pragma once
// The card of the waiting room: its animation, whether the host is still
// awaited or the user is being let in, the meeting's title, and once per
// stay a suggestion to check the network.
#include <QWidget>
#include <memory>

class ConfTitleBarViewModel;
class ConfWindowStateChangeNotifier;
class QLabel;
class QPushButton;
class _TextureLottieState;

class ConfWaitingRoomWidget : public QWidget {
 public:
  static constexpr int kAlertWidth = 400;
  static constexpr int kAlertTop = 80;
  static constexpr int kTitleMaxWidth = 240;
  static inline const char* kFirstAnimation = "images/meeting/waiting_room/waitingroom1.json";
  static inline const char* kLoopAnimation = "images/meeting/waiting_room/waitingroom2.json";

  // Fills the content area it is placed in; shows nothing outside the
  // waiting room.
  ConfWaitingRoomWidget(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                        std::shared_ptr<ConfTitleBarViewModel> title, QWidget* parent = nullptr);
  ~ConfWaitingRoomWidget() override;

  bool cardShown() const { return card_ != nullptr; }
  bool networkAlert() const { return networkAlert_; }
  QLabel* statusText() const { return status_; }
  QLabel* titleText() const { return title_; }
  QWidget* alert() const { return alert_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* checkButton() const { return check_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void buildCard();
  void buildAlert();
  void dropAlert();
  void layoutCard();

  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfTitleBarViewModel> titleModel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // On at each entry into the waiting room, off for the rest of the stay once answered.
  bool networkAlert_ = true;
  QWidget* card_ = nullptr;
  QWidget* column_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* alert_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* check_ = nullptr;
};
