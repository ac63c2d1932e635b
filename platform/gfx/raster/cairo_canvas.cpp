#include "platform/gfx/raster/cairo_canvas.h"

#include <cairo.h>

#include <cmath>

#include "platform/gfx/geom/path_geometry.h"
#include "platform/gfx/raster/sk_shader.h"
#include "platform/gfx/raster/sk_surface.h"

namespace gfx {

namespace {

cairo_operator_t operatorOf(SkBlendMode m) {
  switch (m) {
    case SkBlendMode::kClear: return CAIRO_OPERATOR_CLEAR;
    case SkBlendMode::kSrc: return CAIRO_OPERATOR_SOURCE;
    case SkBlendMode::kDst: return CAIRO_OPERATOR_DEST;
    case SkBlendMode::kSrcOver: return CAIRO_OPERATOR_OVER;
    case SkBlendMode::kDstOver: return CAIRO_OPERATOR_DEST_OVER;
    case SkBlendMode::kSrcIn: return CAIRO_OPERATOR_IN;
    case SkBlendMode::kDstIn: return CAIRO_OPERATOR_DEST_IN;
    case SkBlendMode::kSrcOut: return CAIRO_OPERATOR_OUT;
    case SkBlendMode::kDstOut: return CAIRO_OPERATOR_DEST_OUT;
    case SkBlendMode::kSrcATop: return CAIRO_OPERATOR_ATOP;
    case SkBlendMode::kDstATop: return CAIRO_OPERATOR_DEST_ATOP;
    case SkBlendMode::kXor: return CAIRO_OPERATOR_XOR;
    case SkBlendMode::kPlus: return CAIRO_OPERATOR_ADD;
    case SkBlendMode::kModulate:
    case SkBlendMode::kMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case SkBlendMode::kScreen: return CAIRO_OPERATOR_SCREEN;
    case SkBlendMode::kOverlay: return CAIRO_OPERATOR_OVERLAY;
    case SkBlendMode::kDarken: return CAIRO_OPERATOR_DARKEN;
    case SkBlendMode::kLighten: return CAIRO_OPERATOR_LIGHTEN;
    case SkBlendMode::kColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case SkBlendMode::kColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case SkBlendMode::kHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case SkBlendMode::kSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case SkBlendMode::kDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case SkBlendMode::kExclusion: return CAIRO_OPERATOR_EXCLUSION;
    case SkBlendMode::kHue: return CAIRO_OPERATOR_HSL_HUE;
    case SkBlendMode::kSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case SkBlendMode::kColor: return CAIRO_OPERATOR_HSL_COLOR;
    case SkBlendMode::kLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
  }
  return CAIRO_OPERATOR_OVER;
}

// Operators that change the destination where the source is transparent.
bool unbounded(cairo_operator_t op) {
  return op == CAIRO_OPERATOR_SOURCE || op == CAIRO_OPERATOR_IN || op == CAIRO_OPERATOR_OUT ||
         op == CAIRO_OPERATOR_DEST_IN || op == CAIRO_OPERATOR_DEST_ATOP || op == CAIRO_OPERATOR_CLEAR;
}

cairo_matrix_t toCairo(const SkMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(),
                    m.getTranslateY());
  return c;
}

// Applies a colour filter to every pixel of a premultiplied ARGB32 surface.
void filterSurface(cairo_surface_t* s, const SkColorFilter* filter) {
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  if (!data) return;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = data + size_t(y) * size_t(stride);
    for (int x = 0; x < w; ++x, p += 4) {
      float a = p[3] / 255.f;
      SkColor4f c{a ? p[2] / 255.f / a : 0, a ? p[1] / 255.f / a : 0, a ? p[0] / 255.f / a : 0, a};
      SkColor4f f = SkApplyColorFilter(filter, c);
      auto to8 = [](float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255)); };
      float fa = std::fmin(std::fmax(f.fA, 0.f), 1.f);
      p[0] = to8(f.fB * fa), p[1] = to8(f.fG * fa), p[2] = to8(f.fR * fa), p[3] = to8(fa);
    }
  }
  cairo_surface_mark_dirty(s);
}

}  // namespace

