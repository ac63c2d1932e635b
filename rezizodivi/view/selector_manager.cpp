/*
 * Draws selection boxes, resize grips and the rubber band, and answers which grip lies under a
 * point and which point it moves. requestSelector and releaseSelector bind pooled boxes to
 * elements by id. One set of grips and one name label serve all boxes: showGrips hangs them into
 * the group of one box, and only that box's update places them. Geometry is computed lazily:
 * reshape and showGrips(true) clear fSelectorsUpdated, and the next draw updates every bound box.
 * The grip queries therefore describe the state at the last draw that updated the boxes.
 */
#include "rezizodivi/view/selector_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/id_generator.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/view/name_label.h"

namespace {

constexpr char kTemplate[] = "<svg id=\"select layer\"/>";
constexpr size_t kGripCount = 9;
// Grips 0 to 7 run around the outline and 8 is the centre; fGrips and fGripPoints share these
// indices.
constexpr size_t kCentre = 8;

// Half the stroke width when the element has a stroke paint, else 0.
float halfStroke(const SkSVGNode& node) {
  const auto& p = node.presentationAttributes();
  if (!p.fStroke.isValue() || p.fStroke->type() == SkSVGPaint::Type::kNone) return 0;
  return (p.fStrokeWidth.isValue() ? p.fStrokeWidth->value() : 1.0f) / 2;
}

float sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

SkPoint unitVector(SkPoint from, SkPoint to) {
  SkPoint d = to - from;
  float length = std::sqrt(d.fX * d.fX + d.fY * d.fY);
  // Coinciding points, or a length that overflows, give the zero vector, so no division by zero
  // reaches the coordinates.
  if (length == 0 || !std::isfinite(length)) return {0, 0};
  return {d.fX / length, d.fY / length};
}

std::string pointsText(const std::vector<SkPoint>& points, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ' ';
    text += fmt::format("{},{}", points[i].fX, points[i].fY);
  }
  return text;
}

}  // namespace

SelectorManager::SelectorManager() {
  logger::logI("<SelectorManager>: create select manager.");
  makeDOM(kTemplate, sizeof(kTemplate) - 1, nullptr, nullptr);
  initGroup();
}

SelectorManager::~SelectorManager() {
  logger::logI("<SelectorManager>: dispose select manager.");
  fNameLabel.reset();
  fGripPoints.clear();
  fGrips.clear();
  fGripsGroup.reset();
  fSelectors.clear();
  fSelectorPool.clear();
  fRubberBand.reset();
  fLayer.reset();
}

void SelectorManager::initGroup() {
  const float s = fScale;
  fLayer = createElement("g", Json{{"id", "selectorLayer"}});
  fRoot->appendChild(fLayer);
  // The group is not attached to the layer here; it enters the document when showGrips puts it
  // into a box's group.
  fGripsGroup = createElement("g", Json{{"id", "selectorGripsGroup"}, {"display", "none"}});
  for (size_t i = 0; i < kGripCount; ++i) {
    sk_sp<SkSVGNode> grip = createElement("rect", Json{{"id", "selectorGrip_resize_" + std::to_string(i)},
                                                       {"width", 10.0 * s},
                                                       {"height", 10.0 * s},
                                                       {"fill", "white"},
                                                       {"stroke", "#3377FF"},
                                                       {"stroke-width", 1.0},
                                                       {"vector-effect", "non-scaling-stroke"}});
    fGripsGroup->appendChild(grip);
    fGrips.push_back(grip);
  }
  fGrips[kCentre]->setAttribute("display", "none");
  fGripPoints.assign(kGripCount, SkPoint{0, 0});
  fNameLabel = createElement("paragraph", Json{{"id", "selectorGrip_name"},
                                               {"font-size", 12.0 * s},
                                               {"font-color", "white"},
                                               {"font-weight", "500"},
                                               {"margin-x", 8.0},
                                               {"margin-y", 3.0},
                                               {"width", 1000}});
  // As a child of the grips group the name label is attached, shown and hidden together with the
  // grips.
  fGripsGroup->appendChild(fNameLabel);
}

std::shared_ptr<SelectorManager::Selector> SelectorManager::requestSelector(const sk_sp<SkSVGNode>& element) {
  if (!element) return nullptr;
  // Only a repaint is asked for. The outline is computed by a draw after reshape or
  // showGrips(true).
  fPainted = false;
  const std::string key = element->getId().c_str();
  // The lookup goes by id, so asking twice for one element returns the same box and makes no
  // second one.
  if (auto found = fSelectors.find(key); found != fSelectors.end()) return found->second;
  for (const auto& box : fSelectorPool) {
    if (!box || box->fLocked) continue;
    box->reset(element);
    fSelectors[key] = box;
    return box;
  }
  logger::logD("<SelectorManager>: no available selectors were found, we create one.");
  // Boxes stay in the pool until the destructor, so its size is a number that no earlier box has
  // in its element ids.
  auto box = std::make_shared<Selector>(this, std::to_string(fSelectorPool.size()), element);
  fSelectorPool.push_back(box);
  fLayer->appendChild(box->fGroup);
  fSelectors[key] = box;
  return box;
}

