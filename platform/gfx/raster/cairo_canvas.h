#pragma once
// The Cairo backend of SkCanvas. Cairo's unbounded operators (source, in, out, dest-in,
// dest-atop) would change pixels outside a shape; draws with them are clipped to the shape,
// and layers to their bounds, so every operator affects only what it covers. Stroke width 0
// draws one-device-pixel lines.
#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/raster/sk_canvas.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class CairoCanvas : public SkCanvas {
 public:
  // Draws onto target (an ARGB32 image surface); afterDraw runs after every drawing call.
  CairoCanvas(cairo_surface_t* target, int width, int height, std::function<void()> afterDraw);
  ~CairoCanvas() override;
  sk_sp<SkSurface> makeSurface(const SkImageInfo& info) override;

 protected:
  void willSave() override;
  void willSaveLayer(const SkRect* bounds, const SkPaint* paint) override;
  void willRestore() override;
  void didConcat(const SkMatrix& total) override;
  void onClipPath(const SkPath& path, SkClipOp op, bool aa) override;
  void onDrawPaint(const SkPaint& paint) override;
  void onDrawPath(const SkPath& path, const SkPaint& paint) override;
  void onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst, const SkSamplingOptions& sampling,
                       const SkPaint* paint) override;
  void onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) override;
  SkIRect filterLayerClip(const SkIRect& clip) const override;

 private:
  struct Level;
  bool drawable() const;
  // False when the paint draws nothing (a shader without a pattern).
  bool setSource(const SkPaint& paint);
  void fillCurrentPath(const SkPaint& paint, bool evenOdd);
  void strokePath(const SkPath& path, const SkPaint& paint);
  void beginFilterLayer(const SkRect* bounds, const SkPaint& paint, Level* level);
  void endFilterLayer(Level& level);
  // Device pixels to the current context's pixels (the innermost filter layer's surface).
  SkMatrix deviceToContext() const;

  cairo_t* cr_;
  std::vector<Level> levels_;
  std::function<void()> afterDraw_;
  SkIRect pendingFilterClip_;  // set by willSaveLayer for filterLayerClip
};

// Appends path to cr's current path in user space.
void appendPathToCairo(cairo_t* cr, const SkPath& path);

}  // namespace gfx
