#include "platform/gfx/shader/sk_picture.h"

#include <cairo.h>

#include <cmath>
#include <optional>

#include "platform/gfx/raster/cairo_canvas.h"

// Keeps each call as an operation; matrices are kept relative to the recording's start and
// applied under the playback canvas's matrix. Each drawing keeps the recording-space bounds of
// what it can change, unless it lies inside a layer whose filter can spread it anywhere.
class SkPictureRecorder::Canvas final : public SkCanvas {
 public:
  // Recording has no pixels; a wide canvas keeps the clip bookkeeping out of the way.
  explicit Canvas(SkPicture::Storage storage)
      : SkCanvas(1 << 24, 1 << 24), storage(std::move(storage)) {
    this->storage.ops.clear();
    this->storage.pathsUsed = 0;
  }
  SkPicture::Storage storage;

 protected:
  void willSave() override {
    filtered_.push_back(filtered_.back());
    state([](SkCanvas* c, const SkMatrix&) { c->save(); });
  }
  void willSaveLayer(const SkRect* bounds, const SkPaint* paint) override {
    filtered_.push_back(filtered_.back() || (paint && paint->getImageFilter()));
    std::optional<SkRect> b = bounds ? std::optional<SkRect>(*bounds) : std::nullopt;
    std::optional<SkPaint> p = paint ? std::optional<SkPaint>(*paint) : std::nullopt;
    state([b, p](SkCanvas* c, const SkMatrix&) {
      c->saveLayer(b ? &*b : nullptr, p ? &*p : nullptr);
    });
  }
  void willRestore() override {
    if (filtered_.size() > 1) filtered_.pop_back();
    state([](SkCanvas* c, const SkMatrix&) { c->restore(); });
  }
  void didConcat(const SkMatrix& total) override {
    state([total](SkCanvas* c, const SkMatrix& base) {
      c->setMatrix(SkMatrix::Concat(base, total));
    });
  }
  void onClipPath(const SkPath& path, SkClipOp op, bool aa) override {
    path.getBounds();  // worked out before the copy, which the playbacks then only read
    state([path, op, aa](SkCanvas* c, const SkMatrix&) { c->clipPath(path, op, aa); });
  }
  void onClipRect(const SkRect& rect, SkClipOp op, bool aa) override {
    state([rect, op, aa](SkCanvas* c, const SkMatrix&) { c->clipRect(rect, op, aa); });
  }
  void onDrawPaint(const SkPaint& paint) override {
    state([paint](SkCanvas* c, const SkMatrix&) { c->drawPaint(paint); });
  }
  void onDrawPath(const SkPath& path, const SkPaint& paint) override {
    // Bounds are worked out before the copy, once: playbacks on several threads only read them.
    const SkRect& shape = path.getBounds();
    // A kept path takes the copy into the memory it has.
    std::vector<SkPicture::PathDraw>& paths = storage.paths;
    if (storage.pathsUsed < paths.size()) {
      paths[storage.pathsUsed].path = path;
      paths[storage.pathsUsed].paint = paint;
    } else {
      paths.push_back({path, paint});
    }
    SkPicture::Entry& e = draw(shape, path.isInverseFillType(), paint, nullptr);
    e.path = int(storage.pathsUsed++);
  }
  void onDrawRect(const SkRect& rect, const SkPaint& paint) override {
    draw(rect, false, paint,
         [rect, paint](SkCanvas* c, const SkMatrix&) { c->drawRect(rect, paint); });
  }
  void onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst, const SkSamplingOptions& sampling,
                       const SkPaint* paint) override {
    sk_sp<SkImage> img = sk_ref_sp(image);
    std::optional<SkPaint> p = paint ? std::optional<SkPaint>(*paint) : std::nullopt;
    // An image covers its destination whatever the operator (it is drawn clipped to it).
    SkPaint fill;
    if (paint) {
      fill.setImageFilter(paint->refImageFilter());
      fill.setMaskFilter(sk_ref_sp(paint->getMaskFilter()));
    }
    draw(dst, false, fill, [img, src, dst, sampling, p](SkCanvas* c, const SkMatrix&) {
      c->drawImageRect(img.get(), src, dst, sampling, p ? &*p : nullptr, SkCanvas::kFast_SrcRectConstraint);
    });
  }
  void onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) override {
    sk_sp<SkTextBlob> b = sk_ref_sp(blob);
    state([b, x, y, paint](SkCanvas* c, const SkMatrix&) { c->drawTextBlob(b, x, y, paint); });
  }

 private:
  void state(SkPicture::Op op) { storage.ops.push_back({std::move(op)}); }
  SkPicture::Entry& draw(const SkRect& shape, bool inverseFill, const SkPaint& paint,
                         SkPicture::Op op) {
    SkPicture::Entry& e = storage.ops.emplace_back();
    e.op = std::move(op);
    SkRect local;
    if (!filtered_.back() && gfx::drawBounds(shape, inverseFill, paint, &local)) {
      e.bounds = getTotalMatrix().mapRect(local);
      e.bounded = e.bounds.isFinite();
    }
    return e;
  }
  std::vector<bool> filtered_{false};  // per save level: inside a layer with an image filter
};

SkPictureRecorder::SkPictureRecorder() = default;
SkPictureRecorder::~SkPictureRecorder() = default;

SkCanvas* SkPictureRecorder::beginRecording(const SkRect& bounds) {
  return beginRecording(bounds, nullptr);
}

SkCanvas* SkPictureRecorder::beginRecording(const SkRect& bounds, sk_sp<SkPicture> spare) {
  SkPicture::Storage storage;
  if (spare && spare->unique()) {
    storage.ops = std::move(spare->ops_);
    storage.paths = std::move(spare->paths_);
  }
  canvas_ = std::make_unique<Canvas>(std::move(storage));
  bounds_ = bounds;
  return canvas_.get();
}

SkCanvas* SkPictureRecorder::getRecordingCanvas() { return canvas_.get(); }

sk_sp<SkPicture> SkPictureRecorder::finishRecordingAsPicture() {
  if (!canvas_) return nullptr;
  canvas_->restoreToCount(1);
  sk_sp<SkPicture> picture(new SkPicture(bounds_, std::move(canvas_->storage)));
  canvas_.reset();
  return picture;
}

void SkPicture::playback(SkCanvas* canvas) const {
  if (!canvas) return;
  SkMatrix base = canvas->getTotalMatrix();
  // The clip in recording space, widened by the device pixels that anti-aliasing and
  // hairlines reach beyond a shape's bounds (and one more against rounding); under a matrix
  // that cannot be inverted everything is played.
  SkMatrix inverse;
  SkRect area;
  const bool cull =
      base.invert(&inverse) &&
      (area = inverse.mapRect(SkRect::Make(canvas->getDeviceClipBounds()).makeOutset(3, 3)))
          .isFinite();
  // Closed intervals: a hairline's bounds may have no width.
  auto meets = [&](const SkRect& r) {
    return r.fLeft <= area.fRight && r.fRight >= area.fLeft && r.fTop <= area.fBottom &&
           r.fBottom >= area.fTop;
  };
  // Recorded saves and restores balance (a recording ends restored), so they stay within the
  // level saved here.
  int count = canvas->save();
  for (const Entry& e : ops_) {
    if (cull && e.bounded && !meets(e.bounds)) continue;
    if (e.path >= 0)
      canvas->drawPath(paths_[size_t(e.path)].path, paths_[size_t(e.path)].paint);
    else
      e.op(canvas, base);
  }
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
