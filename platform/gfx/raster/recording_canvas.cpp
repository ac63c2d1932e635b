/*
 * Appends one entry to calls_ for each hook that SkCanvas invokes, so a test can check the order,
 * matrices and arguments afterwards. Rectangles arrive through the base class's default hooks,
 * which turn them into paths, so they appear as clipPath and drawPath. Entries build up until
 * reset().
 */
#include "platform/gfx/raster/recording_canvas.h"

namespace gfx::testing {

std::vector<std::string> RecordingCanvas::names() const {
  std::vector<std::string> out;
  for (const auto& c : calls_) out.push_back(c.name);
  return out;
}

void RecordingCanvas::willSaveLayer(const SkRect* bounds, const SkPaint* paint) {
  RecordedCall c{"saveLayer", getTotalMatrix()};
  if (bounds) c.rect = *bounds;
  // The paint is copied because the caller's may not outlive the call; hasPaint tells an absent
  // paint from a default one.
  if (paint) c.paint = *paint, c.hasPaint = true;
  calls_.push_back(c);
}

void RecordingCanvas::onClipPath(const SkPath& path, SkClipOp, bool aa) {
  RecordedCall c{"clipPath", getTotalMatrix(), path};
  c.antiAlias = aa;
  calls_.push_back(c);
}

void RecordingCanvas::onDrawPaint(const SkPaint& paint) {
  RecordedCall c{"drawPaint", getTotalMatrix()};
  c.paint = paint;
  c.hasPaint = true;
  calls_.push_back(c);
}

void RecordingCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  RecordedCall c{"drawPath", getTotalMatrix(), path, paint, true};
  calls_.push_back(c);
}

void RecordingCanvas::onDrawImageRect(const SkImage* image, const SkRect&, const SkRect& dst, const SkSamplingOptions&,
                                      const SkPaint* paint) {
  RecordedCall c{"drawImageRect", getTotalMatrix()};
  c.rect = dst;
  // Holds a reference, so the image lives at least as long as the entry.
  c.image = sk_ref_sp(image);
  if (paint) c.paint = *paint, c.hasPaint = true;
  calls_.push_back(c);
}

void RecordingCanvas::onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) {
  RecordedCall c{"drawTextBlob", getTotalMatrix()};
  c.paint = paint;
  c.hasPaint = true;
  c.blob = sk_ref_sp(blob);
  c.rect = SkRect::MakeXYWH(x, y, 0, 0);
  calls_.push_back(c);
}

}  // namespace gfx::testing
