/*
 * Draws Skia-style canvas calls onto a Cairo surface by translating matrices, blend modes, paths,
 * images and text into Cairo calls. The canvas keeps one current Cairo context and a stack of
 * levels in step with save and restore; a filter layer swaps in a context of its own until it is
 * restored, and its pixels are then filtered and composited into the enclosing one. Opaque plain
 * strokes with equal settings may be held back and stroked as one path, so code that draws
 * something else or changes the clip first calls flush() to keep painting order. Cairo contexts
 * fail permanently on a singular matrix, so matrices are tested for an inverse before they reach
 * Cairo.
 */
#include "platform/gfx/raster/cairo_canvas.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <map>
#include <mutex>
#include <string>

#include "platform/gfx/geom/path_geometry.h"
#include "platform/gfx/raster/image_filter_layer.h"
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
  // Reached only by a value that matches no case above; it is then composited as ordinary
  // source-over.
  return CAIRO_OPERATOR_OVER;
}

// Operators that change the destination where the source is transparent.
bool unbounded(cairo_operator_t op) {
  // Callers use this to choose between filling a shape directly and clipping to it before
  // painting, which keeps the operator's effect inside the shape.
  return op == CAIRO_OPERATOR_SOURCE || op == CAIRO_OPERATOR_IN || op == CAIRO_OPERATOR_OUT ||
         op == CAIRO_OPERATOR_DEST_IN || op == CAIRO_OPERATOR_DEST_ATOP || op == CAIRO_OPERATOR_CLEAR;
}

// Cairo takes its arguments by column (xx, yx, xy, yy, x0, y0), so skewY comes before skewX.
// Swapping them would turn rotations the other way. Only the affine part is carried over; a
// perspective row has no place in a Cairo matrix.
cairo_matrix_t toCairo(const SkMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(),
                    m.getTranslateY());
  return c;
}

// The inverse of toCairo, written by row here, so xy comes before yx. Cairo's doubles are narrowed
// to float and the last row is fixed at 0, 0, 1.
SkMatrix fromCairo(const cairo_matrix_t& c) {
  return SkMatrix::MakeAll(float(c.xx), float(c.xy), float(c.x0), float(c.yx), float(c.yy), float(c.y0), 0, 0, 1);
}

// Cairo's face of a typeface, opened by Cairo from the same file (so Cairo's FreeType use
// stays apart from the text layer's). One face per file and index, kept for the process.
cairo_font_face_t* cairoFace(const SkTypeface& tf) {
  // The map is allocated once and never destroyed, so faces stay usable during process exit. The
  // mutex is held through the lookup and the creation, so two threads asking for the same file
  // cannot both create a face. The map keeps the reference: callers borrow the result and must not
  // destroy it.
  static std::mutex lock;
  static auto* faces = new std::map<std::pair<std::string, int>, cairo_font_face_t*>();
  std::lock_guard guard(lock);
  std::pair<std::string, int> key{tf.filePath().c_str(), tf.faceIndex()};
  auto it = faces->find(key);
  if (it != faces->end()) return it->second;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(key.first.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, key.second);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  // A failed face is stored as null as well, so a font Cairo cannot open is tried once and later
  // calls return null straight away. Callers have to handle null.
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    face = nullptr;
  }
  (*faces)[key] = face;
  return face;
}

// Device coordinates far beyond any surface; glyphs there cannot show and would overflow
// Cairo's fixed-point numbers.
constexpr double kFarAway = 1e7;

// Layer space a filter can work in: beyond 2^24 a float no longer holds every pixel, so a layer
// whose clip lies further out (a huge translation under a rotation) shows nothing.
constexpr float kFarthestLayerPixel = 16777216.f;

bool withinLayerReach(const SkRect& r) {
  // The finite test comes first and rejects NaN and infinity; the edges are then compared by
  // absolute value, so both directions from the origin are limited.
  return r.isFinite() && std::fabs(r.fLeft) <= kFarthestLayerPixel && std::fabs(r.fTop) <= kFarthestLayerPixel &&
         std::fabs(r.fRight) <= kFarthestLayerPixel && std::fabs(r.fBottom) <= kFarthestLayerPixel;
}

// Glyphs whose em square is larger than this many device pixels are drawn as outlines: Cairo
// would render each into a mask that size, and FreeType refuses sizes far beyond it, which
// fails the Cairo context for good (and loses the scaled font Cairo was making).
constexpr double kLargestFaceGlyph = 1024;

// Whether Cairo's faces draw glyphs of font matrix fm under ctm: both invertible, the em square
// at least a thousandth of a device pixel and at most kLargestFaceGlyph a side.
bool faceDraws(const cairo_matrix_t& fm, const cairo_matrix_t& ctm) {
  cairo_matrix_t m;
  // Cairo applies the first factor first: em space goes through the font matrix, then through ctm
  // to device pixels.
  cairo_matrix_multiply(&m, &fm, &ctm);
  // The determinant of m is the area of the em square in device pixels, so a thousandth of a pixel
  // a side gives the 1e-6 limit below. The hypots are the lengths of the square's two sides. Size
  // 20 under a scale of 3 gives area 3600 and side 60, which passes; size 400 under the same scale
  // gives side 1200 and is refused.
  double fontDet = fm.xx * fm.yy - fm.xy * fm.yx, det = m.xx * m.yy - m.xy * m.yx;
  double side = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
  return std::isfinite(fontDet) && fontDet != 0 && std::isfinite(det) && std::fabs(det) >= 1e-6 &&
         side <= kLargestFaceGlyph;
}

