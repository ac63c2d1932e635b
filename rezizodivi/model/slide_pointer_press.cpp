// The press of a gesture: what the tool mode makes of it.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/svg/sk_text_editor.h"

namespace {
using Json = nlohmann::ordered_json;
using model::truncated;

// merge_patch lets a tool attribute replace a geometry value of the same name, and a null one
// removes it. A patch that is no object would replace the whole geometry, hence the test.
Json withToolAttributes(Json geometry, const Json& tool) {
  if (tool.is_object()) geometry.merge_patch(tool);
  return geometry;
}

// On a value that is no object, find returns end(), so unset attributes also give the fallback.
float numberOr(const Json& attrs, const char* key, float fallback) {
  auto it = attrs.find(key);
  return it == attrs.end() ? fallback : it->get<float>();
}
}  // namespace

void Slide::onMouseDown(GraphEvent* event) {
  // The text modes are left out so that a press inside an open text box does not end the editing.
  if (fMode != SlideMode::Text && fMode != SlideMode::TextEdit) interruptSession();
  // All three points are snapped, because dragShape later measures from fDownPos and must start
  // from the same grid point as the node created here.
  if (SlideMode::isShapeTool(fMode)) {
    fGridManager->maySnapGrid(event->fDownPos);
    fGridManager->maySnapGrid(event->fLastPos);
    fGridManager->maySnapGrid(event->fPos);
  }
  const SkPoint p = event->fPos;
  const double x = p.fX, y = p.fY;

  sk_sp<SkSVGNode> target;
  if (fMode == SlideMode::Select || fMode == SlideMode::Erasing) {
    target = getMouseTarget(event);
    if (target && fSelectorManager->isResizeGrips(target)) {
      event->fGrip = target;
      // The mode changes before the switch below, so a press on a grip goes straight to the Resize
      // case, and onMouseMove then finds the grip in the event.
      fMode = SlideMode::fromName("resize");
    }
  }

  switch (fMode) {
    case SlideMode::Select:
      fPointerDown = true;
      pressSelect(event, target);
      break;
    case SlideMode::Rotate:
    case SlideMode::Resize: {
      fPointerDown = true;
      if (fSelectedElements.empty()) break;
      const sk_sp<SkSVGNode>& e = fSelectedElements.front();
      // These keys cover what dragResize writes for each kind of element: the ends of a line, the
      // position and width of a text box, the transform of the rest.
      Json keys = e->tag() == SkSVGTag::kLine        ? Json{{"x1", ""}, {"x2", ""}, {"y1", ""}, {"y2", ""}}
                  : e->tag() == SkSVGTag::kParagraph ? Json{{"x", ""}, {"y", ""}, {"width", ""}}
                                                     : Json{{"transform", ""}};
      fUndoManager->beginUndoableChange({keys}, {e});
      break;
    }
    case SlideMode::Erasing:
      fPointerDown = true;
      // A press on empty ground still counts as pointer down, so dragging on erases what it meets.
      if (target) {
        logger::logI("<Slide>: erase element %s", target->getId().c_str());
        fHistory->removeElement(target, fRoot);
        detachSVGNode(target);
      }
      break;
    case SlideMode::Freehand:
      fPointerDown = true;
      fCurrentNode = appendSVGNode("path", fModeAttrs);
      fFreehandSession = std::make_unique<FreehandSession>("freehand", fModeAttrs);
      fFreehandSession->start(event->fPos, -1.0f);
      if (fGraphRecognizerEnabled) {
        fRecognitionPending = true;
        fLastStrokeTime = std::chrono::system_clock::now();
      }
      break;
    case SlideMode::FreehandStylus: {
      fPointerDown = true;
      Json attrs = Json::object();
      // The stylus path is painted by its fill, so the tool's stroke colour and opacity are handed
      // over as fill attributes. The session still gets the full set.
      if (fModeAttrs.contains("stroke")) attrs["fill"] = fModeAttrs["stroke"].get<std::string>();
      if (fModeAttrs.contains("stroke-opacity")) attrs["fill-opacity"] = fModeAttrs["stroke-opacity"].get<float>();
      fCurrentNode = appendSVGNode("path", attrs);
      fFreehandSession = std::make_unique<FreehandSession>("freehand-stylus", fModeAttrs);
      fFreehandSession->start(event->fPos, event->fPressure);
      break;
    }
    case SlideMode::Line:
    case SlideMode::Arrow: {
      fPointerDown = true;
      // Both ends start at the press point; dragShape then moves only x2 and y2.
      Json attrs = {{"x1", x}, {"y1", y}, {"x2", x}, {"y2", y}};
      if (fMode == SlideMode::Arrow)
        attrs["marker-end"] =
            fmt::format("url(#{}/defs/arrowStyle)", fResourceModel ? fResourceModel->name() : std::string());
      fCurrentNode = appendSVGNode("line", withToolAttributes(std::move(attrs), fModeAttrs));
      break;
    }
    case SlideMode::Square:
    case SlideMode::Rectangle:
      fPointerDown = true;
      // The rectangle starts without size and stays so until the drag reaches 1 unit in both
      // directions.
      fCurrentNode = appendSVGNode(
          "rect", withToolAttributes(Json{{"x", x}, {"y", y}, {"width", "0"}, {"height", "0"}}, fModeAttrs));
      break;
    case SlideMode::Circle:
      fPointerDown = true;
      fCurrentNode = appendSVGNode("circle", withToolAttributes(Json{{"cx", x}, {"cy", y}, {"r", 0.0}}, fModeAttrs));
      break;
    case SlideMode::Ellipse:
      fPointerDown = true;
      fCurrentNode = appendSVGNode(
          "ellipse", withToolAttributes(Json{{"cx", x}, {"cy", y}, {"rx", 0.0}, {"ry", 0.0}}, fModeAttrs));
      break;
    case SlideMode::Star:
    case SlideMode::Polygon:
      fPointerDown = true;
      // No points are given yet: dragShape computes them at the first move that yields a polygon.
      fCurrentNode = appendSVGNode("polygon", fModeAttrs);
      break;
    case SlideMode::Text:
      fPointerDown = true;
      if (fModeAttrs.contains("font-size")) {
        const float s = fModeAttrs["font-size"].get<float>();
        fTextInputPosCallback(truncated(p.fX), truncated(p.fY + s + 7));
      }
      break;
    case SlideMode::TextEdit:
      fPointerDown = true;
      if (fEditor && fEditor->onMouse(truncated(p.fX), truncated(p.fY), SkPlainTextEditor::MouseState::kDown,
                                      rodezi::ModifierKey(event->fModifiers))) {
        // The position is asked for after the editor has handled the press, so it reflects the
        // caret the press has just placed.
        const auto [valid, pos] = fEditor->GetTextInputPos();
        if (valid) fTextInputPosCallback(truncated(pos.fX), truncated(pos.fY));
        fUpToDate = false;
      }
      break;
    default:
      break;
  }

  if (Singleton<rodezi::ConfigAttrs>::instance()->TranslucentPainting && fCurrentNode &&
      (fMode == SlideMode::Freehand || SlideMode::isShapeTool(fMode))) {
    // A shape in progress is shown at half its opacity: a stroke of 0.8 becomes 0.4, and a missing
    // value counts as 1 and gives 0.5. Stylus strokes are left as they are.
    const float s = numberOr(fModeAttrs, "stroke-opacity", 1.0f);
    const float f = fModeAttrs.contains("fill-opacity") ? fModeAttrs["fill-opacity"].get<float>() * 0.5f : 0.5f;
    localUpdateElement(fCurrentNode, Json{{"stroke-opacity", s * 0.5f}}, UpdateMode::Substitution);
    localUpdateElement(fCurrentNode, Json{{"fill-opacity", f}}, UpdateMode::Substitution);
  }
}

// Without Shift an unselected target replaces the selection, and with Shift it joins it. A
// selected target is removed by Shift but otherwise changes nothing, so a group can be dragged by
// one of its members.
void Slide::pressSelect(GraphEvent* event, const sk_sp<SkSVGNode>& target) {
  const bool shift = event->fModifiers & 1;
  if (!target) {
    releaseSelection();
    // fPointerDown is already set, so the next move lands in the MultiSelect case and stretches
    // the band.
    fMode = SlideMode::fromName("multiselect");
    // The band starts at zero size, and only this first update turns its display on; the moves
    // send geometry alone.
    fSelectorManager->updateRubberBox(Json{{"x", double(event->fPos.fX)},
                                           {"y", double(event->fPos.fY)},
                                           {"width", 0.0},
                                           {"height", 0.0},
                                           {"display", "inline"}});
    return;
  }
  if (std::find(fSelectedElements.begin(), fSelectedElements.end(), target) != fSelectedElements.end()) {
    if (shift) removeFromSelection(target);
  } else {
    if (!shift) releaseSelection();
    addToSelection({target});
  }
  // The target is recorded even when Shift has just taken it out of the selection.
  event->fTarget = target;
}