void SelectorManager::releaseSelector(const sk_sp<SkSVGNode>& element) {
  if (!element) return;
  fPainted = false;
  auto found = fSelectors.find(element->getId().c_str());
  if (found == fSelectors.end()) {
    logger::logE("<SelectorManager>: WARNING! selector not found.");
    return;
  }
  Selector& box = *found->second;
  if (!box.fLocked) {
    logger::logW("<SelectorManager>: WARNING! selector was released but was already unlocked");
    return;
  }
  box.fLocked = false;
  box.fTarget.reset();
  if (box.fGroup) box.fGroup->setAttribute("display", "none");
  // The shared grips must leave this group, or they would stay attached to a hidden box.
  box.showGrips(false);
  // The pool still owns the box after the erase, which is what lets requestSelector find it
  // unlocked.
  fSelectors.erase(found);
}

void SelectorManager::reshape() {
  fPainted = false;
  fSelectorsUpdated = false;
}

void SelectorManager::draw(SkCanvas* canvas) {
  if (!fSelectorsUpdated) {
    // However many changes came before this draw, each bound box is updated once.
    fSelectorsUpdated = true;
    for (const auto& entry : fSelectors) entry.second->update();
  }
  if (fDom && canvas) fDom->render(canvas);
}

void SelectorManager::updateRubberBox(const Json& attributes) {
  // The band is made on first use and starts with display "none", so it shows only once the given
  // attributes set another display value.
  if (!fRubberBand) {
    fRubberBand = createElement("rect", Json{{"id", "selectorRubberBand"},
                                             {"fill", "#3377FF"},
                                             {"fill-opacity", double(0.15f)},
                                             {"stroke", "#3377FF"},
                                             {"stroke-width", 0.5},
                                             {"display", "none"}});
    fLayer->appendChild(fRubberBand);
  }
  localUpdateElement(fRubberBand, attributes, UpdateMode::Substitution);
  fPainted = false;
}

SkRect SelectorManager::getRubberBandBoxBBOX() {
  auto* band = static_cast<SkSVGRect*>(fRubberBand.get());
  // Before the first updateRubberBox there is no band, and the result is the empty rectangle.
  if (!band) return SkRect::MakeEmpty();
  const float x = band->x().value(), y = band->y().value();
  return SkRect::MakeLTRB(x, y, x + band->width().value(), y + band->height().value());
}

bool SelectorManager::gripsShown() { return fGripsGroup && !overlays::ownHidden(*fGripsGroup); }

sk_sp<SkSVGNode> SelectorManager::selectGrips(const SkSVGLengthContext& lctx, SkPoint point) {
  // Where grips overlap, the one with the lowest index wins.
  for (const auto& grip : fGrips)
    if (grip->isMouseTarget(lctx, point)) return grip;
  return nullptr;
}

bool SelectorManager::isResizeGrips(const sk_sp<SkSVGNode>& node) {
  // This accepts all nine grips, the centre included, whereas gripIndex knows only the first
  // fResizeGripCount and answers -1 for the others.
  return node && std::find(fGrips.begin(), fGrips.end(), node) != fGrips.end();
}

int SelectorManager::gripIndex(const sk_sp<SkSVGNode>& grip) const {
  if (!grip) return -1;
  for (size_t i = 0; i < fResizeGripCount && i < fGrips.size(); ++i)
    if (fGrips[i] == grip) return int(i);
  return -1;
}

std::string SelectorManager::getResizeCursor(const sk_sp<SkSVGNode>& grip) {
  // The two ends of a line can be dragged in any direction, so they get no directional cursor.
  if (fResizeGripCount == 2) return "";
  const int i = gripIndex(grip);
  const SkPoint q = i < 0 ? SkPoint{0, 0} : fGripPoints[size_t(i)];
  const SkPoint v = unitVector(fGripPoints[kCentre], q);
  // acos covers 0 to 180 degrees and loses the vertical sign, which the diagonal cases below take
  // from v.fY. The clamp keeps a rounding excess over 1 from turning into NaN. With the centre at
  // (50, 50) and a grip at (100, 0) the angle is 45, the sector 4 and v.fY negative, hence
  // "resize-NESW".
  const float angle = std::acos(std::clamp(v.fX, -1.0f, 1.0f)) * 180 / 3.1415927f;
  const int sector = int(std::floor(angle / 10));
  // Sector 18 occurs only at exactly 180 degrees.
  if (sector == 0 || sector == 17 || sector == 18) return "resize-EW";
  if (sector == 8 || sector == 9) return "resize-NS";
  if (sector >= 1 && sector <= 7) return v.fY < 0 ? "resize-NESW" : "resize-NWSE";
  if (sector >= 10 && sector <= 16) return v.fY < 0 ? "resize-NWSE" : "resize-NESW";
  return "";
}

