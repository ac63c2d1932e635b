#include "platform/gfx/shader/sk_picture.h"

#include <cairo.h>

#include <cmath>
#include <optional>

#include "platform/gfx/raster/cairo_canvas.h"

// Keeps each call as an operation; matrices are kept relative to the recording's start and
// applied under the playback canvas's matrix.
class SkPictureRecorder::Canvas final : public SkCanvas {
 public:
  // Recording has no pixels; a wide canvas keeps the clip bookkeeping out of the way.
  Canvas() : SkCanvas(1 << 24, 1 << 24) {}
  std::vector<SkPicture::Op> ops;

 protected:
  void willSave() override {
    ops.push_back([](SkCanvas* c, const SkMatrix&) { c->save(); });
  }
  void willSaveLayer(const SkRect* bounds, const SkPaint* paint) override {
    std::optional<SkRect> b = bounds ? std::optional<SkRect>(*bounds) : std::nullopt;
    std::optional<SkPaint> p = paint ? std::optional<SkPaint>(*paint) : std::nullopt;
    ops.push_back([b, p](SkCanvas* c, const SkMatrix&) { c->saveLayer(b ? &*b : nullptr, p ? &*p : nullptr); });
  }
  void willRestore() override {
    ops.push_back([](SkCanvas* c, const SkMatrix&) { c->restore(); });
  }
  void didConcat(const SkMatrix& total) override {
    ops.push_back([total](SkCanvas* c, const SkMatrix& base) { c->setMatrix(SkMatrix::Concat(base, total)); });
  }
  void onClipPath(const SkPath& path, SkClipOp op, bool aa) override {
    ops.push_back([path, op, aa](SkCanvas* c, const SkMatrix&) { c->clipPath(path, op, aa); });
  }
  void onClipRect(const SkRect& rect, SkClipOp op, bool aa) override {
    ops.push_back([rect, op, aa](SkCanvas* c, const SkMatrix&) { c->clipRect(rect, op, aa); });
  }
  void onDrawPaint(const SkPaint& paint) override {
    ops.push_back([paint](SkCanvas* c, const SkMatrix&) { c->drawPaint(paint); });
  }
  void onDrawPath(const SkPath& path, const SkPaint& paint) override {
    ops.push_back([path, paint](SkCanvas* c, const SkMatrix&) { c->drawPath(path, paint); });
  }
  void onDrawRect(const SkRect& rect, const SkPaint& paint) override {
    ops.push_back([rect, paint](SkCanvas* c, const SkMatrix&) { c->drawRect(rect, paint); });
  }
  void onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst, const SkSamplingOptions& sampling,
                       const SkPaint* paint) override {
    sk_sp<SkImage> img = sk_ref_sp(image);
    std::optional<SkPaint> p = paint ? std::optional<SkPaint>(*paint) : std::nullopt;
    ops.push_back([img, src, dst, sampling, p](SkCanvas* c, const SkMatrix&) {
      c->drawImageRect(img.get(), src, dst, sampling, p ? &*p : nullptr, SkCanvas::kFast_SrcRectConstraint);
    });
  }
  void onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) override {
    sk_sp<SkTextBlob> b = sk_ref_sp(blob);
    ops.push_back([b, x, y, paint](SkCanvas* c, const SkMatrix&) { c->drawTextBlob(b, x, y, paint); });
  }
};

SkPictureRecorder::SkPictureRecorder() = default;
SkPictureRecorder::~SkPictureRecorder() = default;

SkCanvas* SkPictureRecorder::beginRecording(const SkRect& bounds) {
  canvas_ = std::make_unique<Canvas>();
  bounds_ = bounds;
  return canvas_.get();
}

SkCanvas* SkPictureRecorder::getRecordingCanvas() { return canvas_.get(); }

sk_sp<SkPicture> SkPictureRecorder::finishRecordingAsPicture() {
  if (!canvas_) return nullptr;
  canvas_->restoreToCount(1);
  sk_sp<SkPicture> picture(new SkPicture(bounds_, std::move(canvas_->ops)));
  canvas_.reset();
  return picture;
}

void SkPicture::playback(SkCanvas* canvas) const {
  if (!canvas) return;
  SkMatrix base = canvas->getTotalMatrix();
  // Recorded saves and restores balance (a recording ends restored), so they stay within the
  // level saved here.
  int count = canvas->save();
  for (const Op& op : ops_) op(canvas, base);
  canvas->restoreToCount(count);
}

sk_sp<SkShader> SkPicture::makeShader(SkTileMode tmx, SkTileMode tmy, SkFilterMode mode, const SkMatrix* localMatrix,
                                      const SkRect* tile) const {
  SkRect t = tile ? *tile : cull_;
  if (t.isEmpty() || !t.isFinite()) return nullptr;
  return sk_make_sp<SkPictureShader>(sk_ref_sp(this), tmx, tmy, mode, localMatrix ? *localMatrix : SkMatrix(), t);
}

cairo_pattern_t* SkPictureShader::makeCairoPattern(const gfx::ShaderContext& ctx) const {
  SkMatrix total = SkMatrix::Concat(ctx.ctm, local_);
  SkMatrix inverseLocal;
  if (!local_.invert(&inverseLocal)) return nullptr;
  // The tile at the device's scale, within bounds that keep one draw's memory small.
  float sx = std::hypot(total.getScaleX(), total.getSkewY()), sy = std::hypot(total.getSkewX(), total.getScaleY());
  double w = std::ceil(double(tile_.width()) * sx), h = std::ceil(double(tile_.height()) * sy);
  if (!(w >= 1) || !(h >= 1)) return nullptr;
  constexpr double kMaxSide = 4096;
  w = std::min(w, kMaxSide), h = std::min(h, kMaxSide);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  float px = float(w) / tile_.width(), py = float(h) / tile_.height();
  {
    gfx::CairoCanvas canvas(surface, int(w), int(h), nullptr);
    canvas.scale(px, py);
    canvas.translate(-tile_.fLeft, -tile_.fTop);
    picture_->playback(&canvas);
  }
  if (ctx.alpha < 1) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_rgba(cr, 0, 0, 0, std::fmax(ctx.alpha, 0.f));
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  cairo_surface_destroy(surface);
  SkMatrix toTile = SkMatrix::Concat(SkMatrix::Scale(px, py),
                                     SkMatrix::Concat(SkMatrix::Translate(-tile_.fLeft, -tile_.fTop), inverseLocal));
  cairo_matrix_t m;
  cairo_matrix_init(&m, toTile.getScaleX(), toTile.getSkewY(), toTile.getSkewX(), toTile.getScaleY(),
                    toTile.getTranslateX(), toTile.getTranslateY());
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, tmx_ == SkTileMode::kRepeat   ? CAIRO_EXTEND_REPEAT
                                    : tmx_ == SkTileMode::kMirror ? CAIRO_EXTEND_REFLECT
                                    : tmx_ == SkTileMode::kClamp  ? CAIRO_EXTEND_PAD
                                                                  : CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(pattern, filter_ == SkFilterMode::kLinear ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
  return pattern;
}