// Applies a colour filter to every pixel of a premultiplied ARGB32 surface.
void filterSurface(cairo_surface_t* s, const SkColorFilter* filter) {
  // Cairo may still have drawing pending for the surface; the flush completes it before the bytes
  // are read directly. The matching mark_dirty at the end tells Cairo that the pixels changed
  // behind its back.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Cairo returns null for a surface that is in error or is not an image; there is nothing to
  // filter then.
  if (!data) return;
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = data + size_t(y) * size_t(stride);
    for (int x = 0; x < w; ++x, p += 4) {
      float a = p[3] / 255.f;
      // Bytes lie in memory as B, G, R, A. The filter works on unpremultiplied colour, so each
      // channel is divided by alpha: blue 64 with alpha 128 becomes 0.5. Zero alpha would divide
      // by zero, so such a pixel is passed as transparent black, which the filter may still turn
      // into something visible.
      SkColor4f c{a ? p[2] / 255.f / a : 0, a ? p[1] / 255.f / a : 0, a ? p[0] / 255.f / a : 0, a};
      SkColor4f f = SkApplyColorFilter(filter, c);
      // Clamps before rounding, because a filter can return values outside 0 to 1 and converting
      // those to a byte would not give the nearest valid value. A NaN becomes 0, since fmax
      // returns its other argument.
      auto to8 = [](float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255)); };
      float fa = std::fmin(std::fmax(f.fA, 0.f), 1.f);
      // Multiplies by the clamped new alpha to return to premultiplied form; the blue of the
      // example goes back to 64 if the filter leaves the colour alone.
      p[0] = to8(f.fB * fa), p[1] = to8(f.fG * fa), p[2] = to8(f.fR * fa), p[3] = to8(fa);
    }
  }
  cairo_surface_mark_dirty(s);
}

}  // namespace

