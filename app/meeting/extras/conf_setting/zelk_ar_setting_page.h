#pragma once
// The settings window's beauty tab: the live preview with its effects, the
// tabs "Virtual background" and "Beauty", and under them the background grid
// or the beauty types with their strength slider.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/tap_slop.h"

class ConfSettingViewModel;
class CustomCheckbox;
class QGraphicsOpacityEffect;
class QScrollArea;
class SettingSlider;

// One tile of the background grid.
class ZelkArBgTile : public QWidget {
 public:
  ZelkArBgTile(ArBgTile tile, std::shared_ptr<ZelkArSettingViewModel> model,
               std::function<void(int picId)> onNewBadgeTapped,
               std::function<bool(int picId)> showsNewBadge, QWidget* parent);
  const ArBgTile& tile() const { return tile_; }
  bool selected() const;
  QRect deleteIconRect() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ArBgTile tile_;
  std::shared_ptr<ZelkArSettingViewModel> model_;
  std::function<void(int)> onNewBadgeTapped_;
  std::function<bool(int)> showsNewBadge_;
  TapSlop tap_;
  bool pressedOnDelete_ = false;
};

class ZelkArSettingPage : public QWidget {
 public:
  ZelkArSettingPage(std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel,
                    std::shared_ptr<ConfSettingViewModel> confSettinModel,
                    QWidget* parent = nullptr);
  ~ZelkArSettingPage() override;

  const std::vector<ZelkArBgTile*>& tiles() const { return tiles_; }
  CustomCheckbox* mirrorBox() const { return mirror_; }
  CustomCheckbox* beautyBox() const { return beauty_; }
  SettingSlider* slider() const { return slider_; }
  // The default mark of the slider, none while hidden.
  std::optional<QColor> defaultMarkColour() const;
  QWidget* beautyContent() const { return beautyContent_; }
  QWidget* backgroundContent() const { return backgroundContent_; }
  // The tab's content shown, or fading in; the other one fades out while a
  // change of tab runs (null otherwise).
  QWidget* shownContent() const { return shownContent_; }
  QWidget* leavingContent() const { return leaving_; }
  // The opacity of `content` now: 1 when no fade runs.
  double contentOpacity(const QWidget* content) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void showTab(bool background);
  void applyFade();
  void finishFade();
  void rebuildGrid();
  void rebuildTypes();
  void refreshSlider();
  bool showsNewBadge(int picId) const;

  std::shared_ptr<ZelkArSettingViewModel> _arSettingViewModel;
  std::shared_ptr<ConfSettingViewModel> _confSettinModel;
  QWidget* backgroundContent_ = nullptr;
  QWidget* beautyContent_ = nullptr;
  QWidget* grid_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* typeRow_ = nullptr;
  QWidget* markDot_ = nullptr;
  CustomCheckbox* mirror_ = nullptr;
  CustomCheckbox* mirrorOnBeauty_ = nullptr;
  CustomCheckbox* beauty_ = nullptr;
  SettingSlider* slider_ = nullptr;
  std::vector<ZelkArBgTile*> tiles_;
  std::vector<ArBgTile> shownTiles_;
  std::vector<QWidget*> typeItems_;
  // Whether the "new" badges of pictures 1 and 2 were cleared; read once.
  bool badgeSeen_[3] = {false, true, true};
  uint64_t arListener_ = 0;
  uint64_t confListener_ = 0;
  bool previewStarted_ = false;
  // The cross-fade between the two tabs' contents.
  static constexpr double kFadeMs = 200;
  AnimationController fade_{kFadeMs, 1};
  QWidget* shownContent_ = nullptr;
  QWidget* leaving_ = nullptr;
  QGraphicsOpacityEffect* shownEffect_ = nullptr;
  QGraphicsOpacityEffect* leavingEffect_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
