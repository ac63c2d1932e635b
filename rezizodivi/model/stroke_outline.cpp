/*
 * Computes a pen stroke's shape in three stages, each taking the previous one's result. Recorded
 * positions are pulled towards their predecessors and thinned out into stroke points that carry a
 * direction and a running length. The outline stage walks these points, sets a left and a right
 * edge point at the local radius, and joins both edges and the caps into one polygon. The last
 * stage writes that polygon as smooth path data. No state survives a call, so a growing stroke is
 * computed again from its full list of positions.
 */
#include "rezizodivi/model/stroke_outline.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace perfect {

float linear(float t) { return t; }
float easeOutQuad(float t) { return t * (2 - t); }
float easeOutCubic(float t) {
  float u = t - 1;
  return u * u * u + 1;
}

StrokeOptions::StrokeOptions()
    : size(1.0f),
      thinning(0.72f),
      smoothing(0.5f),
      streamline(0.5f),
      speedPressure(false),
      easing(linear),
      start{false, 1.0f, easeOutQuad},
      end{false, 1.0f, easeOutCubic} {}

namespace {

// pi + 0.0001: the half turns of caps and corners overlap slightly, so no seam shows.
constexpr float kPi = 3.1416926f;
constexpr float kRateOfPressureChange = 0.275f;
constexpr float kEndNoise = 3.0f;
constexpr float kMinRadius = 0.01f;

// A quarter turn: (1, 0) becomes (0, -1). The outline code subtracts this offset for the left edge
// and adds it for the right one.
SkPoint per(SkPoint v) { return {v.fY, -v.fX}; }
SkPoint lerp(SkPoint a, SkPoint b, float t) { return a + (b - a) * t; }
float dist2(SkPoint a, SkPoint b) {
  float dx = a.fX - b.fX, dy = a.fY - b.fY;
  return dx * dx + dy * dy;
}
float dot(SkPoint a, SkPoint b) { return a.fX * b.fX + a.fY * b.fY; }
SkPoint rotateAround(SkPoint a, SkPoint c, float r) {
  float s = std::sin(r), co = std::cos(r);
  float dx = a.fX - c.fX, dy = a.fY - c.fY;
  return {c.fX + dx * co - dy * s, c.fY + dx * s + dy * co};
}
SkPoint normalized(SkPoint v) {
  v.normalize();
  return v;
}

// Pressure 0.5 gives an argument of 0.5 whatever the thinning. With thinning 0.72 and linear
// easing, pressure 0 gives 0.14 and pressure 1 gives 0.86 times the size.
float radiusOf(const StrokeOptions& o, float pressure) {
  float arg = float(0.5 - double(o.thinning) * (0.5 - double(pressure)));
  return o.size * o.easing(arg);
}

// Simulates pressure from speed: long steps lower it, short ones let it recover slowly. With size
// 10 and a previous value of 0.5, a step of 10 gives 0.5 - 0.5 * 0.275 = 0.3625, while a step of 0
// leaves it unchanged. The size must not be zero, which the outline function checks first.
float speedPressureStep(const StrokeOptions& o, float prev, float distance) {
  float sp = std::min(1.0f, distance / o.size);
  float rp = std::min(1.0f, 1 - sp);
  return std::min(1.0f, prev + (rp - prev) * sp * kRateOfPressureChange);
}

std::string number(float v) { return fmt::format("{}", v); }

}  // namespace

