// Input routing: presses, drags and releases to the current page, pan and zoom to the page
// camera, a second finger to the scaling of the pressed element.
#include <cstdint>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/svg/sk_svg_node.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/viewer.h"

namespace {

// Turns window input into page events or camera moves, as fToolKind decides. For drawing, erasing
// and selecting, mapEvent brings the position into page coordinates and the current page gets it
// in fPointer, one record that lives from press to release. For panning, fGesture collects the
// movement and setPageCamera passes the result to the page. fGesturePhase keeps the two devices
// apart: touch handlers set it to 1 and mouse handlers to 2 while their pan is active, and the
// other device's presses and moves then return false.
void* owner(int64_t fingerId) { return reinterpret_cast<void*>(static_cast<intptr_t>(fingerId)); }

void moveTo(GraphEvent& event, SkPoint p) {
  // The old position is saved before it is overwritten, so the two fields give the step of this
  // event: from (10, 10) to (14, 10) it is (4, 0).
  event.fLastPos = event.fPos;
  event.fPos = p;
}

// A record that carries only a position: right clicks and hovering.
GraphEvent pointAt(SkPoint p) {
  GraphEvent event;
  event.fPos = p;
  // Mouse presses carry the same -1; touches carry the pressure of the finger.
  event.fPressure = -1;
  return event;
}

}  // namespace

SkPoint Viewer::mapEvent(float x, float y) {
  // The gesture is included, so the inverse also undoes the current pan and zoom. With scale 2 and
  // translation (10, 0), window x 110 becomes page x 50. A matrix that cannot be inverted leaves
  // the position as it came.
  const SkMatrix m = computeMatrix(true);
  SkMatrix inverse;
  if (m.isIdentity() || !m.invert(&inverse)) return {x, y};
  return inverse.mapXY(x, y);
}

bool Viewer::insideViewport(float x, float y) const {
  // The viewport is kept in surface pixels; positions come in window units.
  const float s = fAttachedWindow ? fAttachedWindow->scaleFactor() : 1.0f;
  // Nothing painted since the last set-up: the view is the one the coming frame paints, so a
  // press that arrives before it (input queued behind a resize or the window's attach) is not
  // lost.
  const SkRect painted = fLastViewport.isEmpty() ? frameViewport(s) : fLastViewport;
  // At scale 2 a viewport 2000 pixels wide ends at window x 1000.
  const SkRect v = s > 0 ? SkRect::MakeLTRB(painted.fLeft / s, painted.fTop / s, painted.fRight / s,
                                            painted.fBottom / s)
                         : painted;
  // The right and bottom edges lie outside: with that width x 999 is in and x 1000 is not.
  return v.fLeft <= x && x < v.fRight && v.fTop <= y && y < v.fBottom;
}

void Viewer::setPageCamera() {
  // Concat applies its second matrix first, so globalM acts on the page before localM.
  if (Slide* slide = currentSlide())
    slide->setCamera(SkMatrix::Concat(fGesture.localM(), fGesture.globalM()));
}

bool Viewer::onMouseButton(rodezi::MouseButtonEvent event, rodezi::ModifierKey modifiers) {
  if (fGesturePhase == 1) return false;
  Slide* slide = currentSlide();
  switch (fToolKind) {
    case kDrawing:
    case kErasing:
    case kSelecting: {
      const SkPoint p = mapEvent(float(event.x), float(event.y));
      // A right click is reported on release and leaves fPointer alone, so a left press under way
      // goes on.
      if (event.button == 3 && event.state == 0 && event.clicks == 1) {
        GraphEvent click = pointAt(p);
        if (slide) slide->onRightButtonClick(&click);
      } else if (event.button == 1 && event.state == 1) {
        // Only the press is tested. A stroke that began inside may go on and end outside; a
        // refused press makes no record, so the motion after it counts as hovering.
        if (insideViewport(float(event.x), float(event.y))) {
          fPointer = std::make_unique<GraphEvent>();
          fPointer->fDownPos = fPointer->fLastPos = fPointer->fPos = p;
          fPointer->fPressure = -1;
          fPointer->fModifiers = modifiers;
          // The page gets a plain pointer; fPointer stays the owner and frees the record after the
          // release.
          if (slide) slide->onMouseDown(fPointer.get());
        } else {
          logger::logI(
              "<Viewer>: onMouseButton: pos(%d,%d) is outside the viewport LTRB(%g,%g->%g,%g)",
              event.x, event.y, fLastViewport.fLeft, fLastViewport.fTop, fLastViewport.fRight,
              fLastViewport.fBottom);
        }
      } else if (event.button == 1 && event.state == 0 && fPointer) {
        moveTo(*fPointer, p);
        fPointer->fModifiers = modifiers;
        if (slide) slide->onMouseUp(fPointer.get());
        fPointer.reset();
      }
      break;
    }
    // The button number is not looked at here, so each button pans. The mouse is tracked under the
    // key nullptr.
    case kPanning:
      if (event.state == 0)
        fGesture.touchEnd(nullptr);
      else if (event.state == 1)
        fGesture.touchBegin(nullptr, float(event.x), float(event.y));
      fGesturePhase = fGesture.isActive() ? 2 : 0;
      if (fRequestRepaint) fRequestRepaint();
      break;
    default:
      break;
  }
  return true;
}