// Adds the path to whatever path the context already has, in user space under the current matrix.
// It does not start a new path, so callers call cairo_new_path first, and may add a rectangle
// afterwards to invert the shape. The fill type is not transferred; callers set the fill rule.
void appendPathToCairo(cairo_t* cr, const SkPath& path) {
  SkPath::RawIter iter(path);
  SkPoint p[4];
  for (SkPath::Verb v; (v = iter.next(p)) != SkPath::kDone_Verb;) {
    // For the drawing verbs p[0] is the point where the previous segment ended, so new points
    // start at p[1]; only a move uses p[0] as its target.
    switch (v) {
      case SkPath::kMove_Verb:
        cairo_move_to(cr, p[0].fX, p[0].fY);
        break;
      case SkPath::kLine_Verb:
        cairo_line_to(cr, p[1].fX, p[1].fY);
        break;
      case SkPath::kQuad_Verb:
        // Cairo has no quadratic segment, so the curve is raised to an exact cubic whose controls
        // lie two thirds of the way from each end to the quadratic's control. A quad (0,0), (3,3),
        // (6,0) gets the controls (2,2) and (4,2).
        cairo_curve_to(cr, p[0].fX + 2.0 / 3 * (p[1].fX - p[0].fX), p[0].fY + 2.0 / 3 * (p[1].fY - p[0].fY),
                       p[2].fX + 2.0 / 3 * (p[1].fX - p[2].fX), p[2].fY + 2.0 / 3 * (p[1].fY - p[2].fY), p[2].fX,
                       p[2].fY);
        break;
      case SkPath::kConic_Verb: {
        std::vector<SkPoint> q = conicToQuads(p, iter.conicWeight(), 0.05f);
        // Neighbouring quads share an end point, so the list reads end, control, end, control,
        // end. Five points give two quads, with controls at i = 1 and i = 3. The loop bound skips
        // an incomplete trailing group.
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

// What one save or saveLayer must undo. A kSave level pairs with a cairo_save, a kGroup level with
// a cairo_save and a pushed group, and a kFilter level with a replaced context and no cairo_save.
// willRestore depends on this difference when it unwinds.
struct CairoCanvas::Level {
  enum Kind { kSave, kGroup, kFilter } kind = kSave;
  SkPaint paint;
  // Filter layers: their own surface and context, and how layer space sits in the device.
  cairo_t* parent = nullptr;
  // Owned by the level from beginFilterLayer until endFilterLayer destroys it; null for the other
  // kinds.
  cairo_surface_t* surface = nullptr;
  SkIRect input, output;           // layer space
  SkMatrix layerMatrix;            // user space at saveLayer to layer space
  SkMatrix layerToDevice;          // the rest of the matrix, applied when compositing
  // Stays at its default for plain saves and groups, whose pixels follow the coordinates of the
  // enclosing context; only filter levels are consulted for it.
  SkMatrix deviceToContext;        // device to this layer's surface pixels
  uint64_t clip = 0;               // the clip in effect when it was saved
};

CairoCanvas::CairoCanvas(cairo_surface_t* target, int width, int height,
                         std::function<void()> afterDraw, bool deferStrokes)
    : SkCanvas(width, height),
      cr_(cairo_create(target)),
      afterDraw_(std::move(afterDraw)),
      deferStrokes_(deferStrokes) {
  // The base level stands for the state before any save. It keeps levels_ from becoming empty, so
  // back() is valid in willRestore.
  levels_.push_back(Level());
}

CairoCanvas::~CairoCanvas() {
  // The unwinding has to happen in this destructor: once it has finished, virtual calls from the
  // base class no longer reach this class's willRestore. It also brings cr_ back from any filter
  // layer's context to the first one, which is what gets destroyed last.
  flush();
  // Unwind open layers so their content reaches the target.
  restoreToCount(1);
  cairo_destroy(cr_);
}

sk_sp<SkSurface> CairoCanvas::makeSurface(const SkImageInfo& info) { return SkSurface::MakeRaster(info); }

// Intersects the clip with a rectangle given in device pixels. The matrix is reset so that the
// rectangle is taken as device coordinates, then put back. Setting a clip also changes the
// context's antialias mode, so that is saved and restored too.
void CairoCanvas::limitTo(const SkIRect& device) {
  const cairo_antialias_t antialias = cairo_get_antialias(cr_);
  const SkMatrix matrix = getTotalMatrix();
  resetMatrix();
  clipRect(SkRect::Make(device), false);
  setMatrix(matrix);
  cairo_set_antialias(cr_, antialias);
}

bool CairoCanvas::drawable() const {
  // Draw methods test this before touching Cairo: the context must not have failed, the matrix
  // must be invertible since Cairo was never given a singular one, and some clip must remain.
  return cairo_status(cr_) == CAIRO_STATUS_SUCCESS && getTotalMatrix().invert(nullptr) && !isClipEmpty();
}

SkMatrix CairoCanvas::deviceToContext() const {
  // The innermost filter layer decides, because its matrix already leads from the device straight
  // to its own pixels. Groups are passed over. With no filter layer open, device and context
  // coordinates are the same and the identity is returned.
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it)
    if (it->kind == Level::kFilter) return it->deviceToContext;
  return SkMatrix();
}

// Strokes the batch collected by deferStroke as one path, with the matrix and style recorded then,
// not the current ones. It does nothing when no batch is held, so it is cheap to call before each
// draw. The clip is not recorded as a shape, only as an id, so this must run while the strokes'
// clip is still in force on cr_.
void CairoCanvas::flush() {
  if (!strokes_.held) return;
  strokes_.held = false;
  cairo_save(cr_);
  cairo_matrix_t m = toCairo(SkMatrix::Concat(deviceToContext(), strokes_.matrix));
  cairo_set_matrix(cr_, &m);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr_, strokes_.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr_, strokes_.color.fR, strokes_.color.fG, strokes_.color.fB,
                        strokes_.color.fA);
  cairo_new_path(cr_);
  appendPathToCairo(cr_, strokes_.path);
  cairo_set_line_width(cr_, strokes_.width);
  cairo_set_line_cap(cr_, strokes_.cap == SkPaint::kRound_Cap    ? CAIRO_LINE_CAP_ROUND
                          : strokes_.cap == SkPaint::kSquare_Cap ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, strokes_.join == SkPaint::kRound_Join   ? CAIRO_LINE_JOIN_ROUND
                           : strokes_.join == SkPaint::kBevel_Join ? CAIRO_LINE_JOIN_BEVEL
                                                                   : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, strokes_.miter);
  // Thin pen strokes: the default 0.1 pixel fit of their round caps and joins, discs of a pixel
  // or two, costs most of the stroke; a quarter pixel is what anti-aliasing shows anyway.
  const SkMatrix& t = strokes_.matrix;
  // Estimates the pen width in pixels from the square root of the matrix's area scale. Width 1
  // under a scale of 3 gives 3 and takes the coarser tolerance; width 2 gives 6 and keeps Cairo's
  // default. The surrounding save and restore keep the tolerance from affecting later draws.
  const float deviceWidth =
      strokes_.width *
      std::sqrt(std::fabs(t.getScaleX() * t.getScaleY() - t.getSkewX() * t.getSkewY()));
  if (deviceWidth <= 4) cairo_set_tolerance(cr_, 0.25);
  cairo_stroke(cr_);
  cairo_restore(cr_);
  // Emptied only after the stroke, so the next batch starts from nothing; afterDraw_ then runs
  // once for the whole batch, not once per stroke.
  strokes_.path.reset();
  if (afterDraw_) afterDraw_();
}

// Returns true when the stroke has been taken into the batch, to be drawn at a later flush. On
// false the caller must draw it itself, after a flush, since a batch may still be held from
// before.
bool CairoCanvas::deferStroke(const SkPath& path, const SkPaint& paint) {
  // Accepts only strokes that a single colour and pen describe completely. Hairlines of width 0
  // are left out because they are drawn one device pixel wide by a separate route.
  if (!deferStrokes_ || paint.getStyle() != SkPaint::kStroke_Style || paint.getStrokeWidth() <= 0 ||
      paint.getShader() || paint.getColorFilter() || paint.getPathEffect() ||
      paint.getImageFilter() || paint.getMaskFilter() ||
      paint.getBlendMode() != SkBlendMode::kSrcOver || path.isInverseFillType())
    return false;
  // Only opaque strokes: where translucent ones cross, each darkens the other, which one
  // path stroked at once would not.
  const SkColor4f color = paint.getColor4f();
  if (color.fA < 1) return false;
  const SkMatrix& total = getTotalMatrix();
  Strokes& s = strokes_;
  // The matrix must match exactly because the paths are joined in user space and mapped together.
  // The clip is compared by id, so a new clip of the same shape still starts a new batch.
  const bool same = s.held && s.matrix == total && s.clip == clip_ && s.color == color &&
                    s.antiAlias == paint.isAntiAlias() && s.width == paint.getStrokeWidth() &&
                    s.cap == paint.getStrokeCap() && s.join == paint.getStrokeJoin() &&
                    s.miter == paint.getStrokeMiter();
  if (!same) {
    // Draws the older batch before its settings are overwritten, which also keeps it beneath the
    // new strokes.
    flush();
    s.held = true;
    s.matrix = total;
    s.clip = clip_;
    s.color = color;
    s.antiAlias = paint.isAntiAlias();
    s.width = paint.getStrokeWidth();
    s.cap = paint.getStrokeCap();
    s.join = paint.getStrokeJoin();
    s.miter = paint.getStrokeMiter();
  }
  s.path.addPath(path);
  return true;
}

// Held strokes are not flushed here: a save draws nothing and leaves the clip as it is. The clip
// id is remembered so that willRestore can tell whether the clip changed in between.
void CairoCanvas::willSave() {
  cairo_save(cr_);
  Level level;
  level.clip = clip_;
  levels_.push_back(level);
}

void CairoCanvas::willSaveLayer(const SkRect* bounds, const SkPaint* paint) {
  // Strokes held so far belong beneath the layer, so they must reach the enclosing context before
  // drawing is redirected.
  flush();
  Level level;
  level.clip = clip_;
  // Copied because the paint is only applied when the layer is composited, at the restore, when
  // the caller's object may be gone.
  level.paint = paint ? *paint : SkPaint();
  // The cast gives null for a missing filter and for one of another type; both then take the
  // ordinary group route.
  if (paint && dynamic_cast<const ImageFilterRunner*>(paint->getImageFilter())) {
    beginFilterLayer(bounds, *paint, &level);
    levels_.push_back(std::move(level));
    return;
  }
  cairo_save(cr_);
  // The bounds become part of the clip before the group is pushed, so they still hold when the
  // group is painted back. Under a singular matrix Cairo still has an earlier matrix, which would
  // place the rectangle wrongly, so it is left out.
  if (bounds && getTotalMatrix().invert(nullptr)) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, bounds->fLeft, bounds->fTop, bounds->width(), bounds->height());
    cairo_clip(cr_);
  }
  cairo_push_group(cr_);
  level.kind = Level::kGroup;
  levels_.push_back(std::move(level));
}

