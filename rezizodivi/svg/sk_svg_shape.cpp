/*
 * Draws the basic SVG shapes and supplies their clip outlines and object bounding boxes. Rendering
 * starts in onRender, which gets the fill and stroke paints from the context and calls the shape's
 * onDraw once for each paint present. Attribute parsing stores raw lengths or paths; lengths are
 * resolved against the length context only when a shape is drawn or measured. With a non-scaling
 * stroke, onDraw maps the geometry by the node's transform, keeps the result together with
 * outlines for picking, and reuses it until cacheValid_ is cleared. The line always works from
 * such cached geometry. The path element also accepts path data piece by piece, through a small
 * parser of its own.
 */
#include "rezizodivi/svg/sk_svg_shape.h"

#include <cctype>
#include <cstring>

#include "platform/gfx/core/sk_parse.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

using LT = SkSVGLengthContext::LengthType;

// Callers join these calls with ||, so once one of them returns true the remaining fields are not
// tried.
template <typename T>
bool setIf(const char* expected, const char* name, const char* value, T* field) {
  return SkSVGAttributeParser::parseNamed(expected, name, value, field);
}

// Four corners clockwise from the top left, then the centre. Bounds (0, 0, 10, 4) give (0,0),
// (10,0), (10,4), (0,4), (5,2). Readers of outline_ depend on this order, which
// SkSVGCircle::onDraw repeats by hand.
std::vector<SkPoint> boundsOutline(const SkRect& b) {
  SkPoint q[4];
  b.toQuad(q);
  return {q[0], q[1], q[2], q[3], b.center()};
}

// An outline for clipping takes the inherited clip rule as its fill type.
SkPath withClipRule(const SkPath& path, const SkSVGRenderContext& ctx) {
  // The fill type is set on a copy, so the shape's own path keeps the one it was last drawn with.
  // An unset clip rule counts as winding.
  SkPath p = path;
  const auto& rule = ctx.presentationContext().fInherited.fClipRule;
  p.setFillType(rule.isValue() && rule->type() == SkSVGFillRule::Type::kEvenOdd ? SkPathFillType::kEvenOdd
                                                                                 : SkPathFillType::kWinding);
  return p;
}

bool debugPick() { return Singleton<rodezi::ConfigAttrs>::instance()->DebugPickShape; }

// The picking overlay: the pick band moved 100 units to the right, and the bounds in place.
void drawPickOverlay(SkCanvas* canvas, const SkPath& pick, const SkRect& bounds, const SkPaint& paint) {
  canvas->save();
  canvas->translate(100, 0);
  canvas->drawPath(pick, paint);
  canvas->restore();
  canvas->drawRect(bounds, paint);
}

// Keeps the colour and other settings of the paint. A stroke width of 0 means a hairline in Skia,
// one pixel wide at any canvas scale.
SkPaint hairlineCopy(const SkPaint& paint) {
  SkPaint p = paint;
  p.setStyle(SkPaint::kStroke_Style);
  p.setStrokeWidth(0);
  return p;
}

float pickMargin() { return Singleton<rodezi::ConfigAttrs>::instance()->PickShapeMargin; }

// Turns the stroked line into a closed area that can be hit-tested like a filled shape. A resScale
// below 1 makes Skia approximate curves more coarsely, which keeps the pick outlines small; they
// are not what the user sees.
SkPath strokeOutline(const SkPath& path, SkScalar width, SkScalar resScale) {
  SkPaint p;
  p.setStyle(SkPaint::kStroke_Style);
  p.setStrokeWidth(width);
  SkPath out;
  p.getFillPath(path, &out, nullptr, resScale);
  return out;
}

// The terminating zero is deliberately not a separator, so skipping can never run past the end of
// the text.
bool isSep(char c) { return c == ',' || (c >= 1 && c <= 32); }
const char* skipSeps(const char* s) {
  while (*s && isSep(*s)) ++s;
  return s;
}

