#pragma once
// The right-hand column of the main meeting window (and the member side of
// the small window): the member panel while the tool bar's member button
// is selected, with its header of two tabs and a close button; a column
// that only keeps its room while the summary or the notes are open.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/shell/controls/tap_slop.h"

class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfToolBarStateChangeNotifier;

// One tab of the header.
class ConfMemberPanelHeaderItem : public QWidget {
 public:
  ConfMemberPanelHeaderItem(std::string text, double topSpacer, bool selected,
                            std::function<void()> onTap, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  const std::string& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::string text_;
  double topSpacer_;
  bool selected_;
  std::function<void()> onTap_;
  TapSlop tap_;
};

class ConfMemberPanelHeader : public QWidget {
 public:
  static constexpr int kHeight = 50;
  ConfMemberPanelHeader(bool memberListSelected, bool showClose, std::function<void()> onClose,
                        std::function<void(ConfMemberPanelSel)> onSelect,
                        QWidget* parent = nullptr);
  ConfMemberPanelHeaderItem* memberTab() const { return memberTab_; }
  ConfMemberPanelHeaderItem* videoTab() const { return videoTab_; }
  // Null when the close button is not shown.
  QWidget* closeButton() const { return close_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  ConfMemberPanelHeaderItem* memberTab_ = nullptr;
  ConfMemberPanelHeaderItem* videoTab_ = nullptr;
  QWidget* close_ = nullptr;
};

class ConfRightPanel : public QWidget {
 public:
  // The member panel's contents, built by the content area's member views.
  struct Contents {
    std::function<QWidget*(QWidget* parent)> videoList;
    std::function<QWidget*(QWidget* parent)> memberEntry;
  };
  enum class Shown { nothing, placeholder, memberPanel };

  ConfRightPanel(std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                 std::shared_ptr<ConfWindowStateChangeNotifier> window,
                 std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                 std::shared_ptr<ConfMemberListViewModel> members, Contents contents,
                 QWidget* parent = nullptr);
  ~ConfRightPanel() override;

  Shown shown() const { return shown_; }
  ConfMemberPanelHeader* header() const { return header_; }
  QWidget* panelContent() const { return panelContent_; }
  // How many times the member panel was built.
  int memberPanelBuilds() const { return memberPanelBuilds_; }

  void onPanelSelTap(ConfMemberPanelSel sel);
  void onCloseTap();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  struct BarFields;
  void followToolBar();
  void followWindow();
  void build();
  void buildMemberPanel();
  void clear();
  void layoutChildren();

  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfMemberListViewModel> members_;
  Contents contents_;
  Shown shown_ = Shown::nothing;
  std::unique_ptr<BarFields> bar_;
  std::pair<ConfMemberPanelSel, bool> panelKey_{ConfMemberPanelSel::memberList, true};
  ConfMemberPanelHeader* header_ = nullptr;
  QWidget* panelContent_ = nullptr;
  int memberPanelBuilds_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