// While a filter layer has set a device rectangle, it replaces the given clip, because a filter
// may need content from outside the visible area. An empty rectangle means that none is set;
// willRestore empties it when a filter layer ends.
SkIRect CairoCanvas::filterLayerClip(const SkIRect& clip) const { return pendingFilterClip_.isEmpty() ? clip : pendingFilterClip_; }

// Works out the layer's coordinate spaces and the pixels it needs, then makes cr_ a context on a
// fresh surface. The unchecked cast relies on willSaveLayer having tested the filter's type.
void CairoCanvas::beginFilterLayer(const SkRect* bounds, const SkPaint& paint, Level* level) {
  const auto* runner = static_cast<const ImageFilterRunner*>(paint.getImageFilter());
  SkMatrix total = getTotalMatrix();
  // Layer space: the device when the matrix only scales and moves; otherwise the matrix's
  // scale, the rotation and skew being applied to the filtered result.
  if (total.isScaleTranslate()) {
    // layerToDevice keeps its default here, so layer space and device space coincide.
    level->layerMatrix = total;
  } else {
    // The lengths of the matrix's columns are its scales along the user axes. A rotation by 90
    // degrees with scale 2 gives sx = sy = 2, leaving layerToDevice as the pure rotation. A zero
    // length is replaced by 1 so that the scale can be inverted.
    float sx = std::hypot(total.getScaleX(), total.getSkewY()), sy = std::hypot(total.getSkewX(), total.getScaleY());
    level->layerMatrix = SkMatrix::Scale(sx ? sx : 1, sy ? sy : 1);
    SkMatrix inverse;
    if (!level->layerMatrix.invert(&inverse)) inverse = SkMatrix();
    level->layerToDevice = SkMatrix::Concat(total, inverse);
  }
  SkMatrix deviceToLayer;
  if (!level->layerToDevice.invert(&deviceToLayer)) deviceToLayer = SkMatrix();
  // The output covers the device clip; the input is what the filter needs for it, within the
  // layer's bounds when given. Both stay within a few thousand pixels of the output, which
  // bounds what one filtered element can cost.
  SkRect clipInLayer = deviceToLayer.mapRect(SkRect::Make(SkCanvas::getDeviceClipBounds()));
  // A matrix that cannot be inverted shows nothing, filtered or not.
  SkIRect output =
      total.invert(nullptr) && withinLayerReach(clipInLayer) ? clipInLayer.roundOut() : SkIRect::MakeEmpty();
  SkIRect input = runner->requiredInput(output, level->layerMatrix);
  if (bounds && level->layerMatrix.invert(nullptr)) {
    SkIRect b = level->layerMatrix.mapRect(*bounds).roundOut();
    if (!input.intersect(b)) input.setEmpty();
  }
  // Output from 0 to 800 allows input from -4096 to 4896, whatever the filter or the bounds ask
  // for.
  SkIRect limit = output.makeOutset(4096, 4096);
  if (!input.intersect(limit)) input.setEmpty();
  // A layer that needs no pixels still gets a 1 by 1 surface, so the draws up to the matching
  // restore have a context to go to.
  if (input.isEmpty()) input = SkIRect::MakeXYWH(output.fLeft, output.fTop, 1, 1);
  level->input = input;
  level->output = output;
  level->kind = Level::kFilter;
  // The enclosing context is only set aside, without a cairo_save; endFilterLayer puts it back.
  level->parent = cr_;
  level->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, input.width(), input.height());
  // Device to this layer's own pixels; the composite later goes through the enclosing level's.
  level->deviceToContext = SkMatrix::Concat(SkMatrix::Translate(-float(input.fLeft), -float(input.fTop)), deviceToLayer);
  cr_ = cairo_create(level->surface);
  cairo_matrix_t m = toCairo(SkMatrix::Concat(level->deviceToContext, total));
  // The new context starts at the identity and keeps it when the matrix is singular, since setting
  // that would fail the context.
  if (total.invert(nullptr)) cairo_set_matrix(cr_, &m);
  pendingFilterClip_ = level->layerToDevice.mapRect(SkRect::Make(input)).roundOut();
}