// Path data appended to an existing path: its own current point starts at (0, 0), and a
// segment without a move continues from the path's last point.
bool appendPathData(SkPath* path, const char* text) {
  // c is the current point of this text alone, not of the path. If the path ends at (10, 0),
  // appending "l5 5" draws from (10, 0) to (5, 5), since the offset is added to (0, 0). lastc is
  // the last control point, needed by S and T. When parsing fails, segments read before the error
  // stay in the path.
  SkPoint c{0, 0}, first{0, 0}, lastc{0, 0};
  char op = '\0', prev = '\0';
  const char* s = text;
  auto readPoints = [&](SkPoint* pts, int n, bool rel) {
    for (int i = 0; i < n; ++i) {
      SkScalar v[2];
      s = skipSeps(s);
      const char* next = SkParse::FindScalar(s, &v[0]);
      if (!next) return false;
      s = skipSeps(next);
      next = SkParse::FindScalar(s, &v[1]);
      if (!next) return false;
      s = next;
      // All points of one segment are relative to the point where the segment starts, because c
      // moves only after the whole segment is read. From (10, 10), "c5 0 5 5 10 5" gives (15, 10),
      // (15, 15) and (20, 15).
      pts[i] = {v[0] + (rel ? c.fX : 0), v[1] + (rel ? c.fY : 0)};
    }
    return true;
  };
  auto readScalar = [&](SkScalar* v) {
    s = skipSeps(s);
    const char* next = SkParse::FindScalar(s, v);
    if (!next) return false;
    s = next;
    return true;
  };
  for (;;) {
    while (*s >= 1 && *s <= 32) ++s;
    // Empty or blank text succeeds and adds nothing.
    if (*s == '\0') return true;
    char ch = *s;
    bool rel = false;
    if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.') {
      // A number where a letter could stand repeats the previous command. That needs a command
      // that takes numbers: Z reads none, so without this check the loop would close the path
      // again and again without moving forward in the text.
      if (op == '\0' || op == 'Z' || op == 'z') return false;
      rel = prev == '\0' ? false : (op >= 'a' && op <= 'z');
    } else if (ch == ',') {
      // A comma between two argument groups also repeats the command, as in "L1 1,2 2", but it
      // cannot open the data.
      if (op == '\0') return false;
      s = skipSeps(s);
    } else {
      op = ch;
      ++s;
      s = skipSeps(s);
    }
    rel = op >= 'a' && op <= 'z';
    // The cast keeps toupper defined for bytes above 127, which may be negative as plain char.
    char up = char(std::toupper(static_cast<unsigned char>(op)));
    SkPoint pts[3];
    switch (up) {
      case 'M':
        if (!readPoints(pts, 1, rel)) return false;
        path->moveTo(pts[0]);
        c = first = pts[0];
        // Further pairs after a move are lines, with the same kind of coordinates. "m5 5 10 0"
        // moves to (5, 5) and then draws a line to (15, 5).
        op = rel ? 'l' : 'L';
        break;
      case 'L':
        if (!readPoints(pts, 1, rel)) return false;
        path->lineTo(pts[0]);
        c = pts[0];
        break;
      case 'H': {
        SkScalar x;
        if (!readScalar(&x)) return false;
        c.fX = x + (rel ? c.fX : 0);
        path->lineTo(c);
        break;
      }
      case 'V': {
        SkScalar y;
        if (!readScalar(&y)) return false;
        c.fY = y + (rel ? c.fY : 0);
        path->lineTo(c);
        break;
      }
      case 'C':
        if (!readPoints(pts, 3, rel)) return false;
        path->cubicTo(pts[0], pts[1], pts[2]);
        // The second control point is kept, since a following S mirrors it.
        lastc = pts[1];
        c = pts[2];
        break;
      case 'S': {
        if (!readPoints(pts, 2, rel)) return false;
        // The first control point mirrors the previous one through the current point, so the
        // curves join smoothly. With c = (10, 0) and lastc = (8, 5) it is (12, -5). After anything
        // but a cubic there is nothing to mirror and the current point itself is used.
        SkPoint c1 = (prev == 'C' || prev == 'S') ? c - (lastc - c) : c;
        path->cubicTo(c1, pts[0], pts[1]);
        lastc = pts[0];
        c = pts[1];
        break;
      }
      case 'Q':
        if (!readPoints(pts, 2, rel)) return false;
        path->quadTo(pts[0], pts[1]);
        lastc = pts[0];
        c = pts[1];
        break;
      case 'T': {
        if (!readPoints(pts, 1, rel)) return false;
        SkPoint ctrl = (prev == 'Q' || prev == 'T') ? c - (lastc - c) : c;
        path->quadTo(ctrl, pts[0]);
        // The mirrored point is stored, so a chain of T segments keeps alternating. After a
        // control point (5, 5) and an end at (10, 0), "T20 0 30 0" uses (15, -5) and then (25, 5).
        lastc = ctrl;
        c = pts[0];
        break;
      }
      case 'A': {
        SkScalar r[2], rot, large, sweep;
        SkPoint end[1];
        if (!readScalar(&r[0]) || !readScalar(&r[1]) || !readScalar(&rot) || !readScalar(&large) ||
            !readScalar(&sweep) || !readPoints(end, 1, rel))
          return false;
        // Both flags are read as ordinary numbers, and any value other than 0 counts as set. The
        // end point is already absolute here, because readPoints added the current point for the
        // relative form.
        path->arcTo(r[0], r[1], rot, large != 0 ? SkPath::kLarge_ArcSize : SkPath::kSmall_ArcSize,
                    sweep == 0 ? SkPathDirection::kCCW : SkPathDirection::kCW, end[0].fX, end[0].fY);
        // The current point is read back from the path, so following segments count from where the
        // path really ends.
        path->getLastPt(&c);
        break;
      }
      case 'Z':
        path->close();
        // Closing returns to the start of the subpath, so a relative segment after Z counts from
        // there.
        c = first;
        break;
      // A separate line between two points that are absolute whatever came before. It leaves c
      // unchanged.
      case '~': {
        SkPoint seg[2];
        if (!readPoints(seg, 2, false)) return false;
        path->moveTo(seg[0]);
        path->lineTo(seg[1]);
        break;
      }
      default:
        return false;
    }
    // Text that does not open with a move has no start point of its own, so the end of its first
    // segment becomes the point that Z returns to.
    if (prev == '\0') first = c;
    // Stored in upper case, so the tests in S and T hold for relative commands too. A nonzero
    // value also marks that the first segment is done.
    prev = up;
  }
}

}  // namespace

