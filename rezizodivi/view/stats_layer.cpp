/*
 * Measures frames into a ring of 64 slots and charts them. onAnimate closes the slot of the
 * running frame and opens the next, and beginTiming and endTiming add to the open slot of their
 * timer. onPaint empties the slot after the open one, then draws the ring from there round to the
 * open slot. Until the first onAnimate no slot is open and timings are dropped.
 */
#include "rezizodivi/view/stats_layer.h"

#include <algorithm>
#include <cstdio>

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/text/sk_font.h"
#include "platform/rtcbase/time_utils.h"

namespace {

// With 64 slots the mask is 63, so slot 63 is followed by (63 + 1) & 63 = 0, and the start value
// -1 leads to slot 0.
constexpr int kMask = StatsLayer::kMeasurementCount - 1;
constexpr float kTopClip = 70;  // no bar rises above this line

void line(SkCanvas* canvas, float x, float y0, float y1, SkColor color) {
  SkPaint paint;
  paint.setColor(color);
  paint.setStyle(SkPaint::kStroke_Style);
  canvas->drawLine(x, y0, x, y1, paint);
}

}  // namespace

StatsLayer::StatsLayer() = default;

double StatsLayer::nowMs() { return double(rtc::TimeMicros()) / 1000.0; }

int StatsLayer::addTimer(const char* label, SkColor color, SkColor labelColor) {
  TimerData timer;
  timer.fLabel = SkString(label ? label : "");
  timer.fColor = color;
  timer.fLabelColor = labelColor == 0 ? color : labelColor;
  fTimers.push_back(timer);
  // The index is the handle for beginTiming and endTiming; it stays valid because timers are not
  // removed, not even by resetMeasurements.
  return int(fTimers.size()) - 1;
}

void StatsLayer::beginTiming(int timer) {
  if (fCurrentMeasurement < 0 || timer < 0 || size_t(timer) >= fTimers.size()) return;
  // Subtracting the start here and adding the end in endTiming lets several pairs in one frame sum
  // up: 100 to 103 and 110 to 114 give 7 ms. Both halves must fall in the same frame, or one slot
  // keeps a large negative value and another a large positive one.
  fTimers[size_t(timer)].fTimes[size_t(fCurrentMeasurement)] -= nowMs();
}

void StatsLayer::endTiming(int timer) {
  if (fCurrentMeasurement < 0 || timer < 0 || size_t(timer) >= fTimers.size()) return;
  fTimers[size_t(timer)].fTimes[size_t(fCurrentMeasurement)] += nowMs();
}

bool StatsLayer::onAnimate() {
  const double now = nowMs();
  // The first call has no frame to close and just takes the starting time.
  if (fCurrentMeasurement >= 0) {
    const double total = now - fLastTotalBegin;
    fTotalTimes[size_t(fCurrentMeasurement)] = total;
    fCumulativeMeasurementTime += total;
    fCumulativeMeasurementCount += 1;
  }
  fCurrentMeasurement = (fCurrentMeasurement + 1) & kMask;
  fLastTotalBegin = now;
  return fVisible;
}

void StatsLayer::resetMeasurements() {
  for (auto& timer : fTimers) timer.fTimes.fill(0);
  fTotalTimes.fill(0);
  // The timers themselves stay registered, but their timings are ignored until onAnimate opens
  // slot 0 again.
  fCurrentMeasurement = -1;
  fLastTotalBegin = 0;
  fCumulativeMeasurementTime = 0;
  fCumulativeMeasurementCount = 0;
}