// Puts the enclosing context back in cr_, runs the filter on the layer's pixels and composites the
// result. It expects the level to be off the stack already, because deviceToContext() must now
// answer for the enclosing level.
void CairoCanvas::endFilterLayer(Level& level) {
  const auto* runner = static_cast<const ImageFilterRunner*>(level.paint.getImageFilter());
  cairo_destroy(cr_);
  cr_ = level.parent;
  cairo_surface_flush(level.surface);
  FilterLayer layer;
  // Borrowed from the level's surface, which therefore must not be destroyed until the filter has
  // run.
  layer.pixels = cairo_image_surface_get_data(level.surface);
  layer.rowBytes = size_t(cairo_image_surface_get_stride(level.surface));
  layer.bounds = level.input;
  layer.layerMatrix = level.layerMatrix;
  FilterResult result;
  // Cairo would refuse a composite matrix that cannot be inverted and fail the enclosing
  // context for good.
  SkMatrix toContext = SkMatrix::Concat(deviceToContext(), level.layerToDevice);
  // The tests run in order, so the filter is not started when the result could not be composited
  // or the surface has no pixels.
  bool ok = toContext.invert(nullptr) && layer.pixels && runner->run(layer, level.output, &result) &&
            !result.bounds.isEmpty();
  cairo_surface_destroy(level.surface);
  // The parent context is already back in place, so leaving here simply shows nothing for this
  // layer.
  if (!ok) return;
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, result.bounds.width());
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, result.bounds.width(), result.bounds.height());
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return;
  }
  cairo_surface_flush(out);
  uint8_t* dst = cairo_image_surface_get_data(out);
  // The result's rows are packed without padding, while the destination follows Cairo's stride, so
  // rows are copied one at a time.
  size_t rowBytes = size_t(result.bounds.width()) * 4;
  for (int y = 0; y < result.bounds.height(); ++y)
    std::memcpy(dst + size_t(y) * size_t(stride), result.pixels.data() + size_t(y) * rowBytes, rowBytes);
  cairo_surface_mark_dirty(out);
  // The paint's colour filter acts on the filtered image, before the paint's alpha and blend mode
  // are applied.
  if (level.paint.getColorFilter()) filterSurface(out, level.paint.getColorFilter());
  cairo_save(cr_);
  cairo_matrix_t m = toCairo(toContext);
  cairo_set_matrix(cr_, &m);
  // Our own pattern: the context's source getter hands out a new pattern nobody frees when the
  // context has failed.
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(out);
  cairo_matrix_t at;
  // A pattern matrix leads from user space to pattern space, hence the minus signs: with bounds
  // starting at x = 30, user x 30 reads pixel column 0.
  cairo_matrix_init_translate(&at, -result.bounds.fLeft, -result.bounds.fTop);
  cairo_pattern_set_matrix(pattern, &at);
  if (!level.layerToDevice.isTranslate()) cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  // The context takes its own reference to the pattern, so ours can be dropped at once.
  cairo_set_source(cr_, pattern);
  cairo_pattern_destroy(pattern);
  cairo_set_operator(cr_, operatorOf(level.paint.getBlendMode()));
  cairo_new_path(cr_);
  cairo_rectangle(cr_, result.bounds.fLeft, result.bounds.fTop, result.bounds.width(), result.bounds.height());
  // Clipping to the result's rectangle before painting keeps operators that act on transparent
  // source from changing pixels beyond it.
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, std::fmin(std::fmax(level.paint.getAlphaf(), 0.f), 1.f));
  cairo_restore(cr_);
  cairo_surface_destroy(out);
}

void CairoCanvas::willRestore() {
  // Held strokes are drawn under their own clip, before it goes.
  if (levels_.back().kind != Level::kSave || levels_.back().clip != strokes_.clip) flush();
  Level level = std::move(levels_.back());
  // Popped before endFilterLayer runs, so that matrices are computed against the enclosing level.
  levels_.pop_back();
  // Going back to the older id lets strokes after the restore join a batch begun before the save.
  // New ids come from lastClip_, which is not wound back, so an id is not given to a second clip.
  clip_ = level.clip;
  if (level.kind == Level::kFilter) {
    endFilterLayer(level);
    pendingFilterClip_.setEmpty();
    if (afterDraw_) afterDraw_();
    // Returns without a cairo_restore, because a filter level made no cairo_save on this context.
    return;
  }
  if (level.kind == Level::kGroup) {
    // Popping also returns the context to its state from just before the push, so the target is
    // again the one beneath and the clip to the layer's bounds is still set.
    cairo_pattern_t* group = cairo_pop_group(cr_);
    if (level.paint.getColorFilter()) {
      cairo_surface_t* s = nullptr;
      // The surface is only borrowed from the pattern. Its pixels are changed in place, so the
      // filter must run before the group is painted.
      if (cairo_pattern_get_surface(group, &s) == CAIRO_STATUS_SUCCESS && s) filterSurface(s, level.paint.getColorFilter());
    }
    cairo_set_source(cr_, group);
    cairo_set_operator(cr_, operatorOf(level.paint.getBlendMode()));
    // The clip still holds the layer's bounds, so even unbounded operators stay inside them.
    cairo_paint_with_alpha(cr_, std::fmin(std::fmax(level.paint.getAlphaf(), 0.f), 1.f));
    cairo_pattern_destroy(group);
  }
  cairo_restore(cr_);
  // A plain restore draws nothing itself, so only layers report a draw here.
  if (level.kind == Level::kGroup && afterDraw_) afterDraw_();
}

void CairoCanvas::didConcat(const SkMatrix& total) {
  if (!total.invert(nullptr)) return;  // Cairo cannot hold a singular matrix; draws are skipped
  // The total matrix replaces Cairo's instead of being multiplied onto it, so rounding does not
  // build up and a skipped singular matrix leaves no trace once a regular one follows.
  cairo_matrix_t m = toCairo(SkMatrix::Concat(deviceToContext(), total));
  cairo_set_matrix(cr_, &m);
}