SkPoint SelectorManager::getGripsCenter() { return fGripPoints.back(); }

std::pair<int, SkPoint> SelectorManager::getFocal(sk_sp<SkSVGNode> grip) {
  const int i = gripIndex(grip);
  if (i < 0) return {-1, {0, 0}};
  // The point returned lies on the element's own outline, not on the padded box where the grip is
  // drawn.
  return {i, fGripPoints[size_t(i)]};
}

std::pair<int, SkPoint> SelectorManager::getPivot(sk_sp<SkSVGNode> grip) {
  const int i = gripIndex(grip);
  // The pivot is the grip opposite: of eight, 1 gives 5 and 6 gives 2; of two, each gives the
  // other.
  const int j = fResizeGripCount == 8 ? (i + 4 + 8) % 8 : (i + 1 + 2) % 2;
  return {j, fGripPoints[size_t(j)]};
}

SkPoint SelectorManager::getResizablePoint(int index) {
  // Without resize grips there is no point to pick: the centre keeps callers sound.
  if (fResizeGripCount == 0) return fGripPoints[kCentre];
  // The index wraps around, and negative ones count from the end, since 2^64 is a multiple of both
  // 8 and 2: with eight grips, 9 gives 1 and -1 gives 7.
  return fGripPoints[size_t(uint64_t(int64_t(index)) % fResizeGripCount)];
}

// ---- one box

SelectorManager::Selector::Selector(SelectorManager* manager, const std::string& number,
                                    const sk_sp<SkSVGNode>& element)
    : fManager(manager) {
  const float s = manager->fScale;
  fGroup = manager->createElement("g", Json{{"id", "selectorGroup" + number}});
  fBox = manager->createElement("polygon", Json{{"id", "selectedBox" + number},
                                                {"fill", "none"},
                                                {"stroke", "#3377FF"},
                                                {"stroke-width", 2.0 * s}});
  fGroup->appendChild(fBox);
  // reset shows or hides fGroup, so the group must exist by now. requestSelector attaches it to
  // the layer.
  reset(element);
}

void SelectorManager::Selector::reset(const sk_sp<SkSVGNode>& element) {
  if (element) {
    fLocked = true;
    fTarget = element;
    if (fGroup) fGroup->setAttribute("display", "inline");
    return;
  }
  fLocked = false;
  fTarget.reset();
  if (fGroup) fGroup->setAttribute("display", "none");
  showGrips(false);
}

void SelectorManager::Selector::showGrips(bool show) const {
  if (!fManager || !fGroup) return;
  const sk_sp<SkSVGNode>& grips = fManager->fGripsGroup;
  if (show) {
    // Grips that are already here cause no new update or repaint.
    if (fGroup->contains(grips)) return;
    fGroup->appendChild(grips);
    grips->setAttribute("display", "inline");
    fManager->fPainted = false;
    // update places grips only for the box that holds them, so after the move the positions must
    // be computed again.
    fManager->fSelectorsUpdated = false;
  } else if (fGroup->contains(grips)) {
    // Hiding asks for no repaint itself; releaseSelector has already done so when it gets here.
    fGroup->removeChild(grips);
    grips->setAttribute("display", "none");
  }
}

void SelectorManager::Selector::translate(SkPoint& delta) {
  if (!fBox) return;
  auto* box = static_cast<SkSVGTransformableNode*>(fBox.get());
  SkMatrix m = box->getTransform();
  // Only the drawn box moves, not the element or the grips. Shifts add up, 5 and then 3 giving 8,
  // until update sets the transform back to identity.
  m.postTranslate(delta.fX, delta.fY);
  box->setAttribute(SkSVGAttribute::kTransform, SkSVGValue(m));
}