void SkSVGShape::onRender(const SkSVGRenderContext& ctx) const {
  const auto& rule = ctx.presentationContext().fInherited.fFillRule;
  SkPathFillType ft = rule.isValue() && rule->type() == SkSVGFillRule::Type::kEvenOdd ? SkPathFillType::kEvenOdd
                                                                                       : SkPathFillType::kWinding;
  std::optional<SkPaint> fill = ctx.fillPaint();
  std::optional<SkPaint> stroke = ctx.strokePaint();
  // Fill comes before stroke so that the stroke lies on top. Either paint may be absent. Geometry
  // cached during the first call serves the second.
  if (fill) onDraw(ctx.canvas(), ctx, *fill, ft);
  if (stroke) onDraw(ctx.canvas(), ctx, *stroke, ft);
}

void SkSVGShape::onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) {
  // The cached geometry has the transform applied to it, so it is stale as soon as a new transform
  // arrives.
  if (attr == SkSVGAttribute::kTransform && value.type() == SkSVGValue::Type::kTransform) cacheValid_ = false;
  SkSVGTransformableNode::onSetAttribute(attr, value);
}

// The width is written in either case, with the SVG default of 1 when unset. The result tells
// whether this node's own attributes name a stroke paint other than none, so callers must look at
// it before using the width.
bool SkSVGShape::strokeOf(SkScalar* width) const {
  const auto& p = presentationAttributes();
  *width = p.fStrokeWidth.isValue() ? p.fStrokeWidth->value() : 1;
  return p.fStroke.isValue() && p.fStroke->type() != SkSVGPaint::Type::kNone;
}

// ---- circle

