#pragma once
// One or two pointers (fingers, or the mouse as a pointer without owner) turned into a
// transformation: one pans, two pinch-zoom about their centre, a released single pointer
// flings on with decaying speed, a quick second tap resets everything, and the wheel zooms
// about its position. In effect is local × global: the gesture in progress after what earlier
// gestures accumulated. Times come from the real-time base's clock.
#include <vector>

#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_point.h"

class TouchGesture {
 public:
  TouchGesture();

  void touchBegin(void* owner, float x, float y);
  void touchMoved(void* owner, float x, float y);
  void touchEnd(void* owner);
  // The local matrix, after advancing a running fling.
  const SkMatrix& localM();
  const SkMatrix& globalM() const { return fGlobalM; }
  void reset();
  void reset(const SkMatrix& global);
  void updateZoomOnWheel(int step, int x, int y);
  // After one finger of a zoom is lifted this is false although a record remains.
  bool isActive() const { return fState != kEmpty_State; }
  bool isFling() const { return fFlinger.fActive; }

 private:
  struct Rec {
    void* fOwner;
    float fStartX, fStartY;
    float fPrevX, fPrevY;
    float fLastX, fLastY;
    float fPrevT, fLastT;
  };
  enum State { kEmpty_State, kTranslate_State, kZoom_State };
  struct Flinger {
    SkVector fDirection{0, 0};
    float fSpeed0 = 0;
    double fTime0 = 0;
    bool fActive = false;
  };

  void resetTouchState();
  void flushLocalM();
  void setLocalM(const SkMatrix& local);
  int findRec(void* owner) const;
  void startFling(float vx, float vy);

  std::vector<Rec> fTouches;
  State fState = kEmpty_State;
  SkMatrix fLocalM, fGlobalM;
  Flinger fFlinger;
  double fLastUpMillis = 0;
  SkPoint fLastUpP{0, 0};
};
