// What lies under the pointer or inside the rubber band, and the hover cursor.
#include <algorithm>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/slide.h"

namespace {

// Another user's element is out of reach unless the session allows touching it. An id that
// names no creator is nobody's own, whatever the local user id.
bool reachable(const sk_sp<SkSVGNode>& node) {
  // The permission is asked first, so a session that allows touching others' elements passes ids
  // of any form.
  if (Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement) return true;
  const SkString creator = IdGenerator::getUserId(node->getId().c_str());
  return !creator.isEmpty() && std::string(creator.c_str()) == Singleton<RezizodiviRoom>::instance()->userId;
}

bool insideHalfOpen(const SkRect& r, SkPoint p) {
  return r.fLeft <= p.fX && p.fX < r.fRight && r.fTop <= p.fY && p.fY < r.fBottom;
}

}  // namespace

// Candidates are tried in a fixed order: a shown grip, then the selected elements, then the page's
// tree. A grip or a selected element thus wins over an unselected one painted above it.
sk_sp<SkSVGNode> Slide::getMouseTarget(GraphEvent* event) {
  if (!fDom || !fRoot) return nullptr;
  const SkSVGLengthContext lctx = fDom->getLengthContext();
  const SkPoint p = event->fPos;
  if (fSelectorManager->gripsShown())
    if (sk_sp<SkSVGNode> grip = fSelectorManager->selectGrips(lctx, p)) return grip;

  for (const auto& e : fSelectedElements) {
    if (!insideHalfOpen(e->canvasCoordsBBox(), p)) continue;
    // A line encloses no area, so its own hit test decides. A miss moves on to the next selected
    // element.
    if (e->tag() == SkSVGTag::kLine) {
      if (e->isMouseTarget(lctx, p)) return e;
      continue;
    }
    std::vector<SkPoint> outline = e->canvasCoordsOutline(lctx);
    // With fewer than two points nothing is left once the centre is taken off, and on an empty
    // vector size() - 1 would wrap around.
    if (outline.size() < 2) continue;
    // The last point is the figure's centre.
    SkPath polygon = SkPath::Polygon(outline.data(), int(outline.size() - 1), true);
    // Any point within the outline counts, so a selected shape can be grabbed by its interior.
    if (polygon.contains(p.fX, p.fY)) return e;
  }

  sk_sp<SkSVGNode> hit;
  // Later children paint over earlier ones, so the reverse walk meets the topmost first. Returning
  // true ends it; an unreachable child returns false and lets the one beneath be found.
  fRoot->walkTreeReverseShallow([&](sk_sp<SkSVGNode>& child) {
    if (!child || !reachable(child)) return false;
    if (child->isMouseTarget(lctx, p)) hit = child;
    return bool(hit);
  });
  return hit;
}

std::vector<sk_sp<SkSVGNode>> Slide::getContainedList(const SkRect& rect) {
  std::vector<sk_sp<SkSVGNode>> out;
  if (!fDom || !fRoot) return out;
  const SkSVGLengthContext lctx = fDom->getLengthContext();
  // Returning false throughout visits every child, so the list runs from topmost to bottommost.
  fRoot->walkTreeReverseShallow([&](sk_sp<SkSVGNode>& child) {
    if (child && reachable(child) && child->isContainedInBBox(lctx, rect)) out.push_back(child);
    return false;
  });
  return out;
}

void Slide::onMouseHovering(GraphEvent* event) {
  if (fMode != SlideMode::Select && fMode != SlideMode::Erasing) return;
  const bool select = fMode == SlideMode::Select;
  sk_sp<SkSVGNode> target = getMouseTarget(event);
  if (!target) {
    fCursorLayer->show(select ? "select" : "eraser");
    return;
  }
  // A grip without a resize cursor of its own falls through to the highlight cursor.
  if (fSelectorManager->isResizeGrips(target)) {
    std::string cursor = fSelectorManager->getResizeCursor(target);
    if (!cursor.empty()) {
      fCursorLayer->show(cursor.c_str());
      return;
    }
  }
  fCursorLayer->show(select ? "select-highlight" : "eraser-highlight");
}
