#pragma once
// The grid overlay: a square lattice behind the page content while the user has the grid on,
// and the snapping of shape points to a 10-unit raster while it is shown. The lattice is one
// 100 × 100 bitmap repeated by a pattern that fills one rectangle, so a shown grid costs one
// fill per frame at any zoom. A small document of its own, never sent, recorded or saved.
#include "platform/gfx/geom/sk_rect.h"
#include "platform/gfx/raster/sk_image.h"
#include "rezizodivi/model/svg_model.h"

class SkCanvas;

class GridManager : public SVGModel {
 public:
  GridManager();
  ~GridManager() override;

  // The lattice tile bitmap.
  sk_sp<SkImage> generateLattice() const;
  // Renders the grid over the area (in the canvas's current coordinates) while shown.
  virtual void draw(SkCanvas* canvas, const SkRect& area);
  virtual void show();
  virtual void hide();
  // Moves the point onto the 10-unit raster while the grid is shown.
  virtual void maySnapGrid(SkPoint& point);

  bool visible() const { return fVisible; }
  // The background layer's animation step: true once after every show or hide.
  bool takeRepaint() {
    if (fPainted) return false;
    fPainted = true;
    return true;
  }
  bool painted() const { return fPainted; }
  const sk_sp<SkSVGNode>& gridBox() const { return fGridBox; }
  const sk_sp<SkSVGNode>& gridLayer() const { return fGridLayer; }

 private:
  void initGroup();

  bool fPainted = false;
  bool fVisible = false;
  sk_sp<SkSVGNode> fGridBox;
  sk_sp<SkSVGNode> fGridLayer;
  SkColor fLineColor = 0xFF000000;
  float fSpacing = 100;
  SkRect fLastArea = SkRect::MakeLTRB(0, 0, 0, 0);
};