sk_sp<SkSVGNode> SkSVGCircle::cloneNode() {
  // A fresh node of the same type receives the attributes; cached geometry is not carried over and
  // is built by the clone's own drawing.
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

bool SkSVGCircle::parseAndSetAttribute(const char* name, const char* value) {
  // Attributes common to all nodes are tried first. False means that neither the base nor this
  // shape took the pair.
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (setIf("cx", name, value, &cx_) || setIf("cy", name, value, &cy_) || setIf("r", name, value, &r_)) {
    cacheValid_ = false;
    return true;
  }
  return false;
}

void SkSVGCircle::copyAttributes(sk_sp<SkSVGNode>& target) {
  // A target of another type skips the shape's own lengths and still receives the common
  // attributes below.
  if (auto* t = dynamic_cast<SkSVGCircle*>(target.get())) t->cx_ = cx_, t->cy_ = cy_, t->r_ = r_;
  SkSVGTransformableNode::copyAttributes(target);
}

void SkSVGCircle::onDraw(SkCanvas* canvas, const SkSVGRenderContext& ctx, SkPaint& paint, SkPathFillType) const {
  // The sign of the raw number is the same in any unit, so this test can come before the length is
  // resolved.
  if (r_.value() <= 0 || !canvas) return;
  const SkSVGLengthContext& l = ctx.lengthContext();
  SkPoint c{l.resolve(cx_, LT::kHorizontal), l.resolve(cy_, LT::kVertical)};
  SkScalar r = l.resolve(r_, LT::kOther);
  // Without a non-scaling stroke, the shape is drawn in its own coordinates. Otherwise the
  // geometry is mapped below and the paint's stroke width is left alone, so this node's transform
  // does not thicken the line.
  if (!nonScalingStroke()) {
    canvas->drawCircle(c.fX, c.fY, r, paint);
    return;
  }
  if (!cacheValid_) {
    cacheValid_ = true;
    center_ = getTransform().mapPoint(c);
    // mapRadius gives the geometric mean of the two scaled radii, so the result is still a circle.
    // With scale(2, 8) and r = 5 the radii 10 and 40 give 20.
    radius_ = getTransform().mapRadius(r);
    // The frame of the circle as drawn: around the canvas centre with the canvas radius.
    const SkPoint o = center_;
    const SkScalar cr = radius_;
    outline_ = {{o.fX - cr, o.fY - cr}, {o.fX + cr, o.fY - cr}, {o.fX + cr, o.fY + cr}, {o.fX - cr, o.fY + cr}, o};
  }
  canvas->drawCircle(center_.fX, center_.fY, radius_, paint);
}

SkPath SkSVGCircle::onAsPath(const SkSVGRenderContext& ctx) const {
  const SkSVGLengthContext& l = ctx.lengthContext();
  SkPath p = SkPath::Circle(l.resolve(cx_, LT::kHorizontal), l.resolve(cy_, LT::kVertical), l.resolve(r_, LT::kOther));
  mapToParent(&p);
  return p;
}

SkRect SkSVGCircle::onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
  const SkSVGLengthContext& l = ctx.lengthContext();
  SkScalar cx = l.resolve(cx_, LT::kHorizontal), cy = l.resolve(cy_, LT::kVertical), r = l.resolve(r_, LT::kOther);
  return SkRect::MakeLTRB(cx - r, cy - r, cx + r, cy + r);
}

// ---- ellipse

sk_sp<SkSVGNode> SkSVGEllipse::cloneNode() {
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

bool SkSVGEllipse::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (setIf("cx", name, value, &cx_) || setIf("cy", name, value, &cy_) || setIf("rx", name, value, &rx_) ||
      setIf("ry", name, value, &ry_)) {
    cacheValid_ = false;
    return true;
  }
  return false;
}

void SkSVGEllipse::copyAttributes(sk_sp<SkSVGNode>& target) {
  if (auto* t = dynamic_cast<SkSVGEllipse*>(target.get())) t->cx_ = cx_, t->cy_ = cy_, t->rx_ = rx_, t->ry_ = ry_;
  SkSVGTransformableNode::copyAttributes(target);
}

