#pragma once
// The camera panel of the manage-meeting page: four arrows on a ring that pan
// and tilt the room device's camera one step per click, zoom in and out, and
// reset. The camera's state and every command live in the conference model.
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "app/devices/models/base_view_model.h"
#include "app/devices/pages/smart_device_gradient_arc.h"

class QLabel;
class _StateArrowSvgButtonState;

namespace device_link {

class CurConfInfoModel;

class SmartDeviceCameraControl : public QWidget {
 public:
  static constexpr int kWidth = 580;
  static constexpr int kHeight = 370;

  SmartDeviceCameraControl(CurConfInfoModel& model, std::function<void()> onFold,
                           QWidget* parent = nullptr);
  ~SmartDeviceCameraControl() override;

  _StateArrowSvgButtonState* arrow(ArcDirection direction) const;
  // True while the arrow's highlight arc is shown.
  bool arcShown(ArcDirection direction) const;
  QString zoomText() const;
  QColor zoomInColor() const;
  QColor zoomOutColor() const;
  QWidget* zoomInButton() const { return zoomIn_; }
  QWidget* zoomOutButton() const { return zoomOut_; }
  QWidget* resetButton() const { return reset_; }
  QWidget* foldButton() const { return fold_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Arrow {
    ArcDirection direction;
    const char* asset;
    // The model's step command for this direction.
    void (CurConfInfoModel::*step)();
    bool arcHidden = true;
    _StateArrowSvgButtonState* button = nullptr;
    bool enabled = false;
  };
  void onModelChanged();
  void _buildTopArea();
  void _buildMiddleContent();
  void _buildBottomControlMenu();
  void buildArrow(Arrow& arrow);
  bool enabled(ArcDirection direction) const;

  CurConfInfoModel& model_;
  std::function<void()> onFold_;
  BaseViewModel::ListenerId listener_ = 0;
  std::array<Arrow, 4> arrows_;
  QWidget* fold_ = nullptr;
  QWidget* picture_ = nullptr;
  QWidget* ring_ = nullptr;
  QWidget* reset_ = nullptr;
  QWidget* zoom_ = nullptr;
  QWidget* zoomIn_ = nullptr;
  QWidget* zoomOut_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  double shownZoom_ = -1;
};

}  // namespace device_link
