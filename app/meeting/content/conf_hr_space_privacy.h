#pragma once
// The card that tells an interviewer the interviewee cannot see the
// interview space; it lies over the content until acknowledged once.
#include <QWidget>
#include <memory>

class ConfMainContentStateChangeNotifier;
class ConfToolBarStateChangeNotifier;
class QLabel;
class QPushButton;

class ConfHrSpacePrivacy : public QWidget {
 public:
  static constexpr int kTop = 100;
  static constexpr int kCardWidth = 400;
  static constexpr int kCardHeight = 82;

  // Stands in its parent (the content area), centred, `kTop` from the top;
  // the parent's other children keep their clicks.
  ConfHrSpacePrivacy(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                     std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                     QWidget* parent = nullptr);
  ~ConfHrSpacePrivacy() override;

  bool cardShown() const;
  QLabel* tips() const { return tips_; }
  QPushButton* gotItButton() const { return button_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void place();

  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QLabel* tips_ = nullptr;
  QPushButton* button_ = nullptr;
};
