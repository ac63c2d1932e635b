/*
 * Turns curves into line segments whose number follows from a bound on the curve's distance from
 * its chord. The segment counters feed flattenPath, which walks a path's verbs and samples each
 * curve with the matching evaluator at even steps of t. Conics can also be split into quads, for
 * consumers that need curves but know no weights. Arithmetic is done in double and narrowed to
 * SkScalar at the end.
 */
#include "platform/gfx/geom/path_geometry.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
constexpr int kMaxSegments = 1024;

int segmentsFor(double deviation, SkScalar tolerance) {
  // The negated test also catches NaN, so the division below never sees a zero or unordered
  // tolerance.
  if (!(tolerance > 0)) tolerance = 0.25f;
  if (!std::isfinite(deviation)) return 1;
  // Cutting a curve into n pieces divides its deviation by n squared, hence the root: a deviation
  // of 4 with tolerance 0.25 gives sqrt(16) = 4 segments. The clamp keeps a straight curve at 1
  // and bounds the work for a huge one.
  double n = std::ceil(std::sqrt(deviation / tolerance));
  return int(std::clamp(n, 1.0, double(kMaxSegments)));
}
}  // namespace

SkPoint evalQuad(const SkPoint p[3], SkScalar t) {
  double mt = 1 - t;
  return {SkScalar(mt * mt * p[0].fX + 2 * mt * t * p[1].fX + double(t) * t * p[2].fX),
          SkScalar(mt * mt * p[0].fY + 2 * mt * t * p[1].fY + double(t) * t * p[2].fY)};
}

SkPoint evalConic(const SkPoint p[3], SkScalar w, SkScalar t) {
  double mt = 1 - t;
  // With w = 1 the sum d is 1 and this is the plain quad; other weights need the division.
  double a = mt * mt, b = 2 * mt * t * w, c = double(t) * t;
  double d = a + b + c;
  return {SkScalar((a * p[0].fX + b * p[1].fX + c * p[2].fX) / d),
          SkScalar((a * p[0].fY + b * p[1].fY + c * p[2].fY) / d)};
}

SkPoint evalCubic(const SkPoint p[4], SkScalar t) {
  double mt = 1 - t;
  double a = mt * mt * mt, b = 3 * mt * mt * t, c = 3 * mt * t * t, d = double(t) * t * t;
  return {SkScalar(a * p[0].fX + b * p[1].fX + c * p[2].fX + d * p[3].fX),
          SkScalar(a * p[0].fY + b * p[1].fY + c * p[2].fY + d * p[3].fY)};
}

int quadSegments(const SkPoint p[3], SkScalar tolerance) {
  // A quad's distance from its chord is at most |p0 - 2p1 + p2| / 4; n pieces divide it by n².
  double dx = p[0].fX - 2.0 * p[1].fX + p[2].fX, dy = p[0].fY - 2.0 * p[1].fY + p[2].fY;
  return segmentsFor(std::hypot(dx, dy) / 4, tolerance);
}

int cubicSegments(const SkPoint p[4], SkScalar tolerance) {
  double d1 = std::hypot(p[0].fX - 2.0 * p[1].fX + p[2].fX, p[0].fY - 2.0 * p[1].fY + p[2].fY);
  double d2 = std::hypot(p[1].fX - 2.0 * p[2].fX + p[3].fX, p[1].fY - 2.0 * p[2].fY + p[3].fY);
  // The second derivative is at most 6 times the larger second difference, and the chord error is
  // at most an eighth of that, which gives 3/4.
  return segmentsFor(std::max(d1, d2) * 3 / 4, tolerance);
}