std::vector<StrokePoint> getStrokePoints(const std::vector<SkPoint>& points, const std::vector<float>& pressures,
                                         const StrokeOptions& options, bool last) {
  if (points.empty()) return {};
  std::vector<SkPoint> working;
  if (points.size() == 1) {
    // A lone position gets a neighbour one unit away on the diagonal, so that a direction can be
    // computed.
    working = {points[0], points[0] + SkPoint{1, 1}};
  } else if (points.size() == 2) {
    SkPoint p0 = points[0], p1 = points[1];
    working = {p0, lerp(p0, p1, 0.25f), lerp(p0, p1, 0.5f), lerp(p0, p1, 0.75f), p0 + (p1 - p0)};
  } else {
    working = points;
  }
  // Pressures count only when there is one for each recorded position. The list of two positions
  // grows to five, so indices 2 to 4 have no pressure of their own and take 0.5.
  const bool pressuresCount = pressures.size() == points.size();
  auto pressureOf = [&](size_t k) { return pressuresCount && k < pressures.size() ? pressures[k] : 0.5f; };

  std::vector<StrokePoint> out;
  // The direction {1, 1} is a placeholder, replaced after the loop.
  out.push_back({working[0], pressuresCount ? pressures[0] : 0.25f, {1, 1}, 0, 0});
  // The share of the way moved towards each new position: streamline 0 gives 1, so no lag; 0.5
  // gives 0.575; 1 gives 0.15.
  const float t = 0.15f + 0.85f * (1 - options.streamline);
  const size_t m = working.size();
  float totalDistance = 0;
  bool passedMinimum = false;
  for (size_t k = 1; k < m; ++k) {
    // This reference points into out and is valid only until the push_back that ends the pass, so
    // it must not be read after that.
    const StrokePoint& prev = out.back();
    SkPoint candidate = last && k == m - 1 ? working[k] : lerp(prev.point, working[k], t);
    // A repeated position has no direction and would add a zero-length step.
    if (candidate == prev.point) continue;
    float d = (candidate - prev.point).length();
    totalDistance += d;
    // Positions are skipped until the summed steps reach the pen size. The final position is
    // exempt, so a very short stroke still gets an end.
    if (!passedMinimum && k < m - 1) {
      if (totalDistance < options.size) continue;
      passedMinimum = true;
    }
    SkPoint direction = normalized(prev.point - candidate);
    out.push_back({candidate, pressureOf(k), direction, d, totalDistance});
  }
  // The first point has no predecessor and borrows the direction of the second. If it stays alone,
  // its direction is zero.
  out[0].direction = out.size() > 1 ? out[1].direction : SkPoint{0, 0};
  return out;
}

