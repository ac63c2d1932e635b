/*
 * Turns the grid points of one stroke into cubic segments in segs. input walks the corner flags
 * and hands each piece to track_sub_fit, which tries do_bezier_fit and otherwise stores a straight
 * segment or splits and recurses on the front part. The fit alternates between solving for the
 * control points and moving the sample parameters, with samples, fit, p1x to p2y and iteration as
 * shared working state, so one fit has to end before the next begins.
 */
#include "rezizodivi/ocr_engine/stroke/stroke_fiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rezizodivi/ocr_engine/stroke/stroke_corner.h"

namespace hwsdk {

// The bound loosens with each iteration: the first two tries must reach 12, the sixth passes at
// 42.
const int StrokeFiter::k_max_fit_error[7] = {0, 12, 12, 20, 28, 36, 42};

namespace {

constexpr unsigned kShortStroke = 12;
// Also keeps a piece inside the samples array, which has 100 entries.
constexpr unsigned kMaxCurvePoints = 95;
constexpr unsigned kMaxIterations = 6;
constexpr float kTooLongError = 65.0f;

// The float state keeps the clamped value (NaN stays NaN, so that iteration is refused).
float clamp_grid(float v) {
  if (std::isnan(v)) return v;
  return std::min(255.0f, std::max(0.0f, v));
}

// Rounds up from a fraction of 0.6: 100.6 gives 101, 100.5 gives 100. The caller's clamp to 255
// keeps the result within a byte.
uint8_t grid_byte(float v) {
  if (std::isnan(v)) return 0;
  return uint8_t(std::trunc(double(v) + 0.4));
}

}  // namespace

StrokeFiter::StrokeFiter()
    : points(nullptr), corners(nullptr), seg_count(0), p1x(0), p1y(0), p2x(0), p2y(0),
      range_points(nullptr), range_count(0), iteration(0) {
  std::memset(segs, 0, sizeof(segs));
  std::memset(&fit, 0, sizeof(fit));
  std::memset(samples, 0, sizeof(samples));
}

void StrokeFiter::input(CornerItem* corner_items, const GridPoint* pts, unsigned n) {
  corners = corner_items;
  points = pts;
  seg_count = 0;
  if (n == 0) return;
  if (n < kShortStroke) {
    track_sub_fit(0, n - 1, false);
    return;
  }
  unsigned cut = 0;
  unsigned last_failed = 0;
  for (unsigned i = 0; i < n; ++i) {
    // Read now: an earlier split may have cleared this flag.
    if (!corners[i].is_corner) continue;
    // Only pieces starting at point 0 are checked for length, so a short hook before the first
    // corner is dropped while later pieces are kept.
    const bool added = track_sub_fit(cut, i, cut == 0);
    cut = i;
    if (!added) last_failed = i;
  }
  // If the piece before the last corner was refused, the tail is kept however short it is. With 20
  // points and a corner at 3, piece 0..3 is refused, last_failed and cut are both 3, and 3..19 is
  // fitted unchecked. A stroke without corners also comes here unchecked.
  track_sub_fit(cut, n - 1, cut != last_failed);
}

void StrokeFiter::add_straight(unsigned first, unsigned last) {
  SegItem& s = segs[seg_count++];
  s.p0 = s.p1 = points[first];
  s.p2 = s.p3 = points[last];
  s.first = uint16_t(first);
  s.last = uint16_t(last);
}

void StrokeFiter::add_fit(unsigned first, unsigned last) {
  SegItem& s = segs[seg_count++];
  s = fit;
  // A control point clamped to (0, 0) lies outside the grid of the samples, so it collapses onto
  // its end point.
  if (s.p1.x == 0 && s.p1.y == 0) s.p1 = s.p0;
  if (s.p2.x == 0 && s.p2.y == 0) s.p2 = s.p3;
  s.first = uint16_t(first);
  s.last = uint16_t(last);
}

// Each pass of the loop either finishes the piece or cuts it at c, fits first..c by recursion and
// goes on with c..last. With check set, a piece of five points or fewer is refused and leaves no
// segment.
bool StrokeFiter::track_sub_fit(unsigned first, unsigned last, bool check) {
  if (check && first + 4 >= last) return false;
  bool split = false;
  for (;;) {
    // Tested before every add, because add_straight and add_fit write to segs without a bound of
    // their own.
    if (seg_count >= kMaxSegments) return split;
    if (first + 2 >= last) {
      add_straight(first, last);
      return true;
    }
    if (last - first + 1 <= kMaxCurvePoints) {
      float error = 0;
      if (do_bezier_fit(first, last, error)) {
        add_fit(first, last);
        return true;
      }
    }
    // A piece of up to 25 points that failed the fit becomes a line. Beyond that, find_corner
    // returns an index strictly inside the piece, so both parts shrink and the recursion ends.
    if (first + 24 >= last) {
      add_straight(first, last);
      return true;
    }
    const unsigned c = StrokeCorner::find_corner(corners, first, last);
    const bool added = track_sub_fit(first, c, true);
    split = true;
    first = c;
    // The short remainder after the split is dropped.
    if (added && c + 4 >= last) return true;
  }
}

bool StrokeFiter::do_bezier_fit(unsigned first, unsigned last, float& error) {
  const unsigned n = last - first + 1;
  if (n > kMaxCurvePoints) {
    error = kTooLongError;
    return false;
  }
  p1x = p1y = p2x = p2y = 0;
  iteration = 0;
  range_points = points + first;
  range_count = n;
  for (unsigned k = 0; k < kMaxIterations; ++k) {
    if (bz_fitter_try_fit(error)) return true;
  }
  return false;
}

// The order matters: the control points are solved first, then the parameters are moved and the
// residuals recomputed, so the error belongs to the new parameters. The solve has already raised
// iteration, so the first try uses bound 1. A NaN error fails the comparison.
bool StrokeFiter::bz_fitter_try_fit(float& error) {
  bz_fitter_try_fit_p1p2();
  if (iteration > 0) bz_fitter_try_fit_tanv();
  error = iteration_error();
  return error <= float(k_max_fit_error[std::min<unsigned>(iteration, kMaxIterations)]);
}

void StrokeFiter::bz_fitter_try_fit_p1p2() {
  const unsigned m = range_count - 1;
  fit.p0 = range_points[0];
  fit.p3 = range_points[m];
  if (iteration == 0) bz_fitter_try_fit_coeff();
  float s11 = 0, s22 = 0, s12 = 0, b1x = 0, b1y = 0, b2x = 0, b2y = 0;
  for (unsigned i = 1; i < m; ++i) {
    const Sample& s = samples[i];
    s11 += s.b1 * s.b1;
    s22 += s.b2 * s.b2;
    s12 += s.b1 * s.b2;
    b1x += s.b1 * s.x;
    b1y += s.b1 * s.y;
    b2x += s.b2 * s.x;
    b2y += s.b2 * s.y;
  }
  // b1 and b2 leave out the Bernstein factor 3, so the determinant of the 2 by 2 normal equations
  // carries it instead.
  const float d = 3 * (s11 * s22 - s12 * s12);
  p1x = clamp_grid((s22 * b1x - s12 * b2x) / d);
  p1y = clamp_grid((s22 * b1y - s12 * b2y) / d);
  p2x = clamp_grid((s11 * b2x - s12 * b1x) / d);
  p2y = clamp_grid((s11 * b2y - s12 * b1y) / d);
  fit.p1 = {grid_byte(p1x), grid_byte(p1y)};
  fit.p2 = {grid_byte(p2x), grid_byte(p2y)};
  ++iteration;
}

// One Newton step per inner sample moves its parameter towards the nearest point of the curve. It
// uses the float control points, not the rounded bytes in fit.
void StrokeFiter::bz_fitter_try_fit_tanv() {
  const unsigned m = range_count - 1;
  const float x0 = fit.p0.x, y0 = fit.p0.y, x3 = fit.p3.x, y3 = fit.p3.y;
  for (unsigned i = 1; i < m; ++i) {
    Sample& s = samples[i];
    const float t = s.t, u = 1 - t;
    const float bx = u * u * u * x0 + 3 * u * u * t * p1x + 3 * t * t * u * p2x + t * t * t * x3;
    const float by = u * u * u * y0 + 3 * u * u * t * p1y + 3 * t * t * u * p2y + t * t * t * y3;
    s.rx = bx - range_points[i].x;
    s.ry = by - range_points[i].y;
    const float dx = 3 * (u * u * (p1x - x0) + 2 * t * u * (p2x - p1x) + t * t * (x3 - p2x));
    const float dy = 3 * (u * u * (p1y - y0) + 2 * t * u * (p2y - p1y) + t * t * (y3 - p2y));
    const float ddx = 6 * (u * x0 + (3 * t - 2) * p1x + (1 - 3 * t) * p2x + t * x3);
    const float ddy = 6 * (u * y0 + (3 * t - 2) * p1y + (1 - 3 * t) * p2y + t * y3);
    const float denominator = dx * dx + dy * dy + s.rx * ddx + s.ry * ddy;
    // Where the step is undefined the sample keeps its parameter.
    if (denominator != 0) {
      const float next = t - (s.rx * dx + s.ry * dy) / denominator;
      if (std::isfinite(next)) s.t = next;
    }
  }
  samples[0].t = 0;
  samples[m].t = 1;
  if (m >= 2) {
    // Newton steps can swap neighbouring samples. A running maximum from the start and a running
    // minimum from the end push them back into order, each covering its half and overlapping near
    // the middle.
    const unsigned forward_end = std::max(m >> 1, 1u);
    for (unsigned i = 1; i <= forward_end; ++i) samples[i].t = std::max(samples[i].t, samples[i - 1].t);
    const unsigned backward_end = (m >> 1) == 0 ? 0 : (m >> 1) - 1;
    for (unsigned j = m - 1;; --j) {
      samples[j].t = std::min(samples[j].t, samples[j + 1].t);
      // Tested at the bottom because j is unsigned and may have to stop at 0.
      if (j == backward_end) break;
    }
  }
  bz_fitter_try_fit_coeff();
}

void StrokeFiter::bz_fitter_try_fit_coeff() {
  const unsigned m = range_count - 1;
  const float x0 = fit.p0.x, y0 = fit.p0.y, x3 = fit.p3.x, y3 = fit.p3.y;
  for (unsigned i = 1; i < m; ++i) {
    Sample& s = samples[i];
    // Only the first solve spaces the parameters evenly; later calls keep those set by the Newton
    // step.
    if (iteration == 0) s.t = float(i) / float(m);
    const float t = s.t, u = 1 - t;
    s.uu = u * u;
    s.tt = t * t;
    s.b0 = s.uu * u;
    s.b1 = s.uu * t;
    s.b2 = s.tt * u;
    s.b3 = s.tt * t;
    s.x = range_points[i].x - (s.b0 * x0 + s.b3 * x3);
    s.y = range_points[i].y - (s.b0 * y0 + s.b3 * y3);
    s.rx = s.b0 * x0 + 3 * s.b1 * p1x + 3 * s.b2 * p2x + s.b3 * x3 - range_points[i].x;
    s.ry = s.b0 * y0 + 3 * s.b1 * p1y + 3 * s.b2 * p2y + s.b3 * y3 - range_points[i].y;
  }
}

float StrokeFiter::iteration_error() const {
  const unsigned m = range_count - 1;
  float sum = 0;
  float worst = 0;
  for (unsigned i = 1; i < m; ++i) {
    const float r = samples[i].rx * samples[i].rx + samples[i].ry * samples[i].ry;
    sum += r;
    // NaN is carried into the error so that the iteration is refused.
    if (std::isnan(r) || r > worst) worst = r;
  }
  // Both terms are squared distances. With m = 10 and nine inner samples each one unit off, this
  // is 5 * 9 / 10 + 1 = 5.5, within the first bound of 12.
  return 5 * sum / float(m) + worst;
}

}  // namespace hwsdk