SkRect SkSVGEllipse::resolve(const SkSVGLengthContext& l) const {
  SkScalar cx = l.resolve(cx_, LT::kHorizontal), cy = l.resolve(cy_, LT::kVertical);
  SkScalar rx = l.resolve(rx_, LT::kHorizontal), ry = l.resolve(ry_, LT::kVertical);
  return SkRect::MakeLTRB(cx - rx, cy - ry, cx + rx, cy + ry);
}

void SkSVGEllipse::onDraw(SkCanvas* canvas, const SkSVGRenderContext& ctx, SkPaint& paint, SkPathFillType) const {
  if (rx_.value() <= 0 || ry_.value() <= 0 || !canvas) return;
  SkRect r = resolve(ctx.lengthContext());
  if (!nonScalingStroke()) {
    // Positive radii do not guarantee a box with area: with cx = 1e9 and rx = 1, float rounding
    // makes both edges equal. An empty rectangle is passed then.
    canvas->drawOval(r.width() > 0 && r.height() > 0 ? r : SkRect::MakeEmpty(), paint);
    return;
  }
  if (!cacheValid_) {
    cacheValid_ = true;
    const SkMatrix& m = getTransform();
    path_ = SkPath::Oval(r, SkPathDirection::kCW, 0);
    path_.transform(m);
    // Tight bounds follow the curve itself. Plain bounds would include the control points, which
    // lie outside a rotated oval.
    bounds_ = path_.computeTightBounds();
    center_ = m.mapPoint(r.center());
    crx_ = m.mapRadius(r.width() / 2);
    cry_ = m.mapRadius(r.height() / 2);
    // The directions of the ellipse's own axes on the canvas. Normalizing removes the scale and
    // leaves rotation and skew; a quarter turn makes the x axis (0, 1).
    xAxis_ = m.mapVector(1, 0);
    xAxis_.normalize();
    yAxis_ = m.mapVector(0, 1);
    yAxis_.normalize();
    outline_ = boundsOutline(bounds_);
  }
  canvas->drawPath(path_, paint);
  if (debugPick()) {
    canvas->drawRect(bounds_, paint);
    canvas->drawLine(center_.fX, center_.fY, center_.fX + pickVectors_[0].fX, center_.fY + pickVectors_[0].fY, paint);
    canvas->drawLine(center_.fX, center_.fY, center_.fX + pickVectors_[1].fX, center_.fY + pickVectors_[1].fY, paint);
  }
}

SkPath SkSVGEllipse::onAsPath(const SkSVGRenderContext& ctx) const {
  SkRect r = resolve(ctx.lengthContext());
  SkPath p;
  // A degenerate ellipse yields an empty path rather than a flat oval.
  if (r.width() > 0 && r.height() > 0) p.addOval(r);
  mapToParent(&p);
  return p;
}

SkRect SkSVGEllipse::onObjectBoundingBox(const SkSVGRenderContext& ctx) const { return resolve(ctx.lengthContext()); }

// ---- line

sk_sp<SkSVGNode> SkSVGLine::cloneNode() {
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

bool SkSVGLine::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (setIf("x1", name, value, &x1_) || setIf("y1", name, value, &y1_) || setIf("x2", name, value, &x2_) ||
      setIf("y2", name, value, &y2_)) {
    cacheValid_ = false;
    return true;
  }
  return setIf("marker-end", name, value, &markerEnd_);
}

void SkSVGLine::copyAttributes(sk_sp<SkSVGNode>& target) {
  if (auto* t = dynamic_cast<SkSVGLine*>(target.get()))
    t->x1_ = x1_, t->y1_ = y1_, t->x2_ = x2_, t->y2_ = y2_, t->markerEnd_ = markerEnd_;
  SkSVGTransformableNode::copyAttributes(target);
}

