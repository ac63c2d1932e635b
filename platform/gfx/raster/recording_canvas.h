#pragma once
// A canvas for tests that records every call with the matrix it was made under.
#include <string>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"

namespace gfx::testing {

struct RecordedCall {
  // "save", "saveLayer", "restore", "concat", "clipPath", "drawPaint", "drawPath", "drawImageRect",
  // "drawTextBlob"
  std::string name;
  SkMatrix matrix;   // the total matrix when the call was made (after it, for "concat")
  SkPath path;       // clip and draw geometry (rectangles as paths)
  SkPaint paint;
  bool hasPaint = false;
  SkRect rect;       // layer bounds, image destination
  bool antiAlias = false;
  sk_sp<SkTextBlob> blob;  // with its origin in rect's left and top
  sk_sp<SkImage> image;
};

class RecordingCanvas : public SkCanvas {
 public:
  RecordingCanvas(int width, int height) : SkCanvas(width, height) {}
  const std::vector<RecordedCall>& calls() const { return calls_; }
  std::vector<std::string> names() const;
  void reset() { calls_.clear(); }

 protected:
  void willSave() override { calls_.push_back({"save", getTotalMatrix()}); }
  void willSaveLayer(const SkRect* bounds, const SkPaint* paint) override;
  void willRestore() override { calls_.push_back({"restore", getTotalMatrix()}); }
  void didConcat(const SkMatrix& total) override { calls_.push_back({"concat", total}); }
  void onClipPath(const SkPath& path, SkClipOp, bool aa) override;
  void onDrawPaint(const SkPaint& paint) override;
  void onDrawPath(const SkPath& path, const SkPaint& paint) override;
  void onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst, const SkSamplingOptions&,
                       const SkPaint* paint) override;
  void onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) override;

 private:
  std::vector<RecordedCall> calls_;
};

}  // namespace gfx::testing