std::vector<Polyline> flattenPath(const SkPath& path, SkScalar tolerance) {
  std::vector<Polyline> out;
  SkPath::RawIter iter(path);
  SkPoint pts[4];
  // Curve and line verbs skip pts[0], since it is the point stored last. They append to
  // out.back(), so a move must have opened a contour before them.
  for (SkPath::Verb v; (v = iter.next(pts)) != SkPath::kDone_Verb;) {
    switch (v) {
      case SkPath::kMove_Verb:
        out.push_back({{pts[0]}, false});
        break;
      case SkPath::kLine_Verb:
        out.back().points.push_back(pts[1]);
        break;
      case SkPath::kQuad_Verb: {
        int n = quadSegments(pts, tolerance);
        // The last point is copied, not evaluated, so rounding cannot open a gap before the next
        // segment.
        for (int i = 1; i <= n; ++i) out.back().points.push_back(i == n ? pts[2] : evalQuad(pts, SkScalar(i) / n));
        break;
      }
      case SkPath::kConic_Verb: {
        SkScalar w = iter.conicWeight();
        // A heavier weight pulls the curve harder towards the control point.
        int n = std::min(kMaxSegments, quadSegments(pts, tolerance) * (w > 1 ? 4 : 2));
        for (int i = 1; i <= n; ++i)
          out.back().points.push_back(i == n ? pts[2] : evalConic(pts, w, SkScalar(i) / n));
        break;
      }
      case SkPath::kCubic_Verb: {
        int n = cubicSegments(pts, tolerance);
        for (int i = 1; i <= n; ++i) out.back().points.push_back(i == n ? pts[3] : evalCubic(pts, SkScalar(i) / n));
        break;
      }
      case SkPath::kClose_Verb:
        // Sets the flag without repeating the start point; users of the polyline add the closing
        // edge themselves.
        out.back().closed = true;
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace gfx

namespace gfx {

namespace {
struct Conic {
  SkPoint p[3];
  double w;
};

// Splits a conic at t = 1/2 into two that share the point m. The new weight sqrt((1 + w) / 2) lies
// nearer to 1: a quarter circle's 0.7071 becomes 0.9239. Repeated splitting therefore makes the
// pieces ever closer to plain quads.
void chopConic(const Conic& c, Conic* a, Conic* b) {
  double w = c.w, s = 1 + w;
  auto lerp = [&](SkPoint u, SkPoint v) {
    return SkPoint{SkScalar((u.fX + w * v.fX) / s), SkScalar((u.fY + w * v.fY) / s)};
  };
  SkPoint m{SkScalar((c.p[0].fX + 2 * w * c.p[1].fX + c.p[2].fX) / (2 * s)),
            SkScalar((c.p[0].fY + 2 * w * c.p[1].fY + c.p[2].fY) / (2 * s))};
  double nw = std::sqrt(s / 2);
  a->p[0] = c.p[0];
  a->p[1] = lerp(c.p[0], c.p[1]);
  a->p[2] = m;
  a->w = nw;
  b->p[0] = m;
  b->p[1] = SkPoint{SkScalar((w * c.p[1].fX + c.p[2].fX) / s), SkScalar((w * c.p[1].fY + c.p[2].fY) / s)};
  b->p[2] = c.p[2];
  b->w = nw;
}
}  // namespace

std::vector<SkPoint> conicToQuads(const SkPoint p[3], SkScalar w, SkScalar tolerance) {
  double a = double(w) - 1;
  double dx = p[0].fX - 2.0 * p[1].fX + p[2].fX, dy = p[0].fY - 2.0 * p[1].fY + p[2].fY;
  // For w = 1 this is 0 and the conic stays one quad.
  double err = std::fabs(a / (4 * (2 + a))) * std::hypot(dx, dy);
  int level = 0;
  // Each split quarters the error. A quarter circle of radius 100 starts near 6.07; at tolerance
  // 0.25 it takes three splits (1.52, 0.38, 0.09), giving 8 quads and 17 points. Five levels, or
  // 32 quads, is the limit.
  while (level < 5 && err > tolerance) {
    err /= 4;
    ++level;
  }
  std::vector<Conic> pieces{{{p[0], p[1], p[2]}, double(w)}};
  for (int l = 0; l < level; ++l) {
    std::vector<Conic> next;
    for (const Conic& c : pieces) {
      Conic x, y;
      chopConic(c, &x, &y);
      next.push_back(x);
      next.push_back(y);
    }
    pieces.swap(next);
  }
  std::vector<SkPoint> out{p[0]};
  // Here the weights are dropped, and each shared end point is written once.
  for (const Conic& c : pieces) {
    out.push_back(c.p[1]);
    out.push_back(c.p[2]);
  }
  out.back() = p[2];
  return out;
}

}  // namespace gfx
