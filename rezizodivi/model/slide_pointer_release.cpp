// The release of a gesture: what it leaves on the page, recorded and sent.
#include <fmt/format.h>

#include <cmath>

#include "platform/bounded_json/bounded_json.h"
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/sk_text_editor.h"
#include "rezizodivi/view/text_util.h"

namespace {
using Json = nlohmann::ordered_json;
using model::truncated;

// Ends a pointer gesture according to fMode. Drawing and text-edit releases decide whether the
// node in fCurrentNode is worth keeping and pass the answer to finish, which removes it or records
// it in the history, sends it in full and lets it go. Moves, rotations and resizes change nodes
// already on the page: they write the final geometry as a substitution and close the undoable
// change around it. NicknameGuard lowers a shared display flag during such a commit, and
// reportRecognitions settles the preview of a recognised stroke before finish drops the stroke
// node.
constexpr float kEpsilon = 1.0f / 4096;

// The divisor is pi as a float holds it, so a radian value of float pi comes out as exactly 180.
float degrees(float radians) { return float(double(radians) * 180 / 3.1415927410125732); }

// Snapping orientation: the nearest multiple of 45 within 15 degrees.
bool snapTarget(float angle, float* target) {
  // The search works on the magnitude and the sign is put back at the end, so -100 snaps to -90
  // just as 100 snaps to 90.
  const float a = std::fabs(angle);
  // The stops lie 45 apart and reach 15 to each side, so their ranges never overlap and the first
  // hit is also the nearest: 50 gives 45, while 20 lies between the ranges of 0 and 45 and gives
  // nothing.
  const float stops[] = {45, 90, 135, 180};
  // Negative means no stop was found, because 0 is itself a valid result.
  float magnitude = -1;
  if (a <= 15) {
    magnitude = 0;
  } else {
    for (float s : stops)
      if (std::fabs(a - s) <= 15) {
        magnitude = s;
        break;
      }
  }
  // A miss leaves *target unwritten, so callers may read it only after true. A NaN angle fails all
  // the comparisons and ends here too.
  if (magnitude < 0) return false;
  *target = angle < 0 ? -magnitude : magnitude;
  return true;
}

// Holds "ShowNickNameWhenIDrawing" for the length of a commit and writes it back after.
class NicknameGuard {
 public:
  // Construction only remembers the flag; it stays as it was unless quiet() is called.
  NicknameGuard() : saved_(flag()) {}
  // Runs on each way out of the enclosing scope, early returns and exceptions included.
  ~NicknameGuard() { flag() = saved_; }
  void quiet() { flag() = false; }

 private:
  // Returns a reference into the shared settings object, so assigning to flag() changes the
  // setting for all its readers.
  static bool& flag() {
    return Singleton<rodezi::PermissionAttr>::instance()->ShowNickNameWhenIDrawing;
  }
  bool saved_;
};
}  // namespace