void appendPathToCairo(cairo_t* cr, const SkPath& path) {
  SkPath::RawIter iter(path);
  SkPoint p[4];
  for (SkPath::Verb v; (v = iter.next(p)) != SkPath::kDone_Verb;) {
    switch (v) {
      case SkPath::kMove_Verb:
        cairo_move_to(cr, p[0].fX, p[0].fY);
        break;
      case SkPath::kLine_Verb:
        cairo_line_to(cr, p[1].fX, p[1].fY);
        break;
      case SkPath::kQuad_Verb:
        cairo_curve_to(cr, p[0].fX + 2.0 / 3 * (p[1].fX - p[0].fX), p[0].fY + 2.0 / 3 * (p[1].fY - p[0].fY),
                       p[2].fX + 2.0 / 3 * (p[1].fX - p[2].fX), p[2].fY + 2.0 / 3 * (p[1].fY - p[2].fY), p[2].fX,
                       p[2].fY);
        break;
      case SkPath::kConic_Verb: {
        std::vector<SkPoint> q = conicToQuads(p, iter.conicWeight(), 0.05f);
        for (size_t i = 1; i + 1 < q.size(); i += 2) {
          SkPoint a = q[i - 1], c = q[i], b = q[i + 1];
          cairo_curve_to(cr, a.fX + 2.0 / 3 * (c.fX - a.fX), a.fY + 2.0 / 3 * (c.fY - a.fY),
                         b.fX + 2.0 / 3 * (c.fX - b.fX), b.fY + 2.0 / 3 * (c.fY - b.fY), b.fX, b.fY);
        }
        break;
      }
      case SkPath::kCubic_Verb:
        cairo_curve_to(cr, p[1].fX, p[1].fY, p[2].fX, p[2].fY, p[3].fX, p[3].fY);
        break;
      case SkPath::kClose_Verb:
        cairo_close_path(cr);
        break;
      default:
        break;
    }
  }
}

CairoCanvas::CairoCanvas(cairo_surface_t* target, int width, int height, std::function<void()> afterDraw)
    : SkCanvas(width, height), cr_(cairo_create(target)), afterDraw_(std::move(afterDraw)) {
  levels_.push_back(std::nullopt);
}

CairoCanvas::~CairoCanvas() {
  // Unwind open layers so their content reaches the target.
  restoreToCount(1);
  cairo_destroy(cr_);
}

sk_sp<SkSurface> CairoCanvas::makeSurface(const SkImageInfo& info) { return SkSurface::MakeRaster(info); }

bool CairoCanvas::drawable() const {
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS && getTotalMatrix().invert(nullptr) && !isClipEmpty();
}

void CairoCanvas::willSave() {
  cairo_save(cr_);
  levels_.push_back(std::nullopt);
}

void CairoCanvas::willSaveLayer(const SkRect* bounds, const SkPaint* paint) {
  cairo_save(cr_);
  if (bounds && getTotalMatrix().invert(nullptr)) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, bounds->fLeft, bounds->fTop, bounds->width(), bounds->height());
    cairo_clip(cr_);
  }
  cairo_push_group(cr_);
  levels_.push_back(paint ? *paint : SkPaint());
}

void CairoCanvas::willRestore() {
  std::optional<SkPaint> layer = levels_.back();
  levels_.pop_back();
  if (layer) {
    cairo_pattern_t* group = cairo_pop_group(cr_);
    if (layer->getColorFilter()) {
      cairo_surface_t* s = nullptr;
      if (cairo_pattern_get_surface(group, &s) == CAIRO_STATUS_SUCCESS && s) filterSurface(s, layer->getColorFilter());
    }
    cairo_set_source(cr_, group);
    cairo_set_operator(cr_, operatorOf(layer->getBlendMode()));
    // The clip still holds the layer's bounds, so even unbounded operators stay inside them.
    cairo_paint_with_alpha(cr_, std::fmin(std::fmax(layer->getAlphaf(), 0.f), 1.f));
    cairo_pattern_destroy(group);
  }
  cairo_restore(cr_);
  if (layer && afterDraw_) afterDraw_();
}

void CairoCanvas::didConcat(const SkMatrix& total) {
  if (!total.invert(nullptr)) return;  // Cairo cannot hold a singular matrix; draws are skipped
  cairo_matrix_t m = toCairo(total);
  cairo_set_matrix(cr_, &m);
}

void CairoCanvas::onClipPath(const SkPath& path, SkClipOp op, bool aa) {
  cairo_new_path(cr_);
  if (!getTotalMatrix().invert(nullptr)) {
    // Nothing is visible through a collapsed matrix.
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
    return;
  }
  appendPathToCairo(cr_, path);
  bool evenOdd = SkPathFillType_IsEvenOdd(path.getFillType());
  if (op == SkClipOp::kDifference || path.isInverseFillType()) {
    SkRect all = getLocalClipBounds().makeOutset(1, 1);
    cairo_rectangle(cr_, all.fLeft, all.fTop, all.width(), all.height());
    evenOdd = true;
  }
  cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr_, aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr_);
}

