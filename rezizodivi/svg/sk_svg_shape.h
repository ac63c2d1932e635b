/*
 * Declares the drawable shape nodes over one shared base: the base carries the render and
 * attribute entry points, and each subclass supplies its own onDraw, outline, bounds and hit test.
 * Nodes are created through the static Make functions and held by sk_sp, since the constructors
 * are private or protected. Drawing is const, so the canvas geometry it leaves behind sits in
 * mutable members, which the bounds, outline and mouse queries then read. A draw therefore has to
 * come before a pick, and whatever changes a shape's geometry has to clear cacheValid_.
 */
#pragma once
// The basic shapes (circle, ellipse, line, rect, polygon, polyline) and the path. Each keeps
// its geometry in canvas coordinates (mapped through its own transform) once it has been
// drawn with "non-scaling-stroke": that cache draws the stroke at its own width and serves
// picking without resolving anything while the pointer moves.
#include <optional>
#include <vector>

#include "rezizodivi/svg/sk_svg_node.h"

class SkCanvas;

// Base of the shapes. onDraw is pure virtual, so a new shape cannot be created without one, and it
// must also answer the node's picking and bounds queries from geometry it cached itself.
class SkSVGShape : public SkSVGTransformableNode {
 public:
  // While this is false, the circle, ellipse, rect, path and poly cannot be hit at all; the line
  // is the exception and goes on answering from its last refresh.
  bool cacheValid() const { return cacheValid_; }

 protected:
  explicit SkSVGShape(SkSVGTag tag) : SkSVGTransformableNode(tag) {}
  void onRender(const SkSVGRenderContext& ctx) const override;
  // Const, so whatever an override keeps for later picking has to be a mutable member. The paint
  // is passed by non-const reference, so an override may adjust it.
  virtual void onDraw(SkCanvas* canvas, const SkSVGRenderContext& ctx, SkPaint& paint, SkPathFillType ft) const = 0;
  void onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) override;
  // True when the shape's stroke is set to a paint; width is its number as written (1 unset).
  bool strokeOf(SkScalar* width) const;
  // Picking reads the element's own attributes, never inherited ones.
  bool pickable() const;  // not hidden, displayed
  // A shape with no fill value of its own gives false, and so does a fill of none. Its inside then
  // does not pick it, except for a path, which does not ask.
  bool filled() const;

  // Starts false, so a shape that has not been drawn yet is not picked from members nobody has
  // filled.
  mutable bool cacheValid_ = false;
};

// Cached as one centre and one radius, which makes picking a plain distance test with no path
// involved.
class SkSVGCircle final : public SkSVGShape {
 public:
  // The raw pointer goes straight into sk_sp, which takes over the reference the object is born
  // with and adds none. The private constructor keeps callers from making a node on the stack or
  // outside a smart pointer.
  static sk_sp<SkSVGCircle> Make() { return sk_sp<SkSVGCircle>(new SkSVGCircle()); }
  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;
  // cx, cy and r are the lengths as set, with their units and before the shape's transform;
  // canvasCenter and canvasRadius are the numbers that picking uses.
  const SkSVGLength& cx() const { return cx_; }
  const SkSVGLength& cy() const { return cy_; }
  const SkSVGLength& r() const { return r_; }
  SkPoint canvasCenter() const { return center_; }
  SkScalar canvasRadius() const { return radius_; }
  // A reference into the cache, so its content changes with the next refresh; canvasCoordsOutline
  // returns a copy that can be kept.
  const std::vector<SkPoint>& outline() const { return outline_; }

 protected:
  void onDraw(SkCanvas*, const SkSVGRenderContext&, SkPaint&, SkPathFillType) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGCircle() : SkSVGShape(SkSVGTag::kCircle) {}
  SkSVGLength cx_, cy_, r_;
  mutable SkPoint center_;
  // With radius 0 the box built by canvasCoordsBBox has no width or height, and isContainedInBBox
  // turns such a box down.
  mutable SkScalar radius_ = 0;
  mutable std::vector<SkPoint> outline_;
};