// Cases that return have completed their own release; cases that break reach finish(keep), where
// keep is still false unless the gesture qualified.
void Slide::onMouseUp(GraphEvent* event) {
  // A release with no press before it is ignored, and clearing the flag makes a repeated release
  // harmless.
  if (!fPointerDown) return;
  fPointerDown = false;
  // Runs before C is copied, so a position changed by the grid is the one that all later steps
  // see.
  if (SlideMode::isShapeTool(fMode)) fGridManager->maySnapGrid(event->fPos);
  const SkPoint C = event->fPos;
  bool keep = false;
  // The smallest extent, in page units, at which a line, box or round shape counts as drawn and
  // not as an accidental touch.
  const float touch = Singleton<rodezi::ConfigAttrs>::instance()->TouchMistake;

  switch (fMode) {
    case SlideMode::Select:
      releaseSelect(event);
      return;
    case SlideMode::MultiSelect:
      releaseMultiSelect();
      return;
    case SlideMode::Rotate:
    case SlideMode::Resize:
      releaseRotateResize(event);
      return;
    case SlideMode::FreehandStylus:
    case SlideMode::Freehand: {
      const bool stylus = fMode == SlideMode::FreehandStylus;
      if (fFreehandSession) {
        // The plain pen passes -1 in place of a pressure.
        fFreehandSession->finish(C, stylus ? event->fPressure : -1);
        const size_t n = fFreehandSession->points().size();
        // A single point makes no stroke, so a mere tap leaves keep false and finish removes the
        // node.
        keep = n > 1;
        if (n >= 2 && fCurrentNode && fCurrentNode->tag() == SkSVGTag::kPath)
          static_cast<SkSVGPath*>(fCurrentNode.get())->setPath(fFreehandSession->generatePath());
        fFreehandSession.reset();
      }
      // A stroke released before its rest ends here; a flag left over would get the next
      // stroke (of either pen) recognised at once, and its preview dimmed and sent.
      fRecognitionPending = false;
      // Must come before the list is cleared and before finish resets fCurrentNode, since it reads
      // both.
      if (!stylus) reportRecognitions();
      fRecognizedShapes.clear();
      break;
    }
    case SlideMode::Line:
    case SlideMode::Arrow:
    case SlideMode::Square:
    case SlideMode::Rectangle:
    case SlideMode::Circle:
    case SlideMode::Ellipse:
    case SlideMode::Star:
    case SlideMode::Polygon: {
      const sk_sp<SkSVGNode>& e = fCurrentNode;
      // With no node there is nothing to measure, and finish returns at once.
      if (!e) break;
      // The shape ends where the pointer was released, which the last motion need not have
      // reached.
      if (event->fPos != event->fLastPos) dragShape(event);
      if (fMode == SlideMode::Line || fMode == SlideMode::Arrow) {
        auto* line = static_cast<SkSVGLine*>(e.get());
        // The straight length decides: with a touch of 5, a line from (0, 0) to (3, 4) measures 5
        // and is kept.
        keep = SkPoint::Distance({line->x1().value(), line->y1().value()},
                                 {line->x2().value(), line->y2().value()}) >= touch;
      } else if (fMode == SlideMode::Square || fMode == SlideMode::Rectangle) {
        auto* rect = static_cast<SkSVGRect*>(e.get());
        // One long side is enough, so a flat 40 by 1 rectangle survives a touch of 5.
        keep = rect->width().value() >= touch || rect->height().value() >= touch;
      } else if (fMode == SlideMode::Ellipse) {
        auto* ellipse = static_cast<SkSVGEllipse*>(e.get());
        // Radii are compared, not diameters: an ellipse 8 wide and 8 high has radii of 4 and fails
        // a touch of 5.
        keep = ellipse->rx().value() >= touch || ellipse->ry().value() >= touch;
      } else if (fMode == SlideMode::Circle) {
        keep = static_cast<SkSVGCircle*>(e.get())->r().value() >= touch;
      } else {
        // Stars and polygons have no size limit here; having points at all is enough.
        keep = !static_cast<SkSVGPoly*>(e.get())->points().empty();
      }
      break;
    }
    case SlideMode::Text: {
      // A paragraph whose id contains the local user id is reopened for editing. Any other target,
      // or none, leads to the call with the pointer position and the configured width.
      const sk_sp<SkSVGNode> target = getMouseTarget(event);
      const std::string& user = Singleton<RezizodiviRoom>::instance()->userId;
      if (target && target->tag() == SkSVGTag::kParagraph &&
          std::string(target->getId().c_str()).find(user) != std::string::npos)
        toEditMode(target);
      else
        toEditMode(truncated(C.fX), truncated(C.fY),
                   Singleton<rodezi::ConfigAttrs>::instance()->EditorWidth);
      // Returns without finish, because finish(false) would remove whatever node fCurrentNode
      // holds once editing has begun.
      fEvent->onEditState(true);
      return;
    }
    case SlideMode::TextEdit: {
      if (!fCurrentNode || !fEditor) {
        logger::logW(
            "<Slide>: mouse up event on Edit SlideMode, but fEditor or fCurrentNode is empty!");
        break;
      }
      // The editor gets the release before the box is tested, so its button state ends even when
      // this click closes the editing.
      fEditor->onMouse(truncated(C.fX), truncated(C.fY), SkPlainTextEditor::MouseState::kUp,
                       rodezi::ModifierKey(event->fModifiers));
      const SkRect box = fCurrentNode->canvasCoordsBBox();
      // Left and top edges belong to the box, right and bottom do not: in a box from 10 to 110, x
      // = 110 is outside.
      const auto inside = [&](SkPoint q) {
        return box.fLeft <= q.fX && q.fX < box.fRight && box.fTop <= q.fY && q.fY < box.fBottom;
      };
      // The gesture belonged to the editor, or dragged outside the box.
      if (inside(event->fDownPos) || inside(C)) return;
      // Outside the box only a near-still click ends the editing: a shift of (2, 2) is about 2.8
      // and does, a shift of (3, 0) does not.
      if (SkPoint::Distance(event->fDownPos, C) >= 3) return;
      // The result of toSelectMode decides whether the text node is recorded or removed.
      keep = toSelectMode();
      fEvent->onEditState(false);
      break;
    }
    default:
      break;
  }
  finish(keep);
}

