/*
 * Builds a small SVG tree in which one rectangle is filled by a repeated bitmap, and renders it
 * while the grid is switched on. initGroup makes the bitmap once; draw only fits the rectangle to
 * the area before it renders. show and hide set fVisible, which draw and maySnapGrid test,
 * together with the layer's display attribute, and clear fPainted so that the next takeRepaint
 * answers true.
 */
#include "rezizodivi/view/grid_manager.h"

#include <cmath>

#include "platform/gfx/geom/sk_paint.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_image.h"

namespace {

constexpr char kTemplate[] = "<svg id=\"grid layer\"/>";

// The nearest integer, halves away from zero, in single precision.
float nearest(float v) { return std::trunc(v + std::copysign(0.49999997f, v)); }

}  // namespace

GridManager::GridManager() {
  logger::logI("<GridManager>: create grid manager.");
  makeDOM(kTemplate, sizeof(kTemplate) - 1, nullptr, nullptr);
  initGroup();
  // Needs the layer that initGroup made. Called from a constructor, this runs GridManager's own
  // hide even when a subclass overrides it.
  hide();
}

GridManager::~GridManager() {
  logger::logI("<GridManager>: dispose grid manager.");
  fGridLayer.reset();
  fGridBox.reset();
}

void GridManager::initGroup() {
  fGridLayer = createElement("g", Json{{"id", "gridLayer"}});
  fRoot->appendChild(fGridLayer);
  sk_sp<SkSVGNode> defs = createElement("defs", Json{{"id", "gridDefs"}});
  fGridLayer->appendChild(defs);
  // With userSpaceOnUse the tiles are anchored at (0, 0) of the user space and not at the filled
  // rectangle, so the lattice stays in place when draw moves gridBox.
  sk_sp<SkSVGNode> pattern = createElement("pattern", Json{{"id", "gridPattern"},
                                                           {"patternUnits", "userSpaceOnUse"},
                                                           {"x", 0.0},
                                                           {"y", 0.0},
                                                           {"width", 100},
                                                           {"height", 100}});
  defs->appendChild(pattern);
  sk_sp<SkSVGNode> image =
      createElement("image", Json{{"id", "gridImage"}, {"x", 0.0}, {"y", 0.0}, {"width", 100}, {"height", 100}});
  pattern->appendChild(image);
  fGridBox = createElement("rect", Json{{"id", "gridBox"},
                                        {"stroke", "none"},
                                        {"x", 0.0},
                                        {"y", 0.0},
                                        {"width", "100%"},
                                        {"height", "100%"},
                                        {"fill", "url(#gridPattern)"}});
  fGridLayer->appendChild(fGridBox);
  static_cast<SkSVGImage*>(image.get())->setImage(generateLattice(), SkRect::MakeLTRB(0, 0, 100, 100));
}

sk_sp<SkImage> GridManager::generateLattice() const {
  const int size = int(fSpacing);
  const float s = float(size);
  sk_sp<SkSurface> surface =
      SkSurface::MakeRaster(SkImageInfo::Make(size, size, kRGBA_8888_SkColorType, kPremul_SkAlphaType));
  if (!surface) return nullptr;
  SkCanvas* canvas = surface->getCanvas();
  SkPaint paint;
  paint.setStyle(SkPaint::kStroke_Style);
  paint.setAntiAlias(false);
  paint.setColor(fLineColor);
  paint.setAlphaf(0.2f);

  // Minor lines at 10.5, 20.5, … so that each hairline covers one whole pixel column.
  const float step = fSpacing / 10;
  SkPath minor;
  // With fSpacing 100 the step is 10, so k = 3 gives 30.5: one line down the tile and one across.
  // k stops at 9 because the line at 0.5 belongs to the major path, and the next tile brings its
  // own.
  for (int k = 1; k <= 9; ++k) {
    const float c = nearest(float(k) * step) + 0.5f;
    minor.moveTo(c, s).lineTo(c, 0);
    minor.moveTo(s, c).lineTo(0, c);
  }
  canvas->drawPath(minor, paint);

  // The major lines on the tile's left and top edges: one every tile once repeated.
  paint.setAlphaf(0.5f);
  SkPath major;
  major.moveTo(0.5f, s).lineTo(0.5f, 0);
  major.moveTo(s, 0.5f).lineTo(0, 0.5f);
  canvas->drawPath(major, paint);
  return surface->makeImageSnapshot();
}

void GridManager::draw(SkCanvas* canvas, const SkRect& area) {
  if (!fVisible || !canvas || !fDom) return;
  // The attributes are rewritten only when an edge has changed. A hidden grid returns before this
  // point, so fLastArea still tells what gridBox holds when the grid is shown again.
  if (!(area.fLeft == fLastArea.fLeft && area.fTop == fLastArea.fTop && area.fRight == fLastArea.fRight &&
        area.fBottom == fLastArea.fBottom)) {
    fLastArea = area;
    localUpdateElement(fGridBox,
                       Json{{"x", double(area.fLeft)},
                            {"y", double(area.fTop)},
                            {"width", double(area.fRight - area.fLeft)},
                            {"height", double(area.fBottom - area.fTop)}},
                       UpdateMode::Substitution);
  }
  fDom->render(canvas);
}

void GridManager::show() {
  fVisible = true;
  fGridLayer->setAttribute("display", "inline");
  fPainted = false;
}

void GridManager::hide() {
  fVisible = false;
  fGridLayer->setAttribute("display", "none");
  fPainted = false;
}

void GridManager::maySnapGrid(SkPoint& point) {
  if (!fVisible) return;
  // Both axes round to the nearest multiple of 10, halves away from zero: 14 becomes 10, 15
  // becomes 20 and -15 becomes -20.
  point = {nearest(point.fX / 10) * 10, nearest(point.fY / 10) * 10};
}
