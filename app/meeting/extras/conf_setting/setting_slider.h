#pragma once
// The settings window's slider: 0 to 100 in 100 steps, a 4-high track, the
// two-ring thumb, the rectangular value bubble while dragging, and the
// pointer-over flag that keeps a drag on it from moving the window.
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/controls/custom_slider.h"
#include "app/shell/controls/render_slider.h"
#include "app/shell/controls/render_value_indicator.h"

struct SettingSliderLook {
  QColor active;
  QColor inactive{0x53, 0x53, 0x57};
  QColor thumbOuter;
  QColor thumbInner;
  QColor bubble{0x4D, 0x88, 0xFF};
  QColor bubbleText{Qt::white};
  // Null: the rectangular track inset by half a thumb at each end.
  std::shared_ptr<const SliderTrackShape> track;
};

class SettingSlider : public QWidget {
 public:
  // `thumbPastEnds`: the thumb may draw half its width past either end of
  // the slider's `width`, as it does on a track that runs to the ends. The
  // view is then that much wider on each side; `moveBox` places the slider.
  SettingSlider(int width, QWidget* parent = nullptr, bool thumbPastEnds = false);
  void moveBox(int x, int y) { move(x - overflow_, y); }
  // Half the thumb's width.
  static int thumbOverflow();
  // `onChanged` empty disables the slider.
  void apply(double value, QString label, const SettingSliderLook& look,
             std::function<void(double)> onChanged, std::function<void(double)> onChangeEnd);
  CustomSliderState* state() const { return state_; }
  // Told when the pointer enters (true) and leaves (false).
  std::function<void(bool)> onPointerInside;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CustomSliderState* state_ = nullptr;
  CustomSlider config_;
  int overflow_ = 0;
};
