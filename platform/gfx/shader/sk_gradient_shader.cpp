/*
 * Turns gradient descriptions into shader nodes and the nodes into Cairo patterns. The factories
 * check the geometry first, answer shapes without extent with a flat colour or null, and pass the
 * rest to make(), which copies the colours and pins the positions. Drawing later relies on that
 * pinned list and builds a fresh pattern for each call.
 */
#include "platform/gfx/shader/sk_gradient_shader.h"

#include <cairo.h>

#include <cmath>

namespace {

bool finite(const SkPoint& p) { return std::isfinite(p.fX) && std::isfinite(p.fY); }

// Stands in for a gradient whose ends coincide. The average gives each colour the same weight
// whatever its position: opaque red and opaque blue give (0.5, 0, 0.5, 1).
sk_sp<SkShader> degenerate(const SkColor4f colors[], int count, SkTileMode mode) {
  if (mode == SkTileMode::kDecal) return nullptr;
  if (mode == SkTileMode::kClamp) return SkShaders::Color(colors[count - 1]);
  SkColor4f sum{0, 0, 0, 0};
  for (int i = 0; i < count; ++i)
    sum = {sum.fR + colors[i].fR / count, sum.fG + colors[i].fG / count, sum.fB + colors[i].fB / count,
           sum.fA + colors[i].fA / count};
  return SkShaders::Color(sum);
}

sk_sp<SkShader> make(SkGradientShaderNode::Params p, const SkColor4f colors[], const float pos[], int count,
                     SkTileMode mode, const SkMatrix* local) {
  if (count < 1 || !colors) return nullptr;
  // Leaving here for one colour also keeps the even spacing below from dividing by count - 1 = 0.
  if (count == 1) return SkShaders::Color(colors[0]);
  p.colors.assign(colors, colors + count);
  p.positions.resize(size_t(count));
  float prev = 0;
  for (int i = 0; i < count; ++i) {
    // Without positions the stops are spread evenly: three colours sit at 0, 0.5 and 1.
    float v = pos ? pos[i] : float(i) / float(count - 1);
    // A non-finite position falls back to the one before it, or to 0 for the first.
    if (!std::isfinite(v)) v = prev;
    // The lower bound is the previous stop, so 0.2, 0.8, 0.5, 2 becomes 0.2, 0.8, 0.8, 1.
    v = std::fmin(std::fmax(v, prev), 1.f);
    p.positions[size_t(i)] = prev = v;
  }
  p.tile = mode;
  if (local) p.localMatrix = *local;
  return sk_make_sp<SkGradientShaderNode>(std::move(p));
}

cairo_extend_t extendOf(SkTileMode mode) {
  switch (mode) {
    case SkTileMode::kClamp: return CAIRO_EXTEND_PAD;
    case SkTileMode::kRepeat: return CAIRO_EXTEND_REPEAT;
    case SkTileMode::kMirror: return CAIRO_EXTEND_REFLECT;
    case SkTileMode::kDecal: return CAIRO_EXTEND_NONE;
  }
  return CAIRO_EXTEND_PAD;
}

}  // namespace

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint pts[2], const SkColor4f colors[], const float pos[], int count,
                                             SkTileMode mode, uint32_t, const SkMatrix* localMatrix) {
  if (!pts || !finite(pts[0]) || !finite(pts[1]) || count < 1) return nullptr;
  if (pts[0] == pts[1]) return degenerate(colors, count, mode);
  SkGradientShaderNode::Params p;
  p.kind = SkGradientShaderNode::Kind::kLinear;
  p.p0 = pts[0], p.p1 = pts[1];
  return make(std::move(p), colors, pos, count, mode, localMatrix);
}

sk_sp<SkShader> SkGradientShader::MakeLinear(const SkPoint pts[2], const SkColor colors[], const float pos[], int count,
                                             SkTileMode mode, uint32_t flags, const SkMatrix* localMatrix) {
  if (count < 1 || !colors) return nullptr;
  std::vector<SkColor4f> c4;
  // The converted colours live only for this call, which is enough because make() copies them into
  // the node.
  for (int i = 0; i < count; ++i) c4.push_back(SkColor4f::FromColor(colors[i]));
  return MakeLinear(pts, c4.data(), pos, count, mode, flags, localMatrix);
}