// Cached as a centre, two radii and two axis directions, so that a rotated ellipse can still be
// tested exactly in its own frame instead of against a flattened outline.
class SkSVGEllipse final : public SkSVGShape {
 public:
  static sk_sp<SkSVGEllipse> Make() { return sk_sp<SkSVGEllipse>(new SkSVGEllipse()); }
  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;
  const SkSVGLength& cx() const { return cx_; }
  const SkSVGLength& cy() const { return cy_; }
  const SkSVGLength& rx() const { return rx_; }
  const SkSVGLength& ry() const { return ry_; }
  const SkPath& canvasPath() const { return path_; }
  const SkRect& canvasBounds() const { return bounds_; }
  const std::vector<SkPoint>& outline() const { return outline_; }

 protected:
  void onDraw(SkCanvas*, const SkSVGRenderContext&, SkPaint&, SkPathFillType) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGEllipse() : SkSVGShape(SkSVGTag::kEllipse) {}
  SkRect resolve(const SkSVGLengthContext& lctx) const;
  SkSVGLength cx_, cy_, rx_, ry_;
  mutable SkPoint center_;
  mutable SkScalar crx_ = 0, cry_ = 0;
  // Both must have length 1: isMouseTarget takes the dot product with each as a distance along
  // that axis and compares it with crx_ and cry_.
  mutable SkPoint xAxis_{1, 0}, yAxis_{0, 1};
  // The pointer's offset from the centre split along the two axes, written when DebugPickShape is
  // on. Hit testing stores it and does not read it back.
  SkPoint pickVectors_[2] = {{1, 0}, {0, 1}};
  mutable SkPath path_;
  // Has to be refreshed together with the centre, radii and axes: picking rejects by this box
  // first, so a stale box hides hits the other values would give.
  mutable SkRect bounds_;
  mutable std::vector<SkPoint> outline_;
};

// A line encloses no area, so it is picked by its stroke alone and the fill is not consulted. It
// is also the one shape here that does not override onObjectBoundingBox.
class SkSVGLine final : public SkSVGShape {
 public:
  static sk_sp<SkSVGLine> Make() { return sk_sp<SkSVGLine>(new SkSVGLine()); }
  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;
  SkPoint canvasStart() const { return start_; }
  SkPoint canvasEnd() const { return end_; }
  const SkRect& canvasBounds() const { return bounds_; }
  // Read these as the current end points, not as the attributes last set, because a refresh may
  // have folded the transform into them.
  const SkSVGLength& x1() const { return x1_; }
  const SkSVGLength& y1() const { return y1_; }
  const SkSVGLength& x2() const { return x2_; }
  const SkSVGLength& y2() const { return y2_; }
  // The marker drawn at the end ("marker-end"), none when the line has no arrow head.
  const SkSVGFuncIRI& markerEnd() const { return markerEnd_; }

 protected:
  void onDraw(SkCanvas*, const SkSVGRenderContext&, SkPaint&, SkPathFillType) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGLine() : SkSVGShape(SkSVGTag::kLine) {}
  // Const so that const drawing can run it; the members it has to update are declared mutable for
  // that.
  void refresh(const SkSVGLengthContext& lctx) const;
  // The cache refresh moves the transform into the end points, so these change while drawing.
  mutable SkSVGLength x1_, y1_, x2_, y2_;
  SkSVGFuncIRI markerEnd_;
  // The offset from the line to the last tested point, at right angles to the line; written when
  // DebugPickShape is on.
  SkPoint pickVector_;
  mutable SkPath markerPath_;
  // Canvas end points of the last refresh. Picking, the outline and the prompt position read them
  // without looking at cacheValid_, so they must stay usable after an invalidation.
  mutable SkPoint start_, end_;
  mutable SkRect bounds_;
};

