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
  // With deferStrokes, consecutive opaque strokes of one paint under one matrix and clip are
  // held back and stroked as one path: thousands of small strokes cost one rasterisation
  // instead of one each. Only for a target whose pixels are read through flush().
  CairoCanvas(cairo_surface_t* target, int width, int height, std::function<void()> afterDraw,
              bool deferStrokes = false);
  ~CairoCanvas() override;
  sk_sp<SkSurface> makeSurface(const SkImageInfo& info) override;
  void flush() override;
  // Draws only within these device pixels, as a clip to them would, but leaves the
  // anti-aliasing that later draws inherit from the context as it was: a canvas limited to
  // part of a target draws that part as a canvas of the whole target does.
  void limitTo(const SkIRect& device);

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
  bool outsideClip(const SkPath& path, const SkPaint& paint) const;
  // False when the paint draws nothing (a shader without a pattern).
  bool setSource(const SkPaint& paint);
  void fillCurrentPath(const SkPaint& paint, bool evenOdd);
  void strokePath(const SkPath& path, const SkPaint& paint);
  void beginFilterLayer(const SkRect* bounds, const SkPaint& paint, Level* level);
  void endFilterLayer(Level& level);
  // Device pixels to the current context's pixels (the innermost filter layer's surface).
  SkMatrix deviceToContext() const;

  // Whether the stroke may join the held-back ones, and holds it back; false leaves it to be
  // drawn now.
  bool deferStroke(const SkPath& path, const SkPaint& paint);

  // The strokes held back, in local coordinates, with what they are drawn with.
  struct Strokes {
    bool held = false;
    SkPath path;
    SkMatrix matrix;  // the total matrix they were made under
    uint64_t clip = 0;
    SkColor4f color;
    bool antiAlias = true;
    float width = 1, miter = 4;
    SkPaint::Cap cap = SkPaint::kButt_Cap;
    SkPaint::Join join = SkPaint::kMiter_Join;
  };

  cairo_t* cr_;
  bool deferStrokes_;
  Strokes strokes_;
  uint64_t clip_ = 0;  // names the clip in effect; a new clip gets a new name
  uint64_t lastClip_ = 0;
  std::vector<Level> levels_;
  std::function<void()> afterDraw_;
  SkIRect pendingFilterClip_;  // set by willSaveLayer for filterLayerClip
};

// Appends path to cr's current path in user space.
void appendPathToCairo(cairo_t* cr, const SkPath& path);

// The local bounds of every pixel a draw of a shape whose bounds are `shape` can change with
// `paint`, short of anti-aliasing and hairlines, which reach a device pixel or so beyond them;
// false for a draw that can change pixels anywhere (inverse fills, operators that change
// pixels outside the shape, effects and filters that move coverage).
bool drawBounds(const SkRect& shape, bool inverseFill, const SkPaint& paint, SkRect* bounds);

}  // namespace gfx
