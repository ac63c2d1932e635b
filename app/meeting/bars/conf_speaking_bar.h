#pragma once
// "Speaking:" and the names the active-speaker detection marks. Embedded
// at the right end of the share bars and in the small window's top strip
// it always shows; floating over the main screen it shows only when
// someone speaks in a meeting of three or more.
#include <QWidget>
#include <memory>
#include <string>

class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class QLabel;

class ConfSpeakingBar : public QWidget {
 public:
  static constexpr int kWidth = 148;

  ConfSpeakingBar(bool embedded, std::shared_ptr<ConfMemberListViewModel> members,
                  std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                  QWidget* parent = nullptr);

  bool embedded() const { return embedded_; }
  // Whether the box is shown; a floating bar with nothing to say is not.
  bool isShowingBox() const { return box_ != nullptr; }
  QLabel* label() const { return label_; }
  // The names, cut with an ellipsis; null while no box is shown.
  QWidget* names() const { return names_; }
  QString namesText() const { return QString::fromStdString(desc_); }

 private:
  void refresh();
  void rebuild();

  bool embedded_;
  std::shared_ptr<ConfMemberListViewModel> members_;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string desc_;
  int64_t joined_ = -1;
  bool built_ = false;
  QWidget* box_ = nullptr;
  QLabel* label_ = nullptr;
  QWidget* names_ = nullptr;
};
