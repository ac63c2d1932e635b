/*
 * Tracks the matrix and conservative device clip bounds on a stack of levels, and reduces the
 * public drawing calls to a few virtual hooks. Ovals, circles, lines and rounded rectangles become
 * paths, colours become paints and strings become text blobs before a hook sees them. The save and
 * restore hooks run before the stack changes, so they still see the old top level. The bottom
 * level made by the constructor is never popped, which keeps stack_.back() valid throughout.
 */
#include "platform/gfx/raster/sk_canvas.h"

#include "platform/gfx/raster/sk_surface.h"

#include <cstring>

SkCanvas::SkCanvas(int width, int height) : size_{std::max(width, 0), std::max(height, 0)} {
  stack_.push_back({SkMatrix(), SkIRect::MakeWH(size_.fWidth, size_.fHeight), false});
}

SkCanvas::~SkCanvas() = default;

int SkCanvas::save() {
  int count = getSaveCount();
  willSave();
  stack_.push_back(stack_.back());
  stack_.back().layer = false;
  return count;
}

int SkCanvas::saveLayer(const SkRect* bounds, const SkPaint* paint) {
  int count = getSaveCount();
  willSaveLayer(bounds, paint);
  Level next = stack_.back();
  next.layer = true;
  // willSaveLayer has already run, so a backend can prepare there what filterLayerClip returns.
  // The bounds do not narrow the clip of a filter layer.
  if (paint && paint->getImageFilter()) {
    next.clip = filterLayerClip(next.clip);
  } else if (bounds) {
    SkIRect b = next.matrix.mapRect(*bounds).roundOut();
    if (!next.clip.intersect(b)) next.clip.setEmpty();
  }
  stack_.push_back(next);
  return count;
}

int SkCanvas::saveLayerAlphaf(const SkRect* bounds, float alpha) {
  SkPaint p;
  p.setAlphaf(alpha);
  // The paint lives only for this call, so a willSaveLayer override must copy what it needs later.
  return saveLayer(bounds, &p);
}

void SkCanvas::restore() {
  if (stack_.size() <= 1) return;
  willRestore();
  stack_.pop_back();
}

void SkCanvas::restoreToCount(int count) {
  // restore() keeps the bottom level, so without this clamp a count of 0 would loop forever.
  if (count < 1) count = 1;
  while (getSaveCount() > count) restore();
}

void SkCanvas::concat(const SkMatrix& m) {
  if (m.isIdentity()) return;
  // m applies to points before the existing matrix: translate(10, 0) after scale(2, 2) moves
  // drawing by 20 device pixels.
  stack_.back().matrix.preConcat(m);
  didConcat(stack_.back().matrix);
}

void SkCanvas::setMatrix(const SkMatrix& m) {
  stack_.back().matrix = m;
  didConcat(m);
}

void SkCanvas::clipRect(const SkRect& rect, SkClipOp op, bool aa) {
  SkRect sorted = rect.makeSorted();
  if (op == SkClipOp::kIntersect) {
    // Rounding outward keeps the bounds conservative: 10.2 to 20.5 becomes 10 to 21. A difference
    // clip only removes area, so the old bounds still hold for it.
    SkIRect dev = getTotalMatrix().mapRect(sorted).roundOut();
    if (!stack_.back().clip.intersect(dev)) stack_.back().clip.setEmpty();
  }
  onClipRect(sorted, op, aa);
}

void SkCanvas::clipPath(const SkPath& path, SkClipOp op, bool aa) {
  // An inverse path covers what lies outside its outline, so its bounds cannot limit the clip and
  // only the hook handles it.
  if (op == SkClipOp::kIntersect && !path.isInverseFillType()) {
    SkIRect dev = getTotalMatrix().mapRect(path.getBounds()).roundOut();
    if (!stack_.back().clip.intersect(dev)) stack_.back().clip.setEmpty();
  }
  onClipPath(path, op, aa);
}

SkIRect SkCanvas::getDeviceClipBounds() const { return stack_.back().clip; }

SkRect SkCanvas::getLocalClipBounds() const {
  SkIRect dev = getDeviceClipBounds();
  SkMatrix inverse;
  // A matrix without an inverse, such as scale(0, 1), gives empty bounds. Otherwise a device span
  // of 0 to 100 under scale(2, 2) grows to -1 to 101 and maps back to -0.5 to 50.5.
  if (dev.isEmpty() || !getTotalMatrix().invert(&inverse)) return SkRect::MakeEmpty();
  SkRect outset = SkRect::Make(dev).makeOutset(1, 1);
  return inverse.mapRect(outset);
}

sk_sp<SkSurface> SkCanvas::makeSurface(const SkImageInfo&) { return nullptr; }

void SkCanvas::drawColor(SkColor color, SkBlendMode mode) {
  SkPaint p;
  p.setColor(color);
  p.setBlendMode(mode);
  onDrawPaint(p);
}

void SkCanvas::drawPaint(const SkPaint& paint) { onDrawPaint(paint); }
void SkCanvas::drawRect(const SkRect& rect, const SkPaint& paint) { onDrawRect(rect.makeSorted(), paint); }
void SkCanvas::drawRRect(const SkRRect& rrect, const SkPaint& paint) { onDrawPath(SkPath::RRect(rrect), paint); }
void SkCanvas::drawOval(const SkRect& oval, const SkPaint& paint) { onDrawPath(SkPath::Oval(oval.makeSorted()), paint); }
void SkCanvas::drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint) {
  if (radius > 0) onDrawPath(SkPath::Circle(cx, cy, radius), paint);
}
void SkCanvas::drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint) {
  SkPaint stroke = paint;
  stroke.setStyle(SkPaint::kStroke_Style);
  onDrawPath(SkPath::Line({x0, y0}, {x1, y1}), stroke);
}
void SkCanvas::drawPath(const SkPath& path, const SkPaint& paint) { onDrawPath(path, paint); }

void SkCanvas::drawImage(const SkImage* image, SkScalar left, SkScalar top, const SkSamplingOptions& sampling,
                         const SkPaint* paint) {
  if (!image) return;
  SkRect src = SkRect::Make(image->bounds());
  onDrawImageRect(image, src, src.makeOffset(left, top), sampling, paint);
}

void SkCanvas::drawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst,
                             const SkSamplingOptions& sampling, const SkPaint* paint, SrcRectConstraint) {
  if (!image || src.isEmpty() || dst.isEmpty()) return;
  onDrawImageRect(image, src, dst, sampling, paint);
}

void SkCanvas::drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) {
  if (blob && std::isfinite(x) && std::isfinite(y)) onDrawTextBlob(blob, x, y, paint);
}

void SkCanvas::drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                              const SkFont& font, const SkPaint& paint) {
  // drawTextBlob ignores a null blob, so the result needs no check here.
  drawTextBlob(SkTextBlob::MakeFromText(text, byteLength, font, encoding), x, y, paint);
}

void SkCanvas::drawString(const char* text, SkScalar x, SkScalar y, const SkFont& font, const SkPaint& paint) {
  if (text) drawSimpleText(text, std::strlen(text), SkTextEncoding::kUTF8, x, y, font, paint);
}