bool Viewer::onMouseMotion(rodezi::MouseMotionEvent event, rodezi::ModifierKey modifiers) {
  if (fGesturePhase == 1) return false;
  // The cursor layer gets the raw window position, whatever the tool.
  if (fCursorLayer) fCursorLayer->onMouseMotion(event.x, event.y);
  Slide* slide = currentSlide();
  switch (fToolKind) {
    case kDrawing:
    case kErasing:
    case kSelecting: {
      const SkPoint p = mapEvent(float(event.x), float(event.y));
      if (fPointer) {
        moveTo(*fPointer, p);
        fPointer->fModifiers = modifiers;
        if (slide) slide->onMouseMove(fPointer.get());
      } else {
        GraphEvent hover = pointAt(p);
        if (slide) slide->onMouseHovering(&hover);
      }
      break;
    }
    case kPanning:
      fGesture.touchMoved(nullptr, float(event.x), float(event.y));
      if (fGesture.isActive()) {
        // The user's own pan ends following; otherwise the next followMasterViewport would put the
        // master's camera back into fGesture.
        fFollowMaster = false;
        setPageCamera();
        if (fRequestRepaint) fRequestRepaint();
      }
      break;
    default:
      break;
  }
  return true;
}

bool Viewer::onMouseWheel(rodezi::MouseWheelEvent event, rodezi::ModifierKey) {
  // The wheel zooms with the panning tool only; false tells the caller that it was not used.
  if (fToolKind != kPanning) return false;
  fGesture.updateZoomOnWheel(event.step, event.x, event.y);
  fFollowMaster = false;
  setPageCamera();
  if (fRequestRepaint) fRequestRepaint();
  return true;
}

