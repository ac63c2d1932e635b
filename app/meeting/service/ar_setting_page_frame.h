#pragma once
// The frame of the AR settings page: the settings tab bar on top and the
// camera preview under it. The preview is rebuilt whenever the page's
// camera state (camera index, mirror) changes.
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/value_holder.h"

struct ArCameraState {
  int64_t cameraIndex = 0;
  bool mirror = true;
  bool operator==(const ArCameraState&) const = default;
};

class ZelkArSettingViewModel {
 public:
  std::vector<std::string> tabs;
  ValueHolder<int> selectedTab{0};
  ValueHolder<ArCameraState> cameraState;
  // The preview wrapper's test texture the preview shows.
  ValueHolder<std::optional<int64_t>> previewTextureId;
};

class ArSettingTabBar : public QWidget {
 public:
  ArSettingTabBar(ZelkArSettingViewModel& model, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ZelkArSettingViewModel& model_;
};

class ArSettingPageFrame {
 public:
  static constexpr int kWidth = 432;
  static constexpr int kTabBarHeight = 44;
  static constexpr int kPreviewHeight = 242;
  static constexpr int kPreviewRadius = 5;

  // 432 × 44: the tab bar over a one-unit divider along the bottom.
  static QWidget* _buildSettingTabBar(ZelkArSettingViewModel& model, QWidget* parent = nullptr);
  // 432 × 242, corners of radius 5: the local preview in crop-fill mode.
  static QWidget* _buildVideoRender(ZelkArSettingViewModel& model, QWidget* parent = nullptr);
};