// The cache is held as paths, because a rectangle that has been rotated or skewed no longer fits
// an SkRect.
class SkSVGRect final : public SkSVGShape {
 public:
  static sk_sp<SkSVGRect> Make() { return sk_sp<SkSVGRect>(new SkSVGRect()); }
  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;
  SkRRect resolve(const SkSVGLengthContext& lctx) const;
  const SkSVGLength& x() const { return x_; }
  const SkSVGLength& y() const { return y_; }
  const SkSVGLength& width() const { return width_; }
  const SkSVGLength& height() const { return height_; }
  // Empty means the attribute was not set, which is not the same as a written 0: in SVG a missing
  // radius takes the value of the other one.
  const std::optional<SkSVGLength>& rx() const { return rx_; }
  const std::optional<SkSVGLength>& ry() const { return ry_; }
  const SkPath& canvasPath() const { return path_; }
  const SkPath& pickPath() const { return pick_; }
  const std::vector<SkPoint>& outline() const { return outline_; }

 protected:
  void onDraw(SkCanvas*, const SkSVGRenderContext&, SkPaint&, SkPathFillType) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGRect() : SkSVGShape(SkSVGTag::kRect) {}
  SkSVGLength x_, y_, width_, height_;
  std::optional<SkSVGLength> rx_, ry_;
  // path_ is the body, tested when the shape is filled, and gives the bounds; pick_ is tested when
  // the shape has a stroke.
  mutable SkPath path_, pick_;
  mutable std::vector<SkPoint> outline_;
};

// The one shape here whose geometry can also grow piece by piece, through
// parseAndSetAttributeIncrement, besides being replaced whole by setPath.
class SkSVGPath final : public SkSVGShape {
 public:
  static sk_sp<SkSVGPath> Make() { return sk_sp<SkSVGPath>(new SkSVGPath()); }
  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // "d": appends path data to the path (a remote participant still drawing).
  bool parseAndSetAttributeIncrement(const char* name, const char* value) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;
  // In the path's own coordinates, before its transform; canvasPath() is the mapped counterpart.
  const SkPath& path() const { return path_; }
  // Replaces the geometry, as a finished pen stroke does; the cached canvas geometry follows.
  void setPath(const SkPath& path) {
    path_ = path;
    // Without this, picking would keep testing the old geometry. Until the next draw fills the
    // cache again, the path cannot be hit.
    cacheValid_ = false;
  }
  const SkPath& canvasPath() const { return canvasPath_; }
  const SkPath& pickPath() const { return pick_; }
  const std::vector<SkPoint>& outline() const { return outline_; }

 protected:
  void onDraw(SkCanvas*, const SkSVGRenderContext&, SkPaint&, SkPathFillType) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGPath() : SkSVGShape(SkSVGTag::kPath) {}
  mutable SkPath path_;  // the fill type of the draw is stored into it
  // pick_ takes precedence for the bounds: canvasCoordsBBox falls back to canvasPath_ when pick_
  // is empty.
  mutable SkPath canvasPath_, pick_;
  mutable std::vector<SkPoint> outline_;
};

// Serves both point-list elements; the tag handed to Make is what tells a closed one from an open
// one.
class SkSVGPoly final : public SkSVGShape {
 public:
  // tag: polygon (closed) or polyline (open).
  static sk_sp<SkSVGPoly> Make(SkSVGTag tag) { return sk_sp<SkSVGPoly>(new SkSVGPoly(tag)); }
  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;
  const SkSVGPointsType& points() const { return points_; }
  const SkPath& path() const { return path_; }
  const SkPath& canvasPath() const { return canvasPath_; }
  const SkPath& pickPath() const { return pick_; }

 protected:
  void onDraw(SkCanvas*, const SkSVGRenderContext&, SkPaint&, SkPathFillType) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  // The tag is stored as given and not checked, so the caller must pass one of the two.
  explicit SkSVGPoly(SkSVGTag tag) : SkSVGShape(tag) {}
  SkSVGPointsType points_;
  mutable SkPath path_;
  mutable SkPath canvasPath_, pick_;
  mutable std::vector<SkPoint> outline_;
};
