/*
 * Turns pointer events and wheel steps into two matrices, a local one for the gesture in progress
 * and a global one for what is finished. Moves build the local matrix from the pointers' start
 * positions; a new pointer or a lifted one folds it into the global matrix. Lifting a lone pointer
 * can start a fling, which has no timer and advances only when localM() is called. That call can
 * change both matrices, so a copy of the global one taken before it may be out of date.
 */
#include "rezizodivi/view/touch_gesture.h"

#include <algorithm>
#include <cmath>

#include "platform/rtcbase/time_utils.h"
#include "rezizodivi/api/logger.h"

namespace {

constexpr float kMaxFlingSpeed = 1500;
constexpr double kDoubleTapMillis = 300;
constexpr float kDoubleTapSlop = 100;
// Applies to two pointers only; a single one pans from the first unit of movement.
constexpr float kJitter = 2;
// A step in the natural logarithm of the zoom: one notch multiplies it by exp(1/32), about 1.03.
constexpr float kWheelStep = 1.0f / 32;
constexpr float kMaxLogZoom = 8;

double nowSeconds() { return double(rtc::TimeNanos()) / 1e9; }
double nowMillis() { return double(rtc::TimeNanos()) / 1e6; }

// Nearest integer, halves rounded up.
float roundHalfUp(float v) { return std::floor(v + 0.5f); }

}  // namespace

TouchGesture::TouchGesture() { reset(); }

void TouchGesture::resetTouchState() {
  fTouches.clear();
  fState = kEmpty_State;
  fLocalM.reset();
  // Further back than the double tap time of 300 ms, so the first tap after a reset can't count as
  // a second one.
  fLastUpMillis = nowMillis() - 600;
  fLastUpP = {0, 0};
}

void TouchGesture::reset() {
  fGlobalM.reset();
  resetTouchState();
}

void TouchGesture::reset(const SkMatrix& global) {
  fGlobalM = global;
  resetTouchState();
}

// Moves the local part into the global one without changing their product, so the picture does not
// jump.
void TouchGesture::flushLocalM() {
  fGlobalM.postConcat(fLocalM);
  fLocalM.reset();
}

// A move whose matrix, or whose product with what went before, is beyond numbers changes
// nothing: the camera and the peers never get a matrix of infinities.
void TouchGesture::setLocalM(const SkMatrix& local) {
  if (local.isFinite() && SkMatrix::Concat(local, fGlobalM).isFinite()) fLocalM = local;
}

int TouchGesture::findRec(void* owner) const {
  for (size_t i = 0; i < fTouches.size(); ++i)
    if (fTouches[i].fOwner == owner) return int(i);
  return -1;
}

void TouchGesture::touchBegin(void* owner, float x, float y) {
  // A pointer that begins again without having ended loses its old record first; otherwise it
  // would count as two fingers.
  if (int index = findRec(owner); index >= 0) {
    flushLocalM();
    fTouches[size_t(index)] = fTouches.back();
    fTouches.pop_back();
    logger::logD("<TouchGesture>: ---- already exists, removing");
  }
  if (fTouches.size() == 2) return;
  flushLocalM();
  fFlinger.fActive = false;
  const float now = float(nowSeconds());
  fTouches.push_back({owner, x, y, x, y, x, y, now, now});
  fState = fTouches.size() == 1 ? kTranslate_State : kZoom_State;
}

void TouchGesture::touchMoved(void* owner, float x, float y) {
  if (fState == kEmpty_State) return;
  const int index = findRec(owner);
  if (index < 0) {
    logger::logD("<TouchGesture>: ---- ignoring move without begin");
    return;
  }
  Rec& rec = fTouches[size_t(index)];
  // The record keeps its old position when a small move is dropped, so slow movement adds up: from
  // 100, a move to 102 is ignored and one to 103 is taken.
  if (fTouches.size() == 2 && std::fabs(x - rec.fLastX) <= kJitter && std::fabs(y - rec.fLastY) <= kJitter) return;
  rec.fPrevX = rec.fLastX;
  rec.fPrevY = rec.fLastY;
  rec.fLastX = x;
  rec.fLastY = y;
  rec.fPrevT = rec.fLastT;
  rec.fLastT = float(nowSeconds());

  if (fTouches.size() == 1) {
    // Measured from the start and not from the previous move, so rounding to whole pixels does not
    // accumulate.
    setLocalM(SkMatrix::Translate(roundHalfUp(rec.fLastX - rec.fStartX), roundHalfUp(rec.fLastY - rec.fStartY)));
    return;
  }
  const Rec& a = fTouches[0];
  const Rec& b = fTouches[1];
  const double startDistance = std::hypot(double(a.fStartX) - b.fStartX, double(a.fStartY) - b.fStartY);
  const double lastDistance = std::hypot(double(a.fLastX) - b.fLastX, double(a.fLastY) - b.fLastY);
  const float scale = float(lastDistance / startDistance);
  // Fingers put down on one point give no distance to measure a zoom by, and fingers that meet
  // give a zoom of nothing: such a move keeps the zoom it had.
  if (!(scale > 0)) return;
  // The centre of the start positions goes to the origin, is scaled there and moves to the present
  // centre. Fingers at x 0 and 100 that move to 0 and 150 give a scale of 1.5 and carry the point
  // at 50 to 75.
  SkMatrix local = SkMatrix::Translate(-(a.fStartX + b.fStartX) / 2, -(a.fStartY + b.fStartY) / 2);
  local.postScale(scale, scale);
  local.postTranslate((a.fLastX + b.fLastX) / 2, (a.fLastY + b.fLastY) / 2);
  setLocalM(local);
}