// Moves the line into transformed coordinates for good. The transform is applied to both ends and
// then reset to identity, and the results are written back as plain numbers, so nothing applies it
// twice. With x1 = 1 and translate(5, 0), x1_ becomes 6 and a second refresh still gives 6.
// Original units are gone afterwards.
void SkSVGLine::refresh(const SkSVGLengthContext& l) const {
  cacheValid_ = true;
  SkPoint a{l.resolve(x1_, LT::kHorizontal), l.resolve(y1_, LT::kVertical)};
  SkPoint b{l.resolve(x2_, LT::kHorizontal), l.resolve(y2_, LT::kVertical)};
  if (!getTransform().isIdentity()) {
    a = getTransform().mapPoint(a);
    b = getTransform().mapPoint(b);
    const_cast<SkSVGLine*>(this)->setTransform(SkMatrix::I());
  }
  start_ = a;
  end_ = b;
  x1_ = SkSVGLength(a.fX), y1_ = SkSVGLength(a.fY), x2_ = SkSVGLength(b.fX), y2_ = SkSVGLength(b.fY);
  bounds_.set(a, b);
  SkScalar w;
  // Half of the width and margin goes to each side: a width of 2 and a margin of 4 widen the box
  // by 3 all round. This also gives height to the box of a horizontal line.
  if (strokeOf(&w)) bounds_.outset((w + pickMargin()) / 2, (w + pickMargin()) / 2);
}

void SkSVGLine::onDraw(SkCanvas* canvas, const SkSVGRenderContext& ctx, SkPaint& paint, SkPathFillType) const {
  if ((x1_ == x2_ && y1_ == y2_) || !canvas) return;
  if (!cacheValid_) refresh(ctx.lengthContext());
  canvas->drawLine(start_.fX, start_.fY, end_.fX, end_.fY, paint);
  if (debugPick()) {
    canvas->drawRect(bounds_, paint);
    canvas->drawLine(start_.fX, start_.fY, start_.fX + pickVector_.fX, start_.fY + pickVector_.fY, paint);
  }
  if (markerEnd_.type() != SkSVGFuncIRI::Type::kIRI) return;
  // The marker stays out of the id map until this method returns, so the asPath call below cannot
  // reach it again through its id.
  SkSVGRenderContext::BorrowedNode marker = ctx.findNodeById(markerEnd_.iri());
  if (!marker) return;
  // Built once and kept for later draws. An empty result is not remembered and is tried again at
  // the next draw.
  if (markerPath_.isEmpty()) markerPath_ = marker->asPath(ctx);
  if (markerPath_.isEmpty()) return;
  SkPaint stamped = paint;
  stamped.setPathEffect(SkPath1DPathEffect::Make(markerPath_, SkPoint::Distance(start_, end_), 1,
                                                 SkPath1DPathEffect::kRotate_Style));
  // The path effect replaces the line by the stamps, so the plain line has to be drawn separately
  // above.
  canvas->drawLine(start_.fX, start_.fY, end_.fX, end_.fY, stamped);
}

SkPath SkSVGLine::onAsPath(const SkSVGRenderContext& ctx) const {
  const SkSVGLengthContext& l = ctx.lengthContext();
  SkPoint pts[2] = {{l.resolve(x1_, LT::kHorizontal), l.resolve(y1_, LT::kVertical)},
                    {l.resolve(x2_, LT::kHorizontal), l.resolve(y2_, LT::kVertical)}};
  SkPath p = SkPath::Polygon(pts, 2, false);
  mapToParent(&p);
  return p;
}

// ---- rect

sk_sp<SkSVGNode> SkSVGRect::cloneNode() {
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

bool SkSVGRect::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  SkSVGLength len;
  if (setIf("x", name, value, &x_) || setIf("y", name, value, &y_) || setIf("width", name, value, &width_) ||
      setIf("height", name, value, &height_)) {
    cacheValid_ = false;
    return true;
  }
  if (setIf("rx", name, value, &len)) {
    rx_ = len;
    cacheValid_ = false;
    return true;
  }
  if (setIf("ry", name, value, &len)) {
    ry_ = len;
    cacheValid_ = false;
    return true;
  }
  return false;
}

void SkSVGRect::copyAttributes(sk_sp<SkSVGNode>& target) {
  if (auto* t = dynamic_cast<SkSVGRect*>(target.get()))
    t->x_ = x_, t->y_ = y_, t->width_ = width_, t->height_ = height_, t->rx_ = rx_, t->ry_ = ry_;
  SkSVGTransformableNode::copyAttributes(target);
}

