#pragma once
// The drawing interface. SkCanvas keeps the matrix and clip-bounds stack and forwards every
// call to a virtual hook; backends (Cairo, the no-draw canvas, the recording canvas of the
// tests) implement the hooks.
#include <memory>
#include <vector>

#include "platform/gfx/geom/sk_paint.h"
#include "platform/gfx/geom/sk_path.h"
#include "platform/gfx/raster/sk_image.h"
#include "platform/gfx/text/sk_text_blob.h"

class SkSurface;
enum class SkClipOp { kDifference, kIntersect };

class SkCanvas {
 public:
  struct SaveLayerRec {
    const SkRect* fBounds = nullptr;
    const SkPaint* fPaint = nullptr;
  };
  enum SrcRectConstraint { kStrict_SrcRectConstraint, kFast_SrcRectConstraint };

  // A canvas of the given size whose hooks do nothing.
  SkCanvas(int width, int height);
  virtual ~SkCanvas();
  SkCanvas(const SkCanvas&) = delete;
  SkCanvas& operator=(const SkCanvas&) = delete;

  // 1 for a fresh canvas.
  int getSaveCount() const { return int(stack_.size()); }
  int save();
  int saveLayer(const SkRect* bounds, const SkPaint* paint);
  int saveLayer(const SkRect& bounds, const SkPaint* paint) { return saveLayer(&bounds, paint); }
  int saveLayer(const SaveLayerRec& rec) { return saveLayer(rec.fBounds, rec.fPaint); }
  int saveLayerAlphaf(const SkRect* bounds, float alpha);
  // Pops one level; the bottom level stays.
  void restore();
  void restoreToCount(int count);

  void concat(const SkMatrix& m);
  void setMatrix(const SkMatrix& m);
  void resetMatrix() { setMatrix(SkMatrix::I()); }
  void translate(SkScalar dx, SkScalar dy) { concat(SkMatrix::Translate(dx, dy)); }
  void scale(SkScalar sx, SkScalar sy) { concat(SkMatrix::Scale(sx, sy)); }
  void rotate(SkScalar degrees) { concat(SkMatrix::RotateDeg(degrees)); }
  const SkMatrix& getTotalMatrix() const { return stack_.back().matrix; }
  SkMatrix getLocalToDeviceAs3x3() const { return getTotalMatrix(); }

  void clipRect(const SkRect& rect, SkClipOp op, bool doAntiAlias);
  void clipRect(const SkRect& rect, bool doAntiAlias = false) { clipRect(rect, SkClipOp::kIntersect, doAntiAlias); }
  void clipPath(const SkPath& path, SkClipOp op, bool doAntiAlias);
  void clipPath(const SkPath& path, bool doAntiAlias = false) { clipPath(path, SkClipOp::kIntersect, doAntiAlias); }
  void clipRRect(const SkRRect& rrect, bool doAntiAlias = false) { clipPath(SkPath::RRect(rrect), doAntiAlias); }
  // The clip's device bounds, and those mapped back into local coordinates (outset by one
  // pixel for anti-aliasing); empty when nothing can be drawn.
  SkIRect getDeviceClipBounds() const;
  SkRect getLocalClipBounds() const;
  bool isClipEmpty() const { return getDeviceClipBounds().isEmpty(); }
  virtual SkISize getBaseLayerSize() const { return size_; }
  // A surface like this canvas's own, or null when the backend has none.
  virtual sk_sp<SkSurface> makeSurface(const SkImageInfo& info);
  SkImageInfo imageInfo() const { return SkImageInfo::MakeN32Premul(size_.fWidth, size_.fHeight); }

