#pragma once
// The settings window's video tab (the local preview, the mirror switch and
// the camera field) and one beauty type of the beauty tab's type row.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"

class ConfSettingViewModel;
class CustomCheckbox;
class SettingText;

class ZelkArBeautyTypeItemWidget : public QWidget {
 public:
  ZelkArBeautyTypeItemWidget(ArTypeItemRef typeItem, bool isSelected, bool isEnabled,
                             std::shared_ptr<ZelkArSettingViewModel> model,
                             QWidget* parent = nullptr);
  // The colour of icon, border and title for the item's state.
  QColor stateColour() const;
  static int itemWidth(const ZelkArTypeItem& item);
  // The gap after the "smooth" item: smaller in English.
  static int smoothGap();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ArTypeItemRef typeItem_;
  bool isSelected_;
  bool isEnabled_;
  std::shared_ptr<ZelkArSettingViewModel> model_;
};

class VideoSettingDetailPage : public QWidget {
 public:
  VideoSettingDetailPage(std::shared_ptr<ConfSettingViewModel> viewModel,
                         std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel,
                         QWidget* parent = nullptr);
  ~VideoSettingDetailPage() override;
  SettingText* cameraField() const { return cameraText_; }
  CustomCheckbox* mirrorBox() const { return mirror_; }
  QWidget* combo() const { return combo_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<ConfSettingViewModel> viewModel_;
  std::shared_ptr<ZelkArSettingViewModel> _arSettingViewModel;
  QPointer<QWidget> menuContext;
  SettingText* cameraText_ = nullptr;
  CustomCheckbox* mirror_ = nullptr;
  QWidget* combo_ = nullptr;
  uint64_t listener_ = 0;
  bool previewStarted_ = false;
};