void StatsLayer::onPaint(SkCanvas* canvas) {
  if (!canvas) return;
  const int next = (fCurrentMeasurement + 1) & kMask;
  // Slots are only added to, so the one that onAnimate opens next has to be emptied beforehand.
  for (auto& timer : fTimers) timer.fTimes[size_t(next)] = 0;

  const SkISize size = canvas->getBaseLayerSize();
  const float W = float(size.width()), H = float(size.height());
  const SkRect rect = SkRect::MakeLTRB(W - 202, 10, W - 10, 170);

  canvas->save();
  const float d = fDisplayScale;
  // Scales the drawing towards the top right corner: at 0.5 on a canvas 800 wide, x = 790 lands on
  // 795 and y = 10 on 5.
  canvas->concat(SkMatrix::MakeRectToRect(SkRect::MakeLTRB(0, 0, W, H), SkRect::MakeLTRB(W * (1 - d), 0, W, H * d),
                                          SkMatrix::kFill_ScaleToFit));

  SkPaint fill;
  fill.setColor(0xFF000000);
  canvas->drawRect(rect, fill);
  SkPaint budget;
  budget.setColor(0xFFCCCCCC);
  budget.setStyle(SkPaint::kStroke_Style);
  canvas->drawLine(rect.fLeft, rect.fBottom - 33.333332f, rect.fRight, rect.fBottom - 33.333332f, budget);
  SkPaint outline;
  outline.setColor(0xFFFF0000);
  outline.setStyle(SkPaint::kStroke_Style);
  canvas->drawRect(rect, outline);

  std::vector<double> sums(fTimers.size(), 0.0);
  double totalSum = 0;
  int frames = 0, measured = 0;
  // Sixty-four columns 3 units apart span 189 units, from W - 199 to the panel's right edge at W -
  // 10.
  float x = float(int(rect.fLeft + 3));
  int i = next;
  // The loop starts and ends at the same slot, so the test has to come after the body. The oldest
  // slot is drawn at the left, the open one at the right.
  do {
    float startY = float(int(rect.fBottom));
    double timersSum = 0;
    for (size_t t = 0; t < fTimers.size(); ++t) {
      const double time = fTimers[t].fTimes[size_t(i)];
      // Two units a millisecond, rounded: 3.3 ms gives int(7.1) = 7.
      const int height = int(time * 2 + 0.5);
      // The y axis points down, so max keeps the bar below the clip line; from 170 up to 70 there
      // is room for 50 ms.
      const float endY = std::max(startY - float(height), kTopClip);
      line(canvas, x, startY, endY, fTimers[t].fColor);
      sums[t] += time;
      timersSum += time;
      startY = endY;
    }
    // The rest of the frame, above the timed parts.
    const double total = fTotalTimes[size_t(i)];
    int height = int(total * 2 + 0.5);
    // Takes off what the timers have already stacked: a 10 ms frame is 20 units, and with 12 used
    // the white rest is 8. The floor of 0 covers timers that add up to more than the recorded
    // total.
    height = std::max(0, height - int(rect.fBottom - startY));
    const float endY = std::max(startY - float(height), kTopClip);
    line(canvas, x, startY, endY, SK_ColorWHITE);
    // Unused slots hold 0 and are not counted, so they don't pull the averages down. Totals and
    // timings are counted apart because the open frame can have timings before its total is known.
    if (total > 0) ++frames;
    if (timersSum > 0) ++measured;
    totalSum += total;
    x += 3;
    i = (i + 1) & kMask;
  } while (i != next);

  SkFont font(nullptr, 16);
  SkPaint text;
  text.setColor(SK_ColorWHITE);
  char buffer[256];
  // The first number averages the frames in the ring, the second all frames closed since the last
  // reset. The divisor of at least 1 covers the time before a frame is closed.
  std::snprintf(buffer, sizeof(buffer), "%4.3f ms -> %4.3f ms", totalSum / std::max(frames, 1),
                fCumulativeMeasurementTime / std::max(fCumulativeMeasurementCount, 1));
  canvas->drawString(buffer, rect.fLeft + 3, rect.fTop + 14, font, text);
  for (size_t t = 0; t < fTimers.size(); ++t) {
    text.setColor(fTimers[t].fLabelColor);
    // Divided by the slots in which the timers together measured something, so a timer that ran in
    // half of them shows half its usual cost.
    std::snprintf(buffer, sizeof(buffer), "%s: %4.3f ms", fTimers[t].fLabel.c_str(), sums[t] / std::max(measured, 1));
    canvas->drawString(buffer, rect.fLeft + 3, rect.fTop + 28 + 14 * float(t), font, text);
  }
  canvas->restore();
}
