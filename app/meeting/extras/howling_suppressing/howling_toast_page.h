#pragma once
// The howling notice: the computer's microphone went off and its speaker
// down to 20 % because a meeting-room terminal of the same meeting is in the
// room. Drawn only while the window's flag is set; "I know" clears it.
#include <QWidget>
#include <functional>

class QPushButton;

class HowlingToastPanel : public QWidget {
 public:
  static constexpr QSize kSize{400, 86};
  static constexpr unsigned kColor = 0xFF303033;
  static constexpr unsigned kButtonColor = 0xFF5990FF;
  static constexpr QSize kButtonSize{80, 24};
  static constexpr int kInset = 12;
  static constexpr int kTopBottom = 10;

  // `clear` is asked only while the flag is set.
  HowlingToastPanel(std::function<bool()> flag, std::function<void()> clear,
                    QWidget* parent = nullptr);
  // Follows the flag: the panel, or an empty view.
  void refresh();
  QPushButton* gotItButton() const { return button_; }
  QString text() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<bool()> flag_;
  std::function<void()> clear_;
  QPushButton* button_ = nullptr;
};

// The main meeting window's notice, 100 from the window's top.
class HowlingSuppressingToastPage : public HowlingToastPanel {
 public:
  static constexpr int kTop = 100;
  using HowlingToastPanel::HowlingToastPanel;
};

// The prepare window's notice, 40 from its left and 120 from its top.
class HowlingPrepareToastPage : public HowlingToastPanel {
 public:
  static constexpr QPoint kPosition{40, 120};
  using HowlingToastPanel::HowlingToastPanel;
};