void CairoCanvas::onClipPath(const SkPath& path, SkClipOp op, bool aa) {
  flush();
  // A fresh id keeps later strokes from joining a batch made under the previous clip.
  clip_ = ++lastClip_;
  cairo_new_path(cr_);
  if (!getTotalMatrix().invert(nullptr)) {
    // Nothing is visible through a collapsed matrix.
    cairo_identity_matrix(cr_);
    // An empty rectangle as the clip shuts out all drawing until a restore brings the former clip
    // back.
    cairo_rectangle(cr_, 0, 0, 0, 0);
    cairo_clip(cr_);
    return;
  }
  appendPathToCairo(cr_, path);
  bool evenOdd = SkPathFillType_IsEvenOdd(path.getFillType());
  if (op == SkClipOp::kDifference || path.isInverseFillType()) {
    // Adding a rectangle around the whole clip and counting by even-odd swaps inside and outside:
    // a point covered by the path once is then covered twice and drops out, while a point beside
    // it is covered once and stays. The margin of 1 keeps the rectangle's own edge away from the
    // clip's edge.
    SkRect all = getLocalClipBounds().makeOutset(1, 1);
    cairo_rectangle(cr_, all.fLeft, all.fTop, all.width(), all.height());
    evenOdd = true;
  }
  cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr_, aa ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr_);
}