// Sends one report with status 1 for each recognition of the stroke, then, if a preview is still
// shown, a closing report and the removal of the preview.
void Slide::reportRecognitions() {
  const int source = Singleton<RezizodiviRoom>::instance()->annotate ? 2 : 1;
  auto report = [&](Json properties) {
    fEvent->onGraphReconized(bounded_json::dump(Json{{"properties", std::move(properties)}}));
  };
  for (const auto& [category, time] : fRecognizedShapes)
    report(Json{{"source", source},
                {"shapeRecognized", category},
                {"recognitionStatus", 1},
                {"timestamp", time}});
  if (!fOcrNode || !fCurrentNode) return;
  logger::logI("<Slide>: accept ocr result");
  fOcrNode->copyAttributes(fCurrentNode);
  // back() on an empty vector is undefined, so a preview without a recorded category is reported
  // by its source alone.
  if (fRecognizedShapes.empty()) {
    report(Json{{"source", source}});
  } else {
    // The last category is the one accepted, and the timestamp is the moment of release, not of
    // recognition.
    report(Json{{"source", source},
                {"shapeRecognized", fRecognizedShapes.back().first},
                {"recognitionStatus", 2},
                {"timestamp", uint64_t(util::unix_time_ms())}});
  }
  deleteOCRNode();
}

// Undoes the dimming from updateOCRNode by writing the mode's own values again: a stroke opacity
// of 0.8, shown as 0.4 during the preview, returns to 0.8. An absent attribute counts as 1.
// fCurrentNode must be set.
void Slide::restoreOpacities() {
  const float so =
      fModeAttrs.contains("stroke-opacity") ? fModeAttrs["stroke-opacity"].get<float>() : 1.0f;
  const float fo =
      fModeAttrs.contains("fill-opacity") ? fModeAttrs["fill-opacity"].get<float>() : 1.0f;
  localUpdateElement(fCurrentNode, Json{{"stroke-opacity", so}}, UpdateMode::Substitution);
  localUpdateElement(fCurrentNode, Json{{"fill-opacity", fo}}, UpdateMode::Substitution);
}

void Slide::finish(bool keep) {
  if (!fCurrentNode) return;
  if (!keep) {
    removeSVGNode(fCurrentNode);
    fCurrentNode.reset();
    return;
  }
  // Opacities are restored before the node is recorded and sent, so that neither the history nor
  // the peers receive the dimmed values.
  if (Singleton<rodezi::ConfigAttrs>::instance()->TranslucentPainting &&
      (fMode == SlideMode::Freehand || SlideMode::isShapeTool(fMode)))
    restoreOpacities();
  fHistory->insertElement(fCurrentNode, fRoot);
  fSignal->sendFullVolume(fCurrentNode);
  fUpToDate = false;
  // Ends the interaction: while fCurrentNode is set, remote updates and deletes of that node are
  // ignored.
  fCurrentNode.reset();
}