bool Viewer::onTouch(rodezi::TouchFingerEvent event) {
  if (fGesturePhase == 2) return false;
  const float width = float(fAttachedWindow ? fAttachedWindow->width() : fWindowWidth);
  const float height = float(fAttachedWindow ? fAttachedWindow->height() : fWindowHeight);
  // Finger positions arrive as fractions of the window: 0.5 in a window 800 wide is 400, the unit
  // mouse positions use.
  const float px = event.x * width;
  const float py = event.y * height;
  Slide* slide = currentSlide();
  enum { kDown = 0, kUp = 1, kMoved = 2 };

  auto press = [&](SkPoint p) {
    fPointer = std::make_unique<GraphEvent>();
    fPointer->fFingerId = event.fingerId;
    fPointer->fDownPos = fPointer->fLastPos = fPointer->fPos = p;
    fPointer->fPressure = event.pressure;
    // Kept in window units beside the page position, because a scale gesture that starts later
    // works in window units.
    fPointerDownWindowPos = {px, py};
    if (slide) slide->onMouseDown(fPointer.get());
  };
  auto drawTouch = [&](SkPoint p, bool viewportTest) {
    if (event.type == kDown) {
      // One finger owns the record: a further press is dropped while it is down, and below, moves
      // and releases with another finger id are ignored.
      if (fPointer) return;
      if (!viewportTest || insideViewport(px, py)) {
        press(p);
      } else {
        logger::logI("<Viewer>: onTouch: pos(%g,%g) is outside the viewport LTRB(%g,%g->%g,%g)", px,
                     py, fLastViewport.fLeft, fLastViewport.fTop, fLastViewport.fRight,
                     fLastViewport.fBottom);
      }
      return;
    }
    if (!fPointer || fPointer->fFingerId != event.fingerId) return;
    moveTo(*fPointer, p);
    fPointer->fPressure = event.pressure;
    if (event.type == kMoved) {
      if (slide) slide->onMouseMove(fPointer.get());
    } else if (event.type == kUp) {
      if (slide) slide->onMouseUp(fPointer.get());
      fPointer.reset();
    }
  };

  switch (fToolKind) {
    case kDrawing:
    case kErasing:
      drawTouch(mapEvent(px, py), true);
      break;
    case kSelecting: {
      const SkPoint p = mapEvent(px, py);
      if (event.type == kDown && fPointer) {
        // A second finger starts scaling only if the first one pressed an element and fGrip is
        // unset. Otherwise its press has no effect.
        if (!fScaleGesture.isActive() && fPointer->fTarget && !fPointer->fGrip) {
          logger::logW("<Viewer> ElementScaleGesture begin. fingerId %lld and %lld",
                       static_cast<long long>(fPointer->fFingerId),
                       static_cast<long long>(event.fingerId));
          auto* transformable = dynamic_cast<SkSVGTransformableNode*>(fPointer->fTarget.get());
          // The gesture starts from the element's own transform, so elementScaling is given a
          // total scale and not a factor on top of the present one.
          fScaleGesture.reset(transformable ? transformable->getTransform() : SkMatrix());
          // The first finger went down before this gesture began, so it is entered now, at the
          // window position saved by its press.
          fScaleGesture.touchBegin(owner(fPointer->fFingerId), fPointerDownWindowPos.fX,
                                   fPointerDownWindowPos.fY);
          fScaleGesture.touchBegin(owner(event.fingerId), px, py);
          if (slide) slide->elementScaleBegin(fPointer->fTarget);
        }
      } else if (event.type == kMoved && fScaleGesture.isActive() && fPointer) {
        // While scaling, moves go to the gesture and not to onMouseMove, so the element is not
        // dragged along.
        fScaleGesture.touchMoved(owner(event.fingerId), px, py);
        const float scale =
            SkMatrix::Concat(fScaleGesture.localM(), fScaleGesture.globalM()).getMinScale();
        if (slide) slide->elementScaling(fPointer->fTarget, scale);
      } else if (event.type == kUp && fScaleGesture.isActive() && fPointer) {
        // The element stays where the first finger pressed it.
        fPointer->fLastPos = fPointer->fPos;
        // Whichever finger lifts first ends the scaling. The page sees a release at the press
        // point, before elementScaleEnd.
        fPointer->fPos = fPointer->fDownPos;
        fPointer->fPressure = event.pressure;
        if (slide) slide->onMouseUp(fPointer.get());
        fScaleGesture.touchEnd(owner(event.fingerId));
        // Read before the reset below, which clears the gesture; the value goes to the log only.
        const float scale = fScaleGesture.globalM().getMinScale();
        if (slide) slide->elementScaleEnd(fPointer->fTarget);
        fScaleGesture.reset();
        logger::logW("<Viewer> ElementScaleGesture end. scale %f", scale);
        // With the record gone, moves and the release of the finger still down find nothing to act
        // on.
        fPointer.reset();
      } else {
        // Selecting by touch skips the viewport test that drawing and erasing make.
        drawTouch(p, false);
      }
      break;
    }
    case kPanning:
      if (event.type == kDown) {
        fGesture.touchBegin(owner(event.fingerId), px, py);
        if (fRequestRepaint) fRequestRepaint();
      } else if (event.type == kUp) {
        fGesture.touchEnd(owner(event.fingerId));
        if (fRequestRepaint) fRequestRepaint();
      } else if (event.type == kMoved) {
        fGesture.touchMoved(owner(event.fingerId), px, py);
        if (fGesture.isActive()) {
          fFollowMaster = false;
          setPageCamera();
          if (fRequestRepaint) fRequestRepaint();
        }
      }
      // Read back from the gesture after each touch event, so the mouse stays shut out until the
      // gesture reports that it has ended.
      fGesturePhase = fGesture.isActive() ? 1 : 0;
      break;
    default:
      break;
  }
  return true;
}

bool Viewer::onKey(rodezi::Key key, rodezi::ModifierKey modifiers) {
  Slide* slide = currentSlide();
  // False means there was no page to take the input; true says nothing about what the page did
  // with it. The two text handlers below keep the same rule.
  if (!slide) return false;
  slide->onKey(key, modifiers);
  return true;
}

bool Viewer::onTextEdit(std::string text, int start, int length) {
  Slide* slide = currentSlide();
  if (!slide) return false;
  slide->onTextEdit(text, start, length);
  return true;
}

bool Viewer::onTextInput(std::string text) {
  Slide* slide = currentSlide();
  if (!slide) return false;
  slide->onTextInput(text);
  return true;
}

void Viewer::onMouseEnter() {
  if (fCursorLayer) fCursorLayer->onMouseEnter();
}

void Viewer::onMouseLeave() {
  if (fPointer) {
    // An open press is finished where the pointer was last seen, with a step of zero and no
    // modifiers. A release that arrives later finds no record and is ignored.
    fPointer->fLastPos = fPointer->fPos;
    fPointer->fModifiers = 0;
    if (Slide* slide = currentSlide()) slide->onMouseUp(fPointer.get());
    fPointer.reset();
  }
  if (fCursorLayer) fCursorLayer->onMouseLeave();
}
