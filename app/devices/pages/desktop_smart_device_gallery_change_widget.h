#pragma once
// The page switch of the device's gallery layout: a title with the page, two
// arrows and a slider whose thumb shows one page's share of all pages.
#include <QPainter>
#include <QWidget>
#include <functional>

#include "app/devices/models/base_view_model.h"

class QLabel;

namespace device_link {

class CurConfInfoModel;

// The slider's thumb: an outlined pill with two grip bars.
struct GalleryChangeThumbShape {
  double width = 22;
  double height = 12;
  double borderWidth = 2;

  QSizeF getPreferredSize() const { return {width, height}; }
  // Centred on `centre`.
  void paint(QPainter& painter, QPointF centre) const;
};

// A continuous slider from 1 to `max`; values reach the callbacks unrounded.
// A click on the track, a drag and, once focused, the arrow keys move it; the
// wheel is left to the view behind, as a slider takes no scroll.
class GalleryPageSwitchSlider : public QWidget {
 public:
  static constexpr int kWidth = 116;
  static constexpr int kHeight = 12;

  GalleryPageSwitchSlider(double value, double max, std::function<void(double)> onChanged,
                          std::function<void(double)> onChangeEnd, QWidget* parent = nullptr);

  static double calculateThumbWidth(double max);
  double value() const { return value_; }
  double max() const { return max_; }
  // A new value from outside; a drag in progress keeps its own.
  void setValue(double value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double valueAt(double x) const;
  // `unit` of the range on (negative: back), clamped to the ends.
  void adjustBy(double unit);
  static constexpr double kKeyUnit = 0.1;

  double value_;
  double max_;
  bool dragging_ = false;
  std::function<void(double)> onChanged_;
  std::function<void(double)> onChangeEnd_;
};

class DesktopSmartDeviceGalleryChangeWidget : public QWidget {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 83;

  explicit DesktopSmartDeviceGalleryChangeWidget(CurConfInfoModel& model,
                                                 QWidget* parent = nullptr);
  ~DesktopSmartDeviceGalleryChangeWidget() override;

  QLabel* title() const { return title_; }
  QWidget* leftArrow() const { return left_; }
  QWidget* rightArrow() const { return right_; }
  GalleryPageSwitchSlider* slider() const { return slider_; }
  // Whether an arrow turns pages (false: its still, disabled picture).
  bool leftEnabled() const { return leftEnabled_; }
  bool rightEnabled() const { return rightEnabled_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void build();
  void buildSliderArea(int64_t current, int64_t count);

  CurConfInfoModel& model_;
  BaseViewModel::ListenerId listener_ = 0;
  int64_t shownPage_ = 0;
  int64_t shownCount_ = 0;
  // The arrows count from here until the next rebuild.
  int64_t page_ = 1;
  QWidget* area_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* left_ = nullptr;
  QWidget* right_ = nullptr;
  GalleryPageSwitchSlider* slider_ = nullptr;
  bool leftEnabled_ = false;
  bool rightEnabled_ = false;
};

}  // namespace device_link
