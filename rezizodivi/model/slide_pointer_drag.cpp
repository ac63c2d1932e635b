// The movements of a gesture.
#include <algorithm>
#include <cmath>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/model/polygon_builder.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/sk_text_editor.h"

namespace {
using Json = nlohmann::ordered_json;

constexpr float kEpsilon = 1.0f / 4096;

// Infinity times 0 is NaN, and NaN spreads through the product, so one test on both coordinates
// catches infinite and NaN steps. For finite values the product is 0.
bool finiteStep(SkPoint d) { return !std::isnan(d.fX * 0 * d.fY); }

float roundHalfAway(float v) { return std::round(v); }

// Zero has a sign of its own, 0, so a pointer exactly level with the fixed grip counts as having
// left its side.
int sign(float v) { return (v > 0) - (v < 0); }

// The divisor is pi as a float holds it, so the float result of acos(-1) converts to exactly 180.
float degrees(float radians) { return float(double(radians) * 180 / 3.1415927410125732); }
}  // namespace

void Slide::onMouseMove(GraphEvent* event) {
  if (!fPointerDown) return;
  // Snapping may change fPos, so it must come before the copies below. The press has already
  // snapped the other two points.
  if (SlideMode::isShapeTool(fMode)) fGridManager->maySnapGrid(event->fPos);
  const SkPoint P = event->fDownPos, L = event->fLastPos, C = event->fPos;

  switch (fMode) {
    case SlideMode::Select: {
      if (fSelectedElements.empty()) return;
      // The selectors are moved by the step since the last event, not by the distance from the
      // press, so the steps add up.
      SkPoint d = C - L;
      // Returning on a zero step also keeps the grips visible when the button is pressed without
      // moving.
      if ((d.fX == 0 && d.fY == 0) || !finiteStep(d)) return;
      for (const auto& e : fSelectedElements)
        if (auto s = fSelectorManager->requestSelector(e)) s->translate(d);
      if (fSelectedElements.size() == 1)
        if (auto s = fSelectorManager->requestSelector(fSelectedElements.front())) s->showGrips(false);
      return;
    }
    case SlideMode::MultiSelect:
      // The minimum and the absolute difference keep the size positive whichever way the drag
      // goes: a press at (10, 10) and a pointer at (4, 30) give x 4, y 10, width 6, height 20.
      fSelectorManager->updateRubberBox(Json{{"x", double(std::min(C.fX, P.fX))},
                                             {"y", double(std::min(C.fY, P.fY))},
                                             {"width", double(std::fabs(C.fX - P.fX))},
                                             {"height", double(std::fabs(C.fY - P.fY))}});
      return;
    case SlideMode::Rotate:
      dragRotate(event);
      return;
    case SlideMode::Resize:
      dragResize(event);
      return;
    case SlideMode::Erasing: {
      sk_sp<SkSVGNode> t = getMouseTarget(event);
      if (!t) {
        fCursorLayer->show("eraser");
        return;
      }
      fCursorLayer->show("eraser-highlight");
      logger::logI("<Slide>: erase element %s", t->getId().c_str());
      // The history is told while the element is still in the tree, so this must precede
      // detachSVGNode.
      fHistory->removeElement(t, fRoot);
      detachSVGNode(t);
      return;
    }
    case SlideMode::Freehand: {
      if (fFreehandSession) fFreehandSession->moving(C, -1);
      if (!fGraphRecognizerEnabled) return;
      // Each move renews the time, so the last stroke counts as recent for as long as the pointer
      // is drawing.
      fRecognitionPending = true;
      fLastStrokeTime = std::chrono::system_clock::now();
      if (!fOcrNode) return;
      // The stroke goes on: the preview goes, and the stroke is shown as drawn again.
      deleteOCRNode();
      if (fCurrentNode) restoreOpacities();
      return;
    }
    case SlideMode::FreehandStylus:
      if (fFreehandSession) fFreehandSession->moving(C, event->fPressure);
      return;
    case SlideMode::TextEdit:
      // A drag with the button held extends the text selection.
      if (fEditor && fEditor->onMouse(model::truncated(C.fX), model::truncated(C.fY),
                                      SkPlainTextEditor::MouseState::kMove,
                                      rodezi::ModifierKey(event->fModifiers)))
        fUpToDate = false;
      return;
    default:
      if (SlideMode::isShapeTool(fMode)) dragShape(event);
      return;
  }
}