// Sets operator, antialiasing and source from the paint. False means there is nothing to paint
// with and the caller should skip the draw. These settings stay on the context, so callers wrap
// the call in a cairo_save and cairo_restore.
bool CairoCanvas::setSource(const SkPaint& paint) {
  cairo_set_operator(cr_, operatorOf(paint.getBlendMode()));
  cairo_set_antialias(cr_, paint.isAntiAlias() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  if (auto* shader = dynamic_cast<const SkShaderBase*>(paint.getShader())) {
    ShaderContext ctx;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Read from Cairo, not from the canvas, so that it includes the offset of an enclosing filter
    // layer.
    ctx.ctm = fromCairo(m);
    cairo_surface_t* target = cairo_get_target(cr_);
    SkIRect surface = SkIRect::MakeWH(cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
    // The area the shader has to cover: the device clip in this context's pixels, cut to the
    // surface. If nothing is left, no pattern is made.
    ctx.pixelBounds = deviceToContext().mapRect(SkRect::Make(SkCanvas::getDeviceClipBounds())).roundOut();
    if (!ctx.pixelBounds.intersect(surface)) return false;
    ctx.alpha = paint.getAlphaf();
    cairo_pattern_t* pattern = shader->makeCairoPattern(ctx);
    if (!pattern) return false;
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    return true;
  }
  SkColor4f c = paint.getColor4f();
  if (auto* shader = dynamic_cast<const SkColorShader*>(paint.getShader())) {
    // The paint's alpha scales that of the shader's colour: 0.5 and 0.5 give 0.25. The colour
    // filter comes after this and sees the combined value.
    float a = c.fA;
    c = shader->color();
    c.fA *= a;
  }
  if (paint.getColorFilter()) c = SkApplyColorFilter(paint.getColorFilter(), c);
  cairo_set_source_rgba(cr_, c.fR, c.fG, c.fB, c.fA);
  return true;
}

// Consumes the context's current path, using a source and operator already set by setSource.
void CairoCanvas::fillCurrentPath(const SkPaint& paint, bool evenOdd) {
  cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (unbounded(operatorOf(paint.getBlendMode()))) {
    // Filling with these operators could change pixels outside the shape. Clipping to the shape
    // and painting confines them to it, and the inner restore takes that clip away again.
    cairo_save(cr_);
    cairo_clip(cr_);
    cairo_paint(cr_);
    cairo_restore(cr_);
  } else {
    cairo_fill(cr_);
  }
}

// Expects the source to be set and the caller to hold a cairo_save, since pen settings are left on
// the context.
void CairoCanvas::strokePath(const SkPath& path, const SkPaint& paint) {
  SkPath effected = path;
  // resultIsFill is asked only after the effect has succeeded. A result that already is a filled
  // shape is filled; otherwise the path goes on to be stroked.
  if (paint.getPathEffect() && paint.getPathEffect()->filterPath(&effected, path) &&
      paint.getPathEffect()->resultIsFill()) {
    cairo_new_path(cr_);
    appendPathToCairo(cr_, effected);
    fillCurrentPath(paint, SkPathFillType_IsEvenOdd(effected.getFillType()));
    return;
  }
  if (paint.getStrokeWidth() == 0) {
    cairo_new_path(cr_);
    appendPathToCairo(cr_, effected);
    cairo_save(cr_);
    // Cairo stores the path already transformed, and cairo_save does not cover it, so switching to
    // the identity affects only the pen: the line is one pixel wide at any zoom.
    cairo_identity_matrix(cr_);
    cairo_set_line_width(cr_, 1);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr_);
    cairo_restore(cr_);
    return;
  }
  if (unbounded(operatorOf(paint.getBlendMode()))) {
    SkPaint plain = paint;
    // The path has been through the effect already; leaving it on the paint would let getFillPath
    // apply it a second time, for example dashing the dashes.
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
  // Comes before the drawable test, so held strokes are drawn even when this call itself has
  // nothing to show.
  flush();
  if (!drawable()) return;
  cairo_save(cr_);
  if (setSource(paint)) cairo_paint(cr_);
  cairo_restore(cr_);
  if (afterDraw_) afterDraw_();
}

// Computes the area a draw can touch, in the shape's own coordinates. False means it cannot be
// bounded this way, and bounds must then not be used.
bool drawBounds(const SkRect& shape, bool inverseFill, const SkPaint& paint, SkRect* bounds) {
  if (inverseFill || unbounded(operatorOf(paint.getBlendMode())) || paint.getPathEffect() ||
      paint.getImageFilter() || paint.getMaskFilter())
    return false;
  *bounds = shape;
  if (paint.getStyle() != SkPaint::kFill_Style) {
    // Half the width reaches past the outline; a miter or a square cap reaches farther.
    float reach = paint.getStrokeWidth() / 2;
    if (paint.getStrokeJoin() == SkPaint::kMiter_Join)
      reach *= std::fmax(paint.getStrokeMiter(), 1.5f);
    else
      reach *= 1.5f;
    bounds->outset(reach, reach);
  }
  return true;
}

// Whether a draw of `path` with `paint` certainly leaves every pixel of the device clip as it
// is, so that its tessellation and compositing can be skipped: on a board of thousands of
// strokes zoomed in, most lie outside the window.
bool CairoCanvas::outsideClip(const SkPath& path, const SkPaint& paint) const {
  SkRect bounds;
  // False stands for "may be visible" as well as "is visible", so uncertain cases, including
  // bounds that are not finite after mapping, are drawn.
  if (!drawBounds(path.getBounds(), path.isInverseFillType(), paint, &bounds)) return false;
  SkRect device = getTotalMatrix().mapRect(bounds);
  if (!device.isFinite()) return false;
  // Anti-aliasing and hairlines touch a pixel or so around the mapped shape.
  device.outset(2, 2);
  return !device.intersects(SkRect::Make(SkCanvas::getDeviceClipBounds()));
}

void CairoCanvas::onDrawPath(const SkPath& path, const SkPaint& paint) {
  // A path that is skipped leaves held strokes alone, because nothing needs ordering against it.
  if (!drawable() || !path.isFinite() || outsideClip(path, paint)) return;
  // Tried before flush(), which would end the batch that this stroke could join. The afterDraw_
  // call for it comes with the later flush.
  if (deferStroke(path, paint)) return;
  flush();
  cairo_save(cr_);
  if (!setSource(paint)) {
    cairo_restore(cr_);
    return;
  }
  if (paint.getStyle() != SkPaint::kStroke_Style) {
    cairo_new_path(cr_);
    appendPathToCairo(cr_, path);
    bool evenOdd = SkPathFillType_IsEvenOdd(path.getFillType());
    if (path.isInverseFillType()) {
      // The same reversal as for clips: a surrounding rectangle and the even-odd rule fill the
      // area outside the path.
      SkRect all = getLocalClipBounds().makeOutset(1, 1);
      cairo_rectangle(cr_, all.fLeft, all.fTop, all.width(), all.height());
      evenOdd = true;
    }
    fillCurrentPath(paint, evenOdd);
  }
  // Runs after the fill, so for a paint that asks for both, the stroke lies on top.
  if (paint.getStyle() != SkPaint::kFill_Style) strokePath(path, paint);
  cairo_restore(cr_);
  if (afterDraw_) afterDraw_();
}

void CairoCanvas::onDrawImageRect(const SkImage* image, const SkRect& src, const SkRect& dst,
                                  const SkSamplingOptions& sampling, const SkPaint* paint) {
  flush();
  if (!drawable()) return;
  // Cairo reads premultiplied BGRA: pixels already laid out so are read in place (cairo only
  // reads a source), other layouts are converted first.
  SkImageInfo bgra = SkImageInfo::MakeN32Premul(image->width(), image->height());
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image->width());
  SkPixmap own;
  cairo_surface_t* img = nullptr;
  // Sharing the pixels also requires the row length Cairo expects; rows with other padding go
  // through the copy below.
  if (!image->isLazyGenerated() && image->peekPixels(&own) && own.info().colorType() == kBGRA_8888_SkColorType &&
      own.info().alphaType() == kPremul_SkAlphaType && own.rowBytes() == size_t(stride)) {
    img = cairo_image_surface_create_for_data(static_cast<unsigned char*>(const_cast<void*>(own.addr())),
                                              CAIRO_FORMAT_ARGB32, image->width(), image->height(), stride);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      return;
    }
  } else {
    img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width(), image->height());
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      return;
    }
    cairo_surface_flush(img);
    if (!image->readPixels(bgra, cairo_image_surface_get_data(img), size_t(cairo_image_surface_get_stride(img)), 0, 0)) {
      cairo_surface_destroy(img);  // a lazy image that cannot be decoded draws nothing
      return;
    }
    cairo_surface_mark_dirty(img);
  }

  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, dst.fLeft, dst.fTop, dst.width(), dst.height());
  // Confines the paint to the destination rectangle. The pattern's padded edges would otherwise
  // spread over the whole clip.
  cairo_clip(cr_);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(img);
  // The pattern maps destination space to image space.
  cairo_matrix_t m;
  // Each Cairo call here takes effect before the ones written above it, so a point is first moved
  // by -dst, then scaled, then moved by src. With src x 10 to 30 and dst x 100 to 140, x = 120
  // becomes 20, then 10, then 20, the middle of the source.
  cairo_matrix_init_identity(&m);
  cairo_matrix_translate(&m, src.fLeft, src.fTop);
  cairo_matrix_scale(&m, src.width() / dst.width(), src.height() / dst.height());
  cairo_matrix_translate(&m, -dst.fLeft, -dst.fTop);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, sampling.filter == SkSamplingOptions::Filter::kLinear ? CAIRO_FILTER_BILINEAR
                                                                                           : CAIRO_FILTER_NEAREST);
  // Repeats the image's border pixels beyond its edge, so that bilinear sampling there does not
  // mix in transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr_, pattern);
  cairo_set_operator(cr_, paint ? operatorOf(paint->getBlendMode()) : CAIRO_OPERATOR_OVER);
  cairo_paint_with_alpha(cr_, paint ? std::fmin(std::fmax(paint->getAlphaf(), 0.f), 1.f) : 1.0);
  cairo_pattern_destroy(pattern);
  // The restore drops the context's hold on the pattern before img is released, so nothing on the
  // context still refers to borrowed pixels when this returns.
  cairo_restore(cr_);
  cairo_surface_destroy(img);
  if (afterDraw_) afterDraw_();
}

