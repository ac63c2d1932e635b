#pragma once
// The size switch of the small window while the user shares the screen:
// three buttons for the strip, the member's video and the member list,
// the current size's button shown selected.
#include <QWidget>
#include <memory>

class ConfToolBarStateChangeNotifier;
class ConfWindowStateChangeNotifier;
enum class ConfSmallWndStyle;

class ConfWndSwitchButton : public QWidget {
 public:
  static constexpr int kHeight = 20;
  static constexpr int kButton = 16;
  static constexpr int kGap = 8;
  static constexpr int kLeft = 12;

  ConfWndSwitchButton(std::shared_ptr<ConfWindowStateChangeNotifier> window,
                      std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                      QWidget* parent = nullptr);
  ~ConfWndSwitchButton() override;

  // The three buttons: strip, video, member list.
  QWidget* button(int index) const { return buttons_[index]; }
  // The image a button shows now.
  QString imageOf(int index) const;
  void choose(ConfSmallWndStyle style);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  QWidget* buttons_[3] = {};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