std::vector<SkPoint> getStrokeOutlinePoints(const std::vector<StrokePoint>& points, const StrokeOptions& options,
                                            bool last) {
  const size_t n = points.size();
  if (n == 0 || options.size <= 0) return {};
  const float total = points.back().totalDistance;
  const float minSpacing = options.size * options.smoothing;
  const float minSpacing2 = minSpacing * minSpacing;

  // Blends up to ten points into a starting pressure, each weighing as much as the whole result
  // before it. Only the speed-based pressure reads this value.
  float prevPressure = points[0].pressure;
  for (size_t i = 0; i < std::min<size_t>(n, 10); ++i) {
    if (options.speedPressure) {
      float p = speedPressureStep(options, prevPressure, points[i].distance);
      prevPressure = (prevPressure + p) / 2;
    } else {
      prevPressure = (prevPressure + points[i].pressure) / 2;
    }
  }

  float radius = radiusOf(options, points.back().pressure);
  std::vector<SkPoint> left, right;
  SkPoint prevDirection = points[0].direction;
  SkPoint lastLeft = points[0].point, lastRight = points[0].point;
  bool prevSharp = false;
  std::optional<float> firstRadius;

  for (size_t i = 0; i < n; ++i) {
    const StrokePoint& sp = points[i];
    const SkPoint P = sp.point, V = sp.direction;
    // Points within the last 3 units are dropped, except the final one, so jitter at pen-up does
    // not bend the end.
    if (i < n - 1 && total - sp.totalDistance < kEndNoise) continue;

    float p;
    if (options.thinning != 0) {
      p = options.speedPressure ? speedPressureStep(options, prevPressure, sp.distance) : sp.pressure;
      radius = radiusOf(options, p);
    } else {
      radius = options.size * 0.5f;
      p = sp.pressure;
    }
    if (!firstRadius) firstRadius = radius;

    // The width factor grows along the taper: with length 20 and easeOutQuad, a point 10 units in
    // gets 0.75. A taper of 0 never passes the comparison, so there is no division by zero.
    float ts = sp.totalDistance < options.start.taper ? options.start.easing(sp.totalDistance / options.start.taper) : 1;
    float toEnd = total - sp.totalDistance;
    float te = toEnd < options.end.taper ? options.end.easing(toEnd / options.end.taper) : 1;
    radius = std::max(kMinRadius, radius * std::min(ts, te));

    SkPoint nextDirection = i < n - 1 ? points[i + 1].direction : V;
    float nextDot = i < n - 1 ? dot(V, nextDirection) : 1;
    float prevDot = dot(V, prevDirection);

    // A turn of more than 90 degrees gets a half circle on both edges, because plain offsets would
    // fold over each other there. prevSharp keeps the next point, which still compares with the
    // old prevDirection, from drawing the same corner again.
    if (nextDot < 0 || (prevDot < 0 && !prevSharp)) {
      SkPoint offset = per(prevDirection) * radius;
      const float step = 1.0f / 13;
      for (float t = 0; t <= 1; t += step) {
        lastLeft = rotateAround(P - offset, P, kPi * t);
        left.push_back(lastLeft);
        lastRight = rotateAround(P + offset, P, -kPi * t);
        right.push_back(lastRight);
      }
      if (nextDot < 0) prevSharp = true;
      continue;
    }
    prevSharp = false;
    if (i == n - 1) {
      SkPoint offset = per(V) * radius;
      left.push_back(P - offset);
      right.push_back(P + offset);
      continue;
    }
    // The offset leans towards the next direction as the bend sharpens: nextDot 1 uses the point's
    // own direction, 0 the next one.
    SkPoint offset = per(lerp(nextDirection, V, nextDot)) * radius;
    SkPoint lp = P - offset;
    // Edge points closer than size times smoothing to the last kept one are dropped. The first two
    // points are exempt, so both edges have a beginning.
    if (i < 2 || dist2(lastLeft, lp) > minSpacing2) {
      left.push_back(lp);
      lastLeft = lp;
    }
    SkPoint rp = P + offset;
    if (i < 2 || dist2(lastRight, rp) > minSpacing2) {
      right.push_back(rp);
      lastRight = rp;
    }
    prevPressure = p;
    prevDirection = V;
  }

  const SkPoint first = points[0].point;
  const SkPoint lastP = n > 1 ? points.back().point : first + SkPoint{1, 1};
  std::vector<SkPoint> startCap, endCap;

  // One stroke point remains when the recorded positions coincide. It becomes a circle, except in
  // an unfinished stroke with a taper.
  if (n == 1) {
    if ((options.start.taper == 0 && options.end.taper == 0) || last) {
      SkPoint u = normalized(per(first - lastP));
      float r0 = firstRadius ? *firstRadius : radius;
      SkPoint s = first - u * r0;
      std::vector<SkPoint> dotPoints;
      const float step = 1.0f / 13;
      for (float t = step; t <= 1; t += step) dotPoints.push_back(rotateAround(s, first, 2 * kPi * t));
      return dotPoints;
    }
  } else {
    if (options.start.taper == 0) {
      if (options.start.cap) {
        const float step = 1.0f / 13;
        for (float t = step; t <= 1; t += step) startCap.push_back(rotateAround(right[0], first, kPi * t));
      } else {
        // c runs from the right edge to the left one, so these four points continue from where the
        // reversed right edge ends.
        SkPoint c = left[0] - right[0];
        startCap = {first - c * 0.5f, first - c * 0.51f, first + c * 0.51f, first + c * 0.5f};
      }
    }
    SkPoint W = points.back().direction;
    // D points to the left edge, so the end cap begins where that edge stops.
    SkPoint D = {-W.fY, W.fX};
    if (options.end.taper != 0) {
      endCap = {lastP};
    } else if (options.end.cap) {
      SkPoint s = lastP + D * radius;
      const float step = 1.0f / 29;
      // One and a half turns: the sweep starts at the left edge and finishes on the opposite side,
      // where the right edge is joined.
      for (float t = step; t < 1; t += step) endCap.push_back(rotateAround(s, lastP, 3 * kPi * t));
    } else {
      endCap = {lastP + D * radius, lastP + D * (0.99f * radius), lastP - D * (0.99f * radius), lastP - D * radius};
    }
  }

  // The order walks round the shape once: left edge forwards, end cap, right edge backwards, start
  // cap. Changing it would make the polygon cross itself.
  std::vector<SkPoint> out;
  out.reserve(left.size() + endCap.size() + right.size() + startCap.size());
  out.insert(out.end(), left.begin(), left.end());
  out.insert(out.end(), endCap.begin(), endCap.end());
  out.insert(out.end(), right.rbegin(), right.rend());
  out.insert(out.end(), startCap.begin(), startCap.end());
  return out;
}

std::string getStrokePathSVG(const std::vector<SkPoint>& outline) {
  if (outline.empty()) return std::string();
  std::string out = "M" + number(outline[0].fX) + " " + number(outline[0].fY);
  // Each outline point is a control point and each curve ends halfway to the next: control (10, 0)
  // followed by (10, 10) ends at (10, 5). The modulo makes the last curve head back towards the
  // first point.
  for (size_t i = 0; i < outline.size(); ++i) {
    const SkPoint a = outline[i];
    const SkPoint b = outline[(i + 1) % outline.size()];
    out += fmt::format("Q{} {},{} {}", a.fX, a.fY, (a.fX + b.fX) / 2, (a.fY + b.fY) / 2);
  }
  out += "Z";
  return out;
}

}  // namespace perfect