  void drawColor(SkColor color, SkBlendMode mode = SkBlendMode::kSrcOver);
  void clear(SkColor color) { drawColor(color, SkBlendMode::kSrc); }
  void drawPaint(const SkPaint& paint);
  void drawRect(const SkRect& rect, const SkPaint& paint);
  void drawIRect(const SkIRect& rect, const SkPaint& paint) { drawRect(SkRect::Make(rect), paint); }
  void drawRRect(const SkRRect& rrect, const SkPaint& paint);
  void drawOval(const SkRect& oval, const SkPaint& paint);
  void drawCircle(SkScalar cx, SkScalar cy, SkScalar radius, const SkPaint& paint);
  void drawLine(SkScalar x0, SkScalar y0, SkScalar x1, SkScalar y1, const SkPaint& paint);
  void drawPath(const SkPath& path, const SkPaint& paint);
  void drawImage(const SkImage* image, SkScalar left, SkScalar top, const SkSamplingOptions& sampling = {},
                 const SkPaint* paint = nullptr);
  void drawImage(const sk_sp<SkImage>& image, SkScalar left, SkScalar top, const SkSamplingOptions& sampling = {},
                 const SkPaint* paint = nullptr) {
    drawImage(image.get(), left, top, sampling, paint);
  }
  void drawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst, const SkSamplingOptions& sampling,
                     const SkPaint* paint, SrcRectConstraint constraint);
  void drawImageRect(const SkImage* image, const SkRect& dst, const SkSamplingOptions& sampling,
                     const SkPaint* paint = nullptr) {
    if (image) drawImageRect(image, SkRect::Make(image->bounds()), dst, sampling, paint, kFast_SrcRectConstraint);
  }
  void drawImageRect(const sk_sp<SkImage>& image, const SkRect& dst, const SkSamplingOptions& sampling,
                     const SkPaint* paint = nullptr) {
    drawImageRect(image.get(), dst, sampling, paint);
  }
  // The blob with its origin at (x, y).
  void drawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint);
  void drawTextBlob(const sk_sp<SkTextBlob>& blob, SkScalar x, SkScalar y, const SkPaint& paint) {
    drawTextBlob(blob.get(), x, y, paint);
  }
  // The text's glyphs by their advances, without shaping, its baseline starting at (x, y).
  void drawSimpleText(const void* text, size_t byteLength, SkTextEncoding encoding, SkScalar x, SkScalar y,
                      const SkFont& font, const SkPaint& paint);
  void drawString(const char* text, SkScalar x, SkScalar y, const SkFont& font, const SkPaint& paint);
  // Puts every draw made so far into the pixels; a backend may hold draws back until then.
  virtual void flush() {}

 protected:
  virtual void willSave() {}
  virtual void willSaveLayer(const SkRect* bounds, const SkPaint* paint) {}
  virtual void willRestore() {}
  virtual void didConcat(const SkMatrix& total) {}
  virtual void onClipPath(const SkPath& path, SkClipOp op, bool aa) {}
  virtual void onClipRect(const SkRect& rect, SkClipOp op, bool aa) { onClipPath(SkPath::Rect(rect), op, aa); }
  virtual void onDrawPaint(const SkPaint& paint) {}
  virtual void onDrawPath(const SkPath& path, const SkPaint& paint) {}
  virtual void onDrawRect(const SkRect& rect, const SkPaint& paint) { onDrawPath(SkPath::Rect(rect), paint); }
  virtual void onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst,
                               const SkSamplingOptions& sampling, const SkPaint* paint) {}
  virtual void onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) {}
  // The device clip inside a layer whose paint carries an image filter: a filter can move or
  // spread content from beyond the clip into it, so a backend that runs filters widens it.
  virtual SkIRect filterLayerClip(const SkIRect& clip) const { return clip; }

 private:
  struct Level {
    SkMatrix matrix;
    SkIRect clip;  // device bounds of the clip, conservative
    bool layer = false;
  };
  std::vector<Level> stack_;
  SkISize size_;
};

// A canvas that only tracks state, for measuring passes.
class SkNoDrawCanvas : public SkCanvas {
 public:
  SkNoDrawCanvas(int width, int height) : SkCanvas(width, height) {}
};
