#pragma once
// The frame of the AR settings page: the camera preview and, under it, the
// page's tab bar. The preview is rebuilt whenever the page's camera state
// (camera index, mirror) changes.
#include <QWidget>
#include <memory>

#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"
#include "app/shell/controls/tap_slop.h"

class ArSettingTabBar : public QWidget {
 public:
  explicit ArSettingTabBar(std::shared_ptr<ZelkArSettingViewModel> model,
                           QWidget* parent = nullptr);
  ~ArSettingTabBar() override;
  // The entry of the tab at `position` in the model's list.
  QRect entryRect(int position) const;
  // The underline under the current tab's name.
  QRect underlineRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool isEnglish() const;
  std::shared_ptr<ZelkArSettingViewModel> model_;
  // The entry the held left press went down on, -1 for none.
  int pressedEntry_ = -1;
  TapSlop tap_;
  uint64_t listener_ = 0;
};

class ArSettingPageFrame {
 public:
  static constexpr int kWidth = 432;
  static constexpr int kTabBarHeight = 44;
  static constexpr int kPreviewHeight = 242;
  static constexpr int kPreviewRadius = 5;

  // 432 × 44: the tab bar over a one-pixel line along the bottom.
  static QWidget* _buildSettingTabBar(std::shared_ptr<ZelkArSettingViewModel> model,
                                      QWidget* parent = nullptr);
  // 432 × 242, corners of radius 5: the local preview in crop-fill mode.
  static QWidget* _buildVideoRender(std::shared_ptr<ZelkArSettingViewModel> model,
                                    QWidget* parent = nullptr);
};