void Slide::releaseSelect(GraphEvent* event) {
  if (fSelectedElements.empty()) return;
  // Declared before the commit so that the flag is restored only after the batch and the undoable
  // change are closed.
  NicknameGuard guard;
  const SkPoint d = event->fPos - event->fDownPos;
  // The product is NaN when either offset is infinite or NaN, for example 5 * 0 * infinity, so
  // such an offset never reaches the geometry.
  const bool moved = !(d.fX == 0 && d.fY == 0) && !std::isnan(d.fX * 0 * d.fY);
  if (moved) {
    fSignal->startBatchSend();
    // The flag is lowered just for a single element whose id ends with this page's id modifier; a
    // larger selection leaves it alone.
    if (fSelectedElements.size() == 1 &&
        std::string(fSelectedElements.front()->getId().c_str()).ends_with(fIdGenerator.modifier()))
      guard.quiet();
    // One entry per selected element, in selection order, naming the attributes that the move is
    // about to change.
    std::vector<Json> keys;
    for (const auto& e : fSelectedElements) {
      if (e->tag() == SkSVGTag::kLine) {
        auto* line = static_cast<SkSVGLine*>(e.get());
        keys.push_back(Json{{"x1", line->x1().value()},
                            {"x2", line->x2().value()},
                            {"y1", line->y1().value()},
                            {"y2", line->y2().value()}});
      } else if (e->tag() == SkSVGTag::kParagraph) {
        keys.push_back(Json{{"x", ""}, {"y", ""}});
      } else {
        keys.push_back(Json{{"transform", ""}});
      }
    }
    // Has to open before the loop writes, while the elements still hold their old geometry.
    fUndoManager->beginUndoableChange(keys, fSelectedElements);
    // The loop walks a copy, so a call that alters fSelectedElements cannot invalidate the
    // iteration.
    const std::vector<sk_sp<SkSVGNode>> selected = fSelectedElements;
    for (const auto& e : selected) {
      updateSVGNodeVersion(e);
      Json attrs;
      if (e->tag() == SkSVGTag::kLine) {
        // Both ends shift by the same offset, so length and direction stay: (10, 10)-(50, 40)
        // moved by (5, -3) becomes (15, 7)-(55, 37).
        auto* line = static_cast<SkSVGLine*>(e.get());
        attrs = {{"x1", double(line->x1().value() + d.fX)},
                 {"x2", double(line->x2().value() + d.fX)},
                 {"y1", double(line->y1().value() + d.fY)},
                 {"y2", double(line->y2().value() + d.fY)}};
      } else if (e->tag() == SkSVGTag::kParagraph) {
        // A text box is placed by its position: its editor lays the text out from there.
        auto* box = static_cast<SkSVGParagraph*>(e.get());
        attrs = {{"x", double(box->getX().value() + d.fX)},
                 {"y", double(box->getY().value() + d.fY)}};
      } else if (auto* t = dynamic_cast<SkSVGTransformableNode*>(e.get())) {
        SkMatrix m = t->getTransform();
        // Applied after the existing transform, so the offset is not scaled by it: an element at
        // scale 2 dragged by 10 moves 10, not 20.
        m.postTranslate(d.fX, d.fY);
        attrs = {{"transform", model::matrixText(m)}};
      }
      updateSVGNodeSubstitute(e, std::move(attrs));
      fSelectorManager->reshape();
    }
    fSignal->endBatchSend();
    fUndoManager->finishUndoableChange();
  }
  if (fSelectedElements.size() == 1)
    if (auto s = fSelectorManager->requestSelector(fSelectedElements.front())) s->showGrips(true);
  finish(false);
}

void Slide::releaseMultiSelect() {
  fSelectorManager->updateRubberBox(Json{{"display", "none"}});
  const SkRect band = fSelectorManager->getRubberBandBoxBBOX();
  std::vector<sk_sp<SkSVGNode>> list = getContainedList(band);
  // The old selection goes first, because addToSelection would otherwise extend it.
  releaseSelection();
  addToSelection(list);
  fMode = SlideMode::fromName("select");
  // addToSelection turns the grips off for all selected elements, so a lone element gets them back
  // here.
  if (fSelectedElements.size() == 1)
    if (auto s = fSelectorManager->requestSelector(fSelectedElements.front())) s->showGrips(true);
  finish(false);
}