void CairoCanvas::setSource(const SkPaint& paint) {
  SkColor4f c = paint.getColor4f();
  if (auto* shader = dynamic_cast<const SkColorShader*>(paint.getShader())) {
    float a = c.fA;
    c = shader->color();
    c.fA *= a;
  }
  if (paint.getColorFilter()) c = SkApplyColorFilter(paint.getColorFilter(), c);
  cairo_set_source_rgba(cr_, c.fR, c.fG, c.fB, c.fA);
  cairo_set_operator(cr_, operatorOf(paint.getBlendMode()));
  cairo_set_antialias(cr_, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CairoCanvas::fillCurrentPath(const SkPaint& paint, bool evenOdd) {
  cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (unbounded(operatorOf(paint.getBlendMode()))) {
    cairo_save(cr_);
    cairo_clip(cr_);
    cairo_paint(cr_);
    cairo_restore(cr_);
  } else {
    cairo_fill(cr_);
  }
}

void CairoCanvas::strokePath(const SkPath& path, const SkPaint& paint) {
  SkPath effected = path;
  if (paint.getPathEffect()) paint.getPathEffect()->filterPath(&effected, path);
  if (paint.getStrokeWidth() == 0) {
    cairo_new_path(cr_);
    appendPathToCairo(cr_, effected);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_line_width(cr_, 1);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    return;
  }
  if (unbounded(operatorOf(paint.getBlendMode()))) {
    SkPaint plain = paint;
    plain.setPathEffect(nullptr);
    SkPath outline;
    plain.getFillPath(effected, &outline);
    cairo_new_path(cr_);
    appendPathToCairo(cr_, outline);
    fillCurrentPath(paint, false);
    return;
  }
  cairo_new_path(cr_);
  appendPathToCairo(cr_, effected);
  cairo_set_line_width(cr_, paint.getStrokeWidth());
  cairo_set_line_cap(cr_, paint.getStrokeCap() == SkPaint::kRound_Cap    ? CAIRO_LINE_CAP_ROUND
                          : paint.getStrokeCap() == SkPaint::kSquare_Cap ? CAIRO_LINE_CAP_SQUARE
                                                                         : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, paint.getStrokeJoin() == SkPaint::kRound_Join   ? CAIRO_LINE_JOIN_ROUND
                           : paint.getStrokeJoin() == SkPaint::kBevel_Join ? CAIRO_LINE_JOIN_BEVEL
                                                                           : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, paint.getStrokeMiter());
  cairo_stroke(cr_);
}

void CairoCanvas::onDrawPaint(const SkPaint& paint) {
  if (!drawable()) return;
  cairo_save(cr_);
  setSource(paint);
  cairo_paint(cr_);
  cairo_restore(cr_);
  if (afterDraw_) afterDraw_();
}

void CairoCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  if (!drawable() || !path.isFinite()) return;
  cairo_save(cr_);
  setSource(paint);
  if (paint.getStyle() != SkPaint::kStroke_Style) {
    cairo_new_path(cr_);
    appendPathToCairo(cr_, path);
    bool evenOdd = SkPathFillType_IsEvenOdd(path.getFillType());
    if (path.isInverseFillType()) {
      SkRect all = getLocalClipBounds().makeOutset(1, 1);
      cairo_rectangle(cr_, all.fLeft, all.fTop, all.width(), all.height());
      evenOdd = true;
    }
    fillCurrentPath(paint, evenOdd);
  }
  if (paint.getStyle() != SkPaint::kFill_Style) strokePath(path, paint);
  cairo_restore(cr_);
  if (afterDraw_) afterDraw_();
}

void CairoCanvas::onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst,
                                  const SkSamplingOptions& sampling, const SkPaint* paint) {
  if (!drawable()) return;
  // Cairo reads premultiplied BGRA; other layouts are converted first.
  SkImageInfo bgra = SkImageInfo::MakeN32Premul(image->width(), image->height());
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width(), image->height());
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return;
  }
  cairo_surface_flush(img);
  image->readPixels(bgra, cairo_image_surface_get_data(img), size_t(cairo_image_surface_get_stride(img)), 0, 0);
  cairo_surface_mark_dirty(img);

  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, dst.fLeft, dst.fTop, dst.width(), dst.height());
  cairo_clip(cr_);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(img);
  // The pattern maps destination space to image space.
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  cairo_matrix_translate(&m, src.fLeft, src.fTop);
  cairo_matrix_scale(&m, src.width() / dst.width(), src.height() / dst.height());
  cairo_matrix_translate(&m, -dst.fLeft, -dst.fTop);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, sampling.filter == SkSamplingOptions::Filter::kLinear ? CAIRO_FILTER_BILINEAR
                                                                                           : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr_, pattern);
  cairo_set_operator(cr_, paint ? operatorOf(paint->getBlendMode()) : CAIRO_OPERATOR_OVER);
  cairo_paint_with_alpha(cr_, paint ? std::fmin(std::fmax(paint->getAlphaf(), 0.f), 1.f) : 1.0);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr_);
  cairo_surface_destroy(img);
  if (afterDraw_) afterDraw_();
}

}  // namespace gfx