void SelectorManager::Selector::update() const {
  if (!fManager || !fTarget || !fBox) return;
  SelectorManager& m = *fManager;
  const float s = m.fScale;
  const SkSVGLengthContext lctx = m.fDom->getLengthContext();
  // The last point of the outline is the centre; those before it are the corners or line ends.
  std::vector<SkPoint> p = fTarget->canvasCoordsOutline(lctx);
  const bool flat = fTarget->tag() == SkSVGTag::kLine || fTarget->tag() == SkSVGTag::kParagraph;

  // An element without an outline (not even a centre) gets no box and no grips.
  if (p.empty()) {
    fBox->setAttribute("points", "");
    static_cast<SkSVGTransformableNode*>(fBox.get())->setAttribute(SkSVGAttribute::kTransform,
                                                                   SkSVGValue(SkMatrix()));
    if (fGroup->contains(m.fGripsGroup) && !overlays::ownHidden(*m.fGripsGroup)) {
      // With a count of 0 gripIndex answers -1 for every grip, so none can be picked for resizing.
      m.fResizeGripCount = 0;
      for (const auto& grip : m.fGrips) grip->setAttribute("display", "none");
    }
    return;
  }
  const size_t n = p.size();
  const SkPoint centre = p[n - 1];
  const float pad = 4 * s + halfStroke(*fTarget);
  if (!flat && pad > 0 && n - 1 > 0) {
    for (size_t i = 0; i < n - 1; ++i) {
      const SkPoint d = unitVector(centre, p[i]);
      const SkPoint v{d.fX * pad, d.fY * pad};
      // Both axes move by the larger component, so a long flat box gets the same margin on all
      // sides. For centre (50, 20), corner (100, 40) and pad 5, v is about (4.64, 1.86) and the
      // corner goes to (104.64, 44.64). A corner straight above the centre moves only vertically,
      // because sign gives 0 for x.
      const float mx = std::max(std::fabs(v.fX), std::fabs(v.fY));
      p[i] += SkPoint{sign(v.fX) * mx, sign(v.fY) * mx};
    }
  }
  fBox->setAttribute("points", pointsText(p, n - 1).c_str());
  static_cast<SkSVGTransformableNode*>(fBox.get())->setAttribute(SkSVGAttribute::kTransform, SkSVGValue(SkMatrix()));

  if (overlays::ownHidden(*m.fGripsGroup) || !fGroup->contains(m.fGripsGroup)) return;
  // p has been pushed outwards for drawing, so the outline is read again: grips are drawn at p,
  // while fGripPoints keeps the element's true points for resizing.
  const std::vector<SkPoint> raw = fTarget->canvasCoordsOutline(lctx);
  // Four corners give eight grips, two ends give two, and other outlines give none.
  m.fResizeGripCount = n - 1 == 4 ? 8 : n - 1 == 2 ? 2 : 0;

  // The label sits on the topmost, leftmost grip edges.
  float top = 0, left = 0;
  bool first = true;
  auto place = [&](size_t g, SkPoint q) {
    // A grip is a square 10·s wide positioned by its top left corner, so half of that is taken off
    // to centre it on q.
    const float x = q.fX - 5 * s, y = q.fY - 5 * s;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(x));
    m.fGrips[g]->setAttribute("x", text);
    std::snprintf(text, sizeof text, "%f", double(y));
    m.fGrips[g]->setAttribute("y", text);
    // The first grip sets both edges outright; otherwise the initial 0 would win over grips at
    // positive coordinates.
    top = first ? y : std::min(top, y);
    left = first ? x : std::min(left, x);
    first = false;
  };
  if (m.fResizeGripCount == 8) {
    for (size_t i = 0; i < 4; ++i) {
      // Corners take the even grips and the middles of the edges the odd ones, so opposite grips
      // are four apart, as getPivot expects. For i = 3, k is 0 and grip 7 lies between the last
      // corner and the first.
      const size_t k = (i + 1) % 4;
      m.fGripPoints[2 * i] = raw[i];
      place(2 * i, p[i]);
      m.fGripPoints[2 * i + 1] = SkPoint{(raw[i].fX + raw[k].fX) / 2, (raw[i].fY + raw[k].fY) / 2};
      place(2 * i + 1, SkPoint{(p[i].fX + p[k].fX) / 2, (p[i].fY + p[k].fY) / 2});
    }
  } else if (m.fResizeGripCount == 2) {
    place(0, p[0]);
    m.fGripPoints[0] = raw[0];
    place(1, p[1]);
    m.fGripPoints[1] = raw[1];
  }
  // The centre grip is placed although it stays hidden. With no resize grips it alone sets top and
  // left, and the label then goes by the centre.
  place(kCentre, centre);
  m.fGripPoints[kCentre] = centre;
  for (size_t g = 0; g < kGripCount; ++g)
    m.fGrips[g]->setAttribute("display", g < m.fResizeGripCount ? "inline" : "none");

  // The creator's nickname 2·s above the topmost grip, on the leftmost one.
  overlays::layoutNameLabel(*m.fDom, *static_cast<SkSVGParagraph*>(m.fNameLabel.get()),
                            IdGenerator::getUserNickname(fTarget->getId().c_str()),
                            [&](float h) { return SkPoint{left, top - h - 2 * s}; });
}