SkRRect SkSVGRect::resolve(const SkSVGLengthContext& l) const {
  SkRect r = l.resolveRect(x_, y_, width_, height_);
  // A missing radius takes the value of the other one, and both missing means square corners. Each
  // is then limited to half its side: a 20 by 10 rectangle with only rx = 8 gets radii 8 and 5.
  SkSVGLength rx = rx_ ? *rx_ : ry_ ? *ry_ : SkSVGLength(0);
  SkSVGLength ry = ry_ ? *ry_ : rx_ ? *rx_ : SkSVGLength(0);
  SkScalar urx = std::min(l.resolve(rx, LT::kHorizontal), r.width() / 2);
  SkScalar ury = std::min(l.resolve(ry, LT::kVertical), r.height() / 2);
  return SkRRect::MakeRectXY(r, urx, ury);
}

void SkSVGRect::onDraw(SkCanvas* canvas, const SkSVGRenderContext& ctx, SkPaint& paint, SkPathFillType) const {
  if (width_.value() <= 0 || height_.value() <= 0 || !canvas) return;
  SkRRect rr = resolve(ctx.lengthContext());
  if (!nonScalingStroke()) {
    canvas->drawRRect(rr, paint);
    return;
  }
  if (!cacheValid_) {
    cacheValid_ = true;
    path_ = SkPath().addRRect(rr, SkPathDirection::kCW, 0);
    path_.transform(getTransform());
    outline_ = boundsOutline(path_.getBounds());
    SkScalar w;
    if (strokeOf(&w)) {
      pick_ = strokeOutline(path_, w + pickMargin(), 0.1f);
      // The stroke outline has an outer and an inner contour; even-odd keeps the inside of the
      // rectangle out of the pick band.
      pick_.setFillType(SkPathFillType::kEvenOdd);
    }
  }
  canvas->drawPath(path_, paint);
  if (debugPick()) {
    SkPaint overlay = hairlineCopy(paint);
    overlay.setColor(SK_ColorBLUE);
    drawPickOverlay(canvas, pick_, path_.getBounds(), overlay);
  }
}

SkPath SkSVGRect::onAsPath(const SkSVGRenderContext& ctx) const {
  SkPath p = SkPath::RRect(resolve(ctx.lengthContext()));
  mapToParent(&p);
  return p;
}

SkRect SkSVGRect::onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
  // The box is in the shape's own coordinates, without transform, corner radii or stroke.
  return ctx.lengthContext().resolveRect(x_, y_, width_, height_);
}

// ---- path

sk_sp<SkSVGNode> SkSVGPath::cloneNode() {
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

bool SkSVGPath::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (std::strcmp(name, "d") != 0) return false;
  // Parsed into a temporary first, so invalid data leaves the previous path in place.
  SkTLazy<SkPath> p = SkSVGAttributeParser::parse<SkPath>(value);
  if (!p.isValid()) return false;
  path_ = *p;
  cacheValid_ = false;
  return true;
}

bool SkSVGPath::parseAndSetAttributeIncrement(const char* name, const char* value) {
  if (!name || !value || std::strcmp(name, "d") != 0) return false;
  return appendPathData(&path_, value);
}

void SkSVGPath::copyAttributes(sk_sp<SkSVGNode>& target) {
  if (auto* t = dynamic_cast<SkSVGPath*>(target.get())) {
    t->path_ = path_;
    // The target may have been drawn before, and its mapped path would no longer match the new
    // one.
    t->cacheValid_ = false;
  }
  SkSVGTransformableNode::copyAttributes(target);
}