sk_sp<SkShader> SkGradientShader::MakeRadial(const SkPoint& center, SkScalar radius, const SkColor4f colors[],
                                             const float pos[], int count, SkTileMode mode, uint32_t,
                                             const SkMatrix* localMatrix) {
  if (!finite(center) || !std::isfinite(radius) || radius < 0 || count < 1) return nullptr;
  if (radius == 0) return degenerate(colors, count, mode);
  SkGradientShaderNode::Params p;
  p.kind = SkGradientShaderNode::Kind::kRadial;
  // With both centres equal and r0 left at 0, the two-circle pattern grows from a point to the
  // full radius, so radial and conical gradients share one Cairo call.
  p.p0 = p.p1 = center;
  p.r1 = radius;
  return make(std::move(p), colors, pos, count, mode, localMatrix);
}

sk_sp<SkShader> SkGradientShader::MakeTwoPointConical(const SkPoint& start, SkScalar startRadius, const SkPoint& end,
                                                      SkScalar endRadius, const SkColor4f colors[], const float pos[],
                                                      int count, SkTileMode mode, uint32_t,
                                                      const SkMatrix* localMatrix) {
  if (!finite(start) || !finite(end) || !std::isfinite(startRadius) || !std::isfinite(endRadius) || startRadius < 0 ||
      endRadius < 0 || count < 1)
    return nullptr;
  // Only identical circles are degenerate. Equal centres with different radii, or equal radii with
  // different centres, still make a gradient.
  if (start == end && startRadius == endRadius) return degenerate(colors, count, mode);
  SkGradientShaderNode::Params p;
  p.kind = SkGradientShaderNode::Kind::kTwoPointConical;
  p.p0 = start, p.p1 = end;
  p.r0 = startRadius, p.r1 = endRadius;
  return make(std::move(p), colors, pos, count, mode, localMatrix);
}

// Needs at least one colour and a position for each, which make() provides. Returns null if the
// local matrix can't be inverted; otherwise the caller receives the reference to the new pattern
// and must destroy it.
cairo_pattern_t* SkGradientShaderNode::makeCairoPattern(const gfx::ShaderContext& ctx) const {
  SkMatrix inverse;
  if (!params_.localMatrix.invert(&inverse)) return nullptr;
  const Params& p = params_;
  cairo_pattern_t* pattern = p.kind == Kind::kLinear
                                 ? cairo_pattern_create_linear(p.p0.fX, p.p0.fY, p.p1.fX, p.p1.fY)
                                 : cairo_pattern_create_radial(p.p0.fX, p.p0.fY, p.r0, p.p1.fX, p.p1.fY, p.r1);
  auto stop = [&](double at, const SkColor4f& c) {
    // The context's alpha is folded into each stop, so the pattern needs no separate opacity when
    // painted.
    cairo_pattern_add_color_stop_rgba(pattern, at, c.fR, c.fG, c.fB, double(c.fA) * ctx.alpha);
  };
  // The colours before the first and after the last stop are theirs, also when repeated.
  if (p.positions.front() > 0) stop(0, p.colors.front());
  // Cairo keeps stops at the same offset in the order they were added, so adding them in list
  // order preserves hard steps.
  for (size_t i = 0; i < p.colors.size(); ++i) stop(p.positions[i], p.colors[i]);
  if (p.positions.back() < 1) stop(1, p.colors.back());
  cairo_pattern_set_extend(pattern, extendOf(p.tile));
  cairo_matrix_t m;
  // Cairo's pattern matrix leads from user space to pattern space, hence the inverse. Its
  // arguments go column by column, with skewY before skewX; perspective terms are not carried
  // over.
  cairo_matrix_init(&m, inverse.getScaleX(), inverse.getSkewY(), inverse.getSkewX(), inverse.getScaleY(),
                    inverse.getTranslateX(), inverse.getTranslateY());
  cairo_pattern_set_matrix(pattern, &m);
  return pattern;
}