void CairoCanvas::onDrawTextBlob(const SkTextBlob* blob, SkScalar x, SkScalar y, const SkPaint& paint) {
  flush();
  if (!drawable()) return;
  SkMatrix total = SkMatrix::Concat(deviceToContext(), getTotalMatrix());
  // Tests where the glyph's origin lands in context pixels. Glyphs with unusable or extreme
  // positions are left out one by one, and the rest of the text is still drawn.
  auto visible = [&](const SkMatrix& glyph) {
    if (!glyph.isFinite()) return false;
    SkPoint p = SkMatrix::Concat(total, glyph).mapXY(0, 0);
    return std::isfinite(p.fX) && std::isfinite(p.fY) && std::fabs(p.fX) < kFarAway && std::fabs(p.fY) < kFarAway;
  };
  auto glyphAt = [&](const SkTextBlob::Run& run, size_t i) {
    // The run's matrix places the glyph within the blob and the blob's offset is applied after it.
    return SkMatrix::Concat(SkMatrix::Translate(x, y), run.glyphMatrix(i));
  };
  SkPath outlines;
  // Collects a glyph in user space, from its own units through the font's scaling to its place, so
  // that onDrawPath can apply the canvas matrix later. A glyph without a shape, such as a space,
  // adds nothing.
  auto addOutline = [&](const SkTextBlob::Run& run, size_t i, const SkMatrix& g) {
    if (!run.font.getTypeface()) return;
    SkTypeface::Glyph glyph = run.font.getTypeface()->glyph(run.glyphs[i]);
    if (glyph.path.isEmpty()) return;
    SkPath p = glyph.path;
    p.transform(SkMatrix::Concat(g, run.font.unitsToFont()));
    outlines.addPath(p);
  };
  // Plain fills go through Cairo's FreeType faces; strokes, shaders and effects draw the
  // glyph outlines as a path so that they get everything a path gets.
  bool allOutlines = paint.getStyle() != SkPaint::kFill_Style || paint.getShader() || paint.getPathEffect() ||
                     paint.getMaskFilter() || unbounded(operatorOf(paint.getBlendMode()));
  if (allOutlines) {
    for (const auto& run : blob->runs())
      for (size_t i = 0; i < run.glyphs.size(); ++i) {
        SkMatrix g = glyphAt(run, i);
        if (visible(g)) addOutline(run, i, g);
      }
    if (!outlines.isEmpty()) onDrawPath(outlines, paint);
    return;
  }
  cairo_save(cr_);
  // The result can be ignored: paints with a shader took the outline route above, and without one
  // setSource returns true.
  setSource(paint);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr_, &ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  for (const auto& run : blob->runs()) {
    cairo_font_face_t* face = run.font.getTypeface() ? cairoFace(*run.font.getTypeface()) : nullptr;
    if (!face || run.font.getSize() <= 0) continue;
    cairo_matrix_t fm;
    double size = run.font.getSize();
    // The horizontal skew goes into xy. Size 20 with skew -0.25 gives xy = -5, so points above the
    // baseline, where y is negative, lean to the right.
    cairo_matrix_init(&fm, size * run.font.getScaleX(), 0, size * run.font.getSkewX(), size, 0, 0);
    bool faceSet = false;
    // Sets the run's font on the context at the first glyph that needs it. A run drawn wholly as
    // outlines never gives Cairo a font matrix it could fail on.
    auto useFace = [&] {
      if (faceSet) return;
      faceSet = true;
      cairo_font_options_set_antialias(options, run.font.getEdging() == SkFont::Edging::kAlias ? CAIRO_ANTIALIAS_NONE
                                                                                                : CAIRO_ANTIALIAS_GRAY);
      cairo_set_font_options(cr_, options);
      cairo_set_font_face(cr_, face);
      cairo_set_font_matrix(cr_, &fm);
    };
    if (run.positioning == SkTextBlob::Positioning::kRSXform) {
      // Each glyph can have its own rotation and scale, so each is tested and shown under a matrix
      // of its own. A singular one is skipped, as cairo_transform would fail the context.
      for (size_t i = 0; i < run.glyphs.size(); ++i) {
        SkMatrix g = glyphAt(run, i);
        if (!visible(g) || !g.invert(nullptr)) continue;
        cairo_matrix_t gm = toCairo(g), glyphCtm;
        cairo_matrix_multiply(&glyphCtm, &gm, &ctm);
        if (!faceDraws(fm, glyphCtm)) {
          addOutline(run, i, g);
          continue;
        }
        // Must come before the cairo_save below. Inside it, the restore would drop the font again
        // while faceSet still said it was set.
        useFace();
        cairo_save(cr_);
        cairo_transform(cr_, &gm);
        // The position is 0, 0 because gm already contains the glyph's place.
        cairo_glyph_t glyph{run.glyphs[i], 0, 0};
        cairo_show_glyphs(cr_, &glyph, 1);
        cairo_restore(cr_);
      }
      continue;
    }
    // Glyphs here differ only in position, so one test serves the whole run and they can be shown
    // in a single call.
    bool drawsFace = faceDraws(fm, ctm);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(run.glyphs.size());
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      SkMatrix g = glyphAt(run, i);
      if (!visible(g)) continue;
      if (drawsFace)
        glyphs.push_back({run.glyphs[i], g.getTranslateX(), g.getTranslateY()});
      else
        addOutline(run, i, g);
    }
    if (glyphs.empty()) continue;
    useFace();
    cairo_show_glyphs(cr_, glyphs.data(), int(glyphs.size()));
  }
  cairo_font_options_destroy(options);
  cairo_restore(cr_);
  // Oversized glyphs gathered from the runs are drawn last, as one path and with the context
  // restored. That branch leaves the afterDraw_ call to onDrawPath, so the text does not report
  // twice.
  if (!outlines.isEmpty())
    onDrawPath(outlines, paint);
  else if (afterDraw_)
    afterDraw_();
}

}  // namespace gfx