void TouchGesture::startFling(float vx, float vy) {
  const float speed = std::hypot(vx, vy);
  if (!(speed > 0) || !std::isfinite(speed)) return;
  SkVector direction{vx / speed, vy / speed};
  // A direction within about 9 degrees of an axis is straightened onto it.
  if (std::fabs(direction.fX) < 0.15f)
    direction = {0, direction.fY < 0 ? -1.0f : 1.0f};
  else if (std::fabs(direction.fY) < 0.15f)
    direction = {direction.fX < 0 ? -1.0f : 1.0f, 0};
  fFlinger = {direction, std::min(speed, kMaxFlingSpeed), nowSeconds(), true};
}

void TouchGesture::touchEnd(void* owner) {
  const int index = findRec(owner);
  if (index < 0) {
    logger::logD("<TouchGesture>: --- not found");
    return;
  }
  // A copy, because the record is overwritten or removed further down.
  const Rec rec = fTouches[size_t(index)];
  const double now = nowMillis();
  const SkPoint last{rec.fLastX, rec.fLastY};
  if (now - fLastUpMillis <= kDoubleTapMillis && SkPoint::Distance(last, fLastUpP) <= kDoubleTapSlop) {
    fFlinger.fActive = false;
    fLocalM.reset();
    fGlobalM.reset();
    fTouches.clear();
    fState = kEmpty_State;
    fLastUpMillis = now;
    fLastUpP = last;
    return;
  }
  fLastUpMillis = now;
  fLastUpP = last;
  // The fling writes its own translation into the local matrix, so the pan must be folded away
  // before it starts.
  flushLocalM();
  if (fTouches.size() == 1) {
    const float duration = rec.fLastT - rec.fPrevT;
    if (duration > 0) startFling((rec.fLastX - rec.fPrevX) / duration, (rec.fLastY - rec.fPrevY) / duration);
  }
  // With one finger still down the state is empty too, so its moves are ignored until another
  // pointer begins.
  fState = kEmpty_State;
  fTouches[size_t(index)] = fTouches.back();
  fTouches.pop_back();
}

const SkMatrix& TouchGesture::localM() {
  if (fFlinger.fActive) {
    const double t = nowSeconds() - fFlinger.fTime0;
    // The subtracted 0.02 lets the speed reach zero in finite time. From 1500, the speed after 0.2
    // s is about 522 and the distance (1500 - 522) / 5, about 196; the fling ends after some 0.77
    // s, close to 300 from its start.
    const float speed = float(fFlinger.fSpeed0 * (std::exp(-5 * t) - 0.02));
    if (speed <= 2) {
      fFlinger.fActive = false;
      flushLocalM();
    } else {
      const float distance = (fFlinger.fSpeed0 - speed) / 5;
      fLocalM.setTranslate(roundHalfUp(fFlinger.fDirection.fX * distance),
                           roundHalfUp(fFlinger.fDirection.fY * distance));
    }
  }
  return fLocalM;
}

void TouchGesture::updateZoomOnWheel(int step, int x, int y) {
  float s = fGlobalM.getScaleX();
  // A zoom of zero or beyond numbers has no logarithm: start again from no zoom.
  if (!(s > 0) || !std::isfinite(s)) {
    reset();
    s = 1;
  }
  float l = std::log(s);
  if (step > 0) l += kWheelStep;
  if (step < 0) l -= kWheelStep;
  l = std::clamp(l, -kMaxLogZoom, kMaxLogZoom);
  // The ratio of the wanted zoom to the present one. Applied about x, y, it leaves the point under
  // the pointer where it is.
  const float factor = std::exp(l) / s;
  fGlobalM.postScale(factor, factor, float(x), float(y));
}