void SkSVGPath::onDraw(SkCanvas* canvas, const SkSVGRenderContext&, SkPaint& paint, SkPathFillType ft) const {
  if (path_.isEmpty() || !canvas) return;
  if (!nonScalingStroke()) {
    path_.setFillType(ft);
    canvas->drawPath(path_, paint);
    return;
  }
  if (!cacheValid_) {
    cacheValid_ = true;
    path_.transform(getTransform(), &canvasPath_);
    SkScalar w;
    bool stroked = strokeOf(&w);
    // A path without a stroke still gets a band around its line, and a wider margin makes up for
    // the missing width. With a margin of 3, a stroke of 2 gives 8 and no stroke gives 12.
    SkPath pick = strokeOutline(canvasPath_, stroked ? 2 * pickMargin() + w : 4 * pickMargin(), 0.01f);
    pick.setFillType(SkPathFillType::kWinding);
    pick_ = std::move(pick);
    outline_ = boundsOutline(canvasPath_.getBounds());
  }
  // Without a transform the path is its own canvas path; no copy is drawn.
  SkPath& drawn = getTransform().isIdentity() ? path_ : canvasPath_;
  // The fill rule is inherited and not part of the cache, so it is set at each draw on whichever
  // path is used.
  drawn.setFillType(ft);
  canvas->drawPath(drawn, paint);
  if (debugPick()) {
    SkPaint red;
    red.setStyle(SkPaint::kStroke_Style);
    red.setStrokeWidth(0);
    red.setColor(0xFFFF0000);
    drawPickOverlay(canvas, pick_, pick_.isEmpty() ? canvasPath_.getBounds() : pick_.getBounds(), red);
  }
}

SkPath SkSVGPath::onAsPath(const SkSVGRenderContext& ctx) const {
  SkPath p = withClipRule(path_, ctx);
  mapToParent(&p);
  return p;
}

SkRect SkSVGPath::onObjectBoundingBox(const SkSVGRenderContext&) const { return path_.computeTightBounds(); }

// ---- polygon and polyline

sk_sp<SkSVGNode> SkSVGPoly::cloneNode() {
  // Returns null for any other tag, so callers have to check the result.
  if (tag() != SkSVGTag::kPolygon && tag() != SkSVGTag::kPolyline) return nullptr;
  sk_sp<SkSVGNode> clone = Make(tag());
  copyAttributes(clone);
  return clone;
}

bool SkSVGPoly::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (std::strcmp(name, "points") != 0) return false;
  SkTLazy<SkSVGPointsType> pts = SkSVGAttributeParser::parse<SkSVGPointsType>(value);
  if (!pts.isValid()) return false;
  points_ = *pts;
  // Only a polygon is closed; a polyline keeps its ends open. The path is built once here and
  // reused for drawing, clipping and bounds.
  path_ = SkPath::Polygon(points_.begin(), points_.count(), tag() == SkSVGTag::kPolygon);
  cacheValid_ = false;
  return true;
}

void SkSVGPoly::copyAttributes(sk_sp<SkSVGNode>& target) {
  auto* t = dynamic_cast<SkSVGPoly*>(target.get());
  // Copying onto itself skips the assignments.
  if (t && t != this) t->path_ = path_, t->points_ = points_;
  SkSVGTransformableNode::copyAttributes(target);
}

void SkSVGPoly::onDraw(SkCanvas* canvas, const SkSVGRenderContext&, SkPaint& paint, SkPathFillType ft) const {
  if (path_.isEmpty() || !canvas) return;
  if (!nonScalingStroke()) {
    path_.setFillType(ft);
    canvas->drawPath(path_, paint);
    return;
  }
  if (!cacheValid_) {
    cacheValid_ = true;
    // The mapped copy goes to canvasPath_, because path_ must stay in local coordinates for
    // onAsPath and the bounding box.
    path_.transform(getTransform(), &canvasPath_);
    outline_ = boundsOutline(canvasPath_.getBounds());
    SkScalar w;
    if (strokeOf(&w)) {
      pick_ = strokeOutline(canvasPath_, w + pickMargin(), 0.1f);
      pick_.setFillType(SkPathFillType::kWinding);
    }
  }
  canvasPath_.setFillType(ft);
  canvas->drawPath(canvasPath_, paint);
  if (debugPick()) drawPickOverlay(canvas, pick_, canvasPath_.getBounds(), hairlineCopy(paint));
}

SkPath SkSVGPoly::onAsPath(const SkSVGRenderContext& ctx) const {
  SkPath p = withClipRule(path_, ctx);
  mapToParent(&p);
  return p;
}

// Straight segments have no control points off the line, so the plain bounds are already exact;
// SkSVGPath needs the tight ones.
SkRect SkSVGPoly::onObjectBoundingBox(const SkSVGRenderContext&) const { return path_.getBounds(); }