// Reshapes the node that the press created, from the press point and the current point alone. A
// size too small to show returns early and leaves the previous geometry.
void Slide::dragShape(GraphEvent* event) {
  const SkPoint P = event->fDownPos, C = event->fPos;
  switch (fMode) {
    case SlideMode::Line:
    case SlideMode::Arrow: {
      SkPoint N = C;
      // With Shift the direction snaps to the nearest multiple of 45 degrees and the length is
      // kept: from (0, 0) to (10, 3) the angle of about 17 degrees becomes 0 and the end lies near
      // (10.44, 0).
      if (event->fModifiers & 1) {
        SkPoint d = C - P;
        float a = std::atan2(d.fY, d.fX);
        float len = d.length();
        const float q = 0.7853982f;
        a = roundHalfAway(a / q) * q;
        N = P + SkPoint{std::cos(a), std::sin(a)} * len;
      }
      updateSVGNodeSubstitute(fCurrentNode, Json{{"x2", double(N.fX)}, {"y2", double(N.fY)}});
      return;
    }
    case SlideMode::Square:
    case SlideMode::Rectangle: {
      const bool square = fMode == SlideMode::Square || event->fModifiers == 1;
      const float dx = std::fabs(C.fX - P.fX), dy = std::fabs(C.fY - P.fY);
      if (dx < 1 || dy < 1) return;
      float x, y, w, h;
      if (square) {
        // The longer side sets the size, and the press point stays a corner: a press at (10, 10)
        // and a pointer at (4, 30) give s = 20, x = -10, y = 10.
        const float s = std::max(dx, dy);
        x = P.fX < C.fX ? P.fX : P.fX - s;
        y = C.fY > P.fY ? P.fY : P.fY - s;
        w = h = s;
      } else {
        x = std::min(C.fX, P.fX);
        y = std::min(C.fY, P.fY);
        w = dx;
        h = dy;
      }
      updateSVGNodeSubstitute(fCurrentNode,
                              Json{{"x", double(x)}, {"y", double(y)}, {"width", double(w)}, {"height", double(h)}});
      return;
    }
    case SlideMode::Circle: {
      // Press and pointer are the two ends of a diameter: (0, 0) and (6, 8) give the centre (3, 4)
      // and radius 5.
      SkPoint m = (P + C) * 0.5f;
      float r = (C - m).length();
      if (r < 1) return;
      updateSVGNodeSubstitute(fCurrentNode, Json{{"cx", double(m.fX)}, {"cy", double(m.fY)}, {"r", double(r)}});
      return;
    }
    case SlideMode::Ellipse: {
      SkPoint m = (P + C) * 0.5f;
      float rx = std::fabs(C.fX - m.fX);
      float ry = event->fModifiers == 1 ? rx : std::fabs(C.fY - m.fY);
      if (rx < 1 || ry < 1) return;
      updateSVGNodeSubstitute(fCurrentNode,
                              Json{{"cx", double(m.fX)}, {"cy", double(m.fY)}, {"rx", double(rx)}, {"ry", double(ry)}});
      return;
    }
    case SlideMode::Star:
    case SlideMode::Polygon: {
      // The tool attributes must hold a number under this key, since get<int> throws on a missing
      // one.
      const int n = fModeAttrs["polygon-side-count"].get<int>();
      std::string points = fMode == SlideMode::Star ? ConcavePolygon{P, C, n}.getPolygonPoints()
                                                    : ConvexPolygon{P, C, n}.getPolygonPoints();
      if (points.empty()) return;
      updateSVGNodeSubstitute(fCurrentNode, Json{{"points", points}});
      return;
    }
    default:
      return;
  }
}

// Turns the first selected element about the grips' centre by the angle between the last and the
// current pointer position, adding to the transform it already has.
void Slide::dragRotate(GraphEvent* event) {
  if (fSelectedElements.empty() || !event->fGrip) return;
  const SkPoint c = fSelectorManager->getGripsCenter();
  SkPoint u = event->fLastPos - c, v = event->fPos - c;
  // A pointer on the centre has no direction: normalised to (0, 0) its angle to any other reads
  // as 90 degrees, and the element would jump a quarter turn.
  if (!u.normalize() || !v.normalize()) return;
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
  const float k = std::clamp(u.fX * v.fX + u.fY * v.fY, -1.0f, 1.0f);
  float angle = degrees(std::acos(k));
  // acos gives no direction, so the cross product supplies it. With y pointing down, going from
  // (1, 0) to (0, 1) is +90, which matches postRotate.
  if (u.fX * v.fY - u.fY * v.fX < 0) angle = -angle;
  if (event->fModifiers & 1) angle = roundHalfAway(angle / 45) * 45;
  sk_sp<SkSVGNode> e = fSelectedElements.front();
  auto* t = dynamic_cast<SkSVGTransformableNode*>(e.get());
  if (!t) return;
  SkMatrix m = t->getTransform();
  m.postRotate(angle, c.fX, c.fY);
  localUpdateElement(e, Json{{"transform", model::matrixText(m)}}, UpdateMode::Substitution);
  fSelectorManager->reshape();
}

