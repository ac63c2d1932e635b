#pragma once
// The meeting settings window's page ("/ConfSettingPage"): the title bar
// with its close button, the vertical tab bar and the selected tab's
// content. It owns the window's two state holders and its host channel.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "app/shell/controls/tap_slop.h"
#include "app/services/event_bus.h"

class ConfSettingChannel;
class KeyValuePreferences;
class ZelkArSettingViewModel;

class ConfSettingTabBarV2 : public QWidget {
 public:
  static constexpr int barWidth = 172;

  ConfSettingTabBarV2(int selectedIndex, std::vector<VideoSettingTabIndex> tabKinds,
                      std::vector<QWidget*> tabContents, std::function<bool(int)> onTabTap,
                      std::shared_ptr<ConfSettingViewModel> model, QWidget* parent);
  ~ConfSettingTabBarV2() override;

  int selectedTabIndex() const { return _selectedTabIndex; }
  int hoverTabIndex() const { return hoverTabIndex_; }
  // The page gave the bar new parameters: no item is under the pointer
  // until it moves.
  void parametersChanged() {
    hoverTabIndex_ = -1;
    update();
  }
  QRect itemRect(int position) const;
  // Whether the item at `position` shows its "new" dot now.
  bool showsDot(int position) const;
  QWidget* shownContent() const;
  void _onTaped(int position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void showContent();
  QString label(VideoSettingTabIndex tab) const;
  // The position of the item at `position`, -1 beside them.
  int itemAt(QPointF position) const;

  int _selectedTabIndex;
  int hoverTabIndex_ = 0;
  // The item the primary button went down on, -1 for none or once the press
  // went too far: the tap is of that item.
  int pressedItem_ = -1;
  TapSlop tap_;
  std::vector<VideoSettingTabIndex> tabKinds_;
  std::vector<QWidget*> tabContents_;
  std::function<bool(int)> onTabTap_;
  std::shared_ptr<ConfSettingViewModel> model_;
  uint64_t listener_ = 0;
};

class ConfSettingPage : public QWidget {
 public:
  static constexpr char kRoute[] = "/ConfSettingPage";
  static constexpr int kWidth = 653;
  static constexpr int kHeight = 50 + 520;

  explicit ConfSettingPage(QWidget* parent = nullptr);
  ~ConfSettingPage() override;
  static void registerPage();

  ConfSettingViewModel& settingModel() { return *_settingModel; }
  ZelkArSettingViewModel& arSettingModel() { return *_arSettingViewModel; }
  ConfSettingTabBarV2* tabBar() const { return tabBar_; }
  // The page's answer to a tap on the tab at `position`.
  bool onTabTap(int position);
  QRect closeButtonRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildMainRegion();

  std::shared_ptr<ZelkArSettingViewModel> _arSettingViewModel;
  std::shared_ptr<ConfSettingViewModel> _settingModel;
  std::unique_ptr<ConfSettingChannel> settingChannel;
  EventBus::Subscription eventSubscription;
  EventBus::Subscription changeSubscription;
  ConfSettingTabBarV2* tabBar_ = nullptr;
  QWidget* line_ = nullptr;
  uint64_t listener_ = 0;
  int shownPosition_ = -2;
  std::vector<VideoSettingTabIndex> shownTabs_;
  bool closeHover_ = false;
  bool closePressed_ = false;
  TapSlop closeTap_;
  bool firstFrame_ = true;
};
