#pragma once
// Frame timing: how long the animation step, the paint and the flush of each frame take, kept
// for the last 64 frames and, while shown, drawn as a bar chart with averages in the top right
// corner (2 units a millisecond, with the 60-frames-per-second budget marked).
#include <array>
#include <vector>

#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/core/sk_string.h"

class SkCanvas;

class StatsLayer {
 public:
  static constexpr int kMeasurementCount = 64;  // a power of two: slots are masked

  StatsLayer();

  // A label colour of 0 draws the label in the timer's colour.
  int addTimer(const char* label, SkColor color, SkColor labelColor = 0);
  void beginTiming(int timer);
  void endTiming(int timer);
  // Closes the current frame and opens the next; whether the panel is shown.
  bool onAnimate();
  void resetMeasurements();
  void onPaint(SkCanvas* canvas);

  void setVisible(bool visible) { fVisible = visible; }
  bool visible() const { return fVisible; }
  void setDisplayScale(float scale) { fDisplayScale = scale; }

 private:
  struct TimerData {
    std::array<double, kMeasurementCount> fTimes{};
    SkString fLabel;
    SkColor fColor;
    SkColor fLabelColor;
  };
  static double nowMs();

  std::vector<TimerData> fTimers;
  std::array<double, kMeasurementCount> fTotalTimes{};
  int fCurrentMeasurement = -1;
  double fLastTotalBegin = 0;
  double fCumulativeMeasurementTime = 0;
  int fCumulativeMeasurementCount = 0;
  float fDisplayScale = 1.0f;
  bool fVisible = false;
};