// Q is the point that stays fixed and F the one being dragged. Text boxes change x and width,
// lines move one end, and other elements are scaled through their transform.
void Slide::dragResize(GraphEvent* event) {
  if (fSelectedElements.empty() || !event->fGrip) return;
  auto [fi, F] = fSelectorManager->getFocal(event->fGrip);
  auto [pi, Q] = fSelectorManager->getPivot(event->fGrip);
  sk_sp<SkSVGNode> e = fSelectedElements.front();
  const SkPoint C = event->fPos, L = event->fLastPos;
  if (e->tag() == SkSVGTag::kParagraph) {
    // A text box only widens or narrows; its height follows its text.
    float X = C.fX, Y = C.fY;
    if (fi % 2 != 0) {
      // An edge grip drags like the neighbouring corner with one coordinate pinned.
      const SkPoint D = F - Q;
      const SkPoint A = fSelectorManager->getResizablePoint(fi + 1);
      const SkPoint B = fSelectorManager->getResizablePoint(pi + 1);
      // Both points share an x here, so the edge moves vertically only, and the pointer's x is
      // replaced by the corner's.
      if (std::fabs(D.fX) <= kEpsilon) X = A.fX;
      if (std::fabs(D.fY) <= kEpsilon) Y = A.fY;
      F = A;
      Q = B;
    }
    // Across the fixed grip the box would turn inside out.
    if (sign(X - Q.fX) != sign(F.fX - Q.fX) || sign(Y - Q.fY) != sign(F.fY - Q.fY)) return;
    const SkSize least = static_cast<SkSVGParagraph*>(e.get())->minimumSize();
    // The least box grows from the fixed point towards the pointer, so the join below widens the
    // moving side only. With Q at x 0, a least width of 30 and the pointer at 12, the box spans 0
    // to 30.
    SkRect smallest = SkRect::MakeLTRB(Q.fX, Q.fY, Q.fX + sign(X - Q.fX) * least.width(),
                                       Q.fY + sign(Y - Q.fY) * least.height());
    smallest.sort();
    SkRect box = SkRect::MakeLTRB(Q.fX, Q.fY, X, Y);
    box.sort();
    box.join(smallest);
    const int left = SkScalarRoundToInt(box.fLeft);
    // The width is the difference of the rounded edges, which keeps the right edge in place: 10.4
    // to 50.6 gives x 10 and width 41, ending at 51.
    localUpdateElement(e, Json{{"x", left}, {"width", SkScalarRoundToInt(box.fRight) - left}},
                       UpdateMode::Substitution);
  } else if (e->tag() == SkSVGTag::kLine) {
    auto* line = static_cast<SkSVGLine*>(e.get());
    // When the fixed point is the line's first end, the second follows the pointer; otherwise the
    // first does.
    if (std::fabs(Q.fX - line->x1().value()) <= kEpsilon && std::fabs(Q.fY - line->y1().value()) <= kEpsilon)
      localUpdateElement(e, Json{{"x2", double(C.fX)}, {"y2", double(C.fY)}}, UpdateMode::Substitution);
    else
      localUpdateElement(e, Json{{"x1", double(C.fX)}, {"y1", double(C.fY)}}, UpdateMode::Substitution);
  } else {
    auto* t = dynamic_cast<SkSVGTransformableNode*>(e.get());
    if (!t) return;
    const SkPoint D = F - Q;
    SkPoint u = D;
    u.normalize();
    const SkPoint m = C - L;
    // The step is projected onto the line from the fixed to the dragged point, so a corner scales
    // both axes alike. With D = (100, 50) and a step of (10, 0), w is (8, 4) and both factors are
    // 1.08.
    const float along = u.fX * m.fX + u.fY * m.fY;
    const SkPoint w = u * along;
    float sx = 1, sy = 1;
    // An axis without extent would divide by almost zero, so it keeps factor 1. This is how an
    // edge grip scales one axis only.
    bool xScalable = std::fabs(D.fX) > kEpsilon && std::fabs(w.fX) > kEpsilon;
    bool yScalable = std::fabs(D.fY) > kEpsilon && std::fabs(w.fY) > kEpsilon;
    if (xScalable) sx = (D.fX + w.fX) / D.fX;
    if (yScalable) sy = (D.fY + w.fY) / D.fY;
    // One factor for both axes keeps a circle round.
    if (e->tag() == SkSVGTag::kCircle) sx = sy = std::min(sx, sy);
    sx = std::clamp(sx, -100.0f, 100.0f);
    sy = std::clamp(sy, -100.0f, 100.0f);
    const float touch = Singleton<rodezi::ConfigAttrs>::instance()->TouchMistake;
    // An axis already as short as the touch tolerance may grow but not shrink, so the element
    // stays large enough to be grabbed.
    if (sx < 1 && touch >= std::fabs(D.fX)) sx = 1, xScalable = false;
    if (sy < 1 && touch >= std::fabs(D.fY)) sy = 1, yScalable = false;
    if (!xScalable && !yScalable) return;
    SkMatrix matrix = t->getTransform();
    // Scaling about Q leaves the fixed point where it is.
    matrix.postScale(sx, sy, Q.fX, Q.fY);
    localUpdateElement(e, Json{{"transform", model::matrixText(matrix)}}, UpdateMode::Substitution);
  }
  fSelectorManager->reshape();
}