// Reads the element's present geometry as text, for the commit of a rotation or resize. A node
// that cannot be transformed yields the identity matrix.
Slide::Json Slide::finalGeometry(const sk_sp<SkSVGNode>& e) const {
  if (e->tag() == SkSVGTag::kLine) {
    auto* line = static_cast<SkSVGLine*>(e.get());
    return Json{{"x1", model::floatText(line->x1().value())},
                {"x2", model::floatText(line->x2().value())},
                {"y1", model::floatText(line->y1().value())},
                {"y2", model::floatText(line->y2().value())}};
  }
  if (e->tag() == SkSVGTag::kParagraph) {
    auto* box = static_cast<SkSVGParagraph*>(e.get());
    return Json{{"x", model::floatText(box->getX().value())},
                {"y", model::floatText(box->getY().value())},
                {"width", model::floatText(box->getWidth().value())}};
  }
  auto* t = dynamic_cast<SkSVGTransformableNode*>(e.get());
  return Json{{"transform", model::matrixText(t ? t->getTransform() : SkMatrix::I())}};
}

void Slide::releaseRotateResize(GraphEvent* event) {
  if (fSelectedElements.empty() || !event->fGrip) {
    finish(false);
    return;
  }
  // An owning copy keeps the element alive even if a later call changes the selection.
  const sk_sp<SkSVGNode> e = fSelectedElements.front();
  const SkPoint P = event->fDownPos, C = event->fPos;
  auto* t = dynamic_cast<SkSVGTransformableNode*>(e.get());
  // Snapping needs a scale within 1/4096 of 1, because the angle is read from a mapped unit vector
  // whose x is the cosine only at that scale: 1.0002 passes, 1.001 does not.
  if (fMode == SlideMode::Rotate && !(C == P) && e->tag() != SkSVGTag::kLine && t &&
      std::fabs(t->getTransform().getMinScale() - 1) <= kEpsilon) {
    const SkPoint c = fSelectorManager->getGripsCenter();
    SkMatrix m = t->getTransform();
    SkVector v = m.mapVector(1, 0);
    // Rounding can push the component slightly past 1, where acos would return NaN.
    float angle = degrees(std::acos(std::clamp(v.fX, -1.0f, 1.0f)));
    // acos covers only 0 to 180; the sign of y tells the two directions of turning apart.
    if (v.fY < 0) angle = -angle;
    float target;
    if (snapTarget(angle, &target)) {
      logger::logW("<Slide>: element %s orientation is %f, snap it to %f", e->getId().c_str(),
                   angle, target);
      // Turns by the difference alone, so 50 with a target of 45 turns by -5 about the centre of
      // the grips.
      m.postRotate(target - angle, c.fX, c.fY);
      sk_sp<SkSVGNode> node = e;
      // Written to the element itself, because finalGeometry reads the transform back for the
      // commit below.
      localUpdateElement(node, Json{{"transform", model::matrixText(m)}}, UpdateMode::Substitution);
      fSelectorManager->reshape();
    }
  }
  fMode = SlideMode::fromName("select");
  // A gesture released where it was pressed may still have changed the element on the way; it
  // is committed whenever it did, so the peers and the history agree with the page.
  if (C == P && !fUndoManager->changeDiffers()) {
    // Nothing changed, so the open change is dropped and no empty undo step remains.
    fUndoManager->discardUndoableChange();
    finish(false);
    return;
  }
  NicknameGuard guard;
  if (std::string(e->getId().c_str()).ends_with(fIdGenerator.modifier())) guard.quiet();
  updateSVGNodeVersion(e);
  updateSVGNodeSubstitute(e, finalGeometry(e));
  fUndoManager->finishUndoableChange();
  finish(false);
}
