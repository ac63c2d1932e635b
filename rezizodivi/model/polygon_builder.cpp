/*
 * Turns a drag between two points into polygon vertex text. A builder first places the vertices on
 * circles around its own centre, then fitted() maps their bounding box onto the drag box and
 * writes "x,y " pairs; the builder's size and position thus cancel out and its proportions remain.
 * build() has to run before getPoints(), which reads the path it stored. A drag upward turns the
 * figure over through fPointDown.
 */
#include "rezizodivi/model/polygon_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/geom/sk_matrix.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr double kTwoPi = double(6.2831855f);
constexpr double kHalfPi = double(1.5707964f);

// With y pointing down, -pi/2 puts the first vertex straight above the centre.
double baseAngle(bool pointDown) { return pointDown ? -kHalfPi : kHalfPi; }

std::vector<SkPoint> pathPoints(const SkPath& path) {
  std::vector<SkPoint> pts(size_t(path.countPoints()));
  path.getPoints(pts.data(), int(pts.size()));
  return pts;
}

// The two corners are sorted into a box, so a leftward drag mirrors nothing. setRectToRect fails
// on an empty source, which is how a one-sided polygon, a single vertex, ends as an empty text.
std::string fitted(std::vector<SkPoint> pts, SkPoint start, SkPoint end) {
  SkRect src = SkPath::Polygon(pts.data(), int(pts.size()), false).getBounds();
  SkRect dst = SkRect::MakeLTRB(std::min(start.fX, end.fX), std::min(start.fY, end.fY), std::max(start.fX, end.fX),
                                std::max(start.fY, end.fY));
  SkMatrix m;
  if (!m.setRectToRect(src, dst, SkMatrix::kFill_ScaleToFit)) return std::string();
  m.mapPoints(pts.data(), int(pts.size()));
  std::string out;
  for (const auto& p : pts) {
    // One NaN or infinite coordinate discards the whole text, as to_string would write it as a
    // word among the numbers.
    if (!std::isfinite(p.fX) || !std::isfinite(p.fY)) return std::string();
    out += std::to_string(p.fX) + "," + std::to_string(p.fY) + " ";
  }
  return out;
}
}  // namespace

SkPath ConcavePolygonBuilder::build() {
  fPath.reset();
  const float R = (fEdge - fCenter).length() / 1.5f;
  if (fCount < 0) {
    fPath.close();
    return fPath;
  }
  const float r = R / fRatio;
  const float halfStep = kPi / float(fCount);
  // The bound is inclusive: five tips give six pairs, 12 points, the last pair one full turn after
  // the first.
  for (int32_t i = 0; i <= fCount; ++i) {
    float a = float(i * kTwoPi / fCount + baseAngle(fPointDown));
    SkPoint outer{std::cos(a) * R + fCenter.fX, std::sin(a) * R + fCenter.fY};
    if (i == 0)
      fPath.moveTo(outer);
    else
      fPath.lineTo(outer);
    if (!std::isnan(r)) {
      float b = float(double(halfStep) + i * kTwoPi / fCount + baseAngle(fPointDown)) + fInnerRotation;
      fPath.lineTo(std::cos(b) * r + fCenter.fX, std::sin(b) * r + fCenter.fY);
    }
  }
  fPath.close();
  return fPath;
}

std::vector<SkPoint> ConcavePolygonBuilder::getPoints() const { return pathPoints(fPath); }

SkPath ConvexPolygonBuilder::build() {
  fPath.reset();
  const float L = (fEdge - fCenter).length();
  const float t = std::tan(kPi / float(fCount));
  const float c = std::cos(kPi / float(fCount));
  if (fCount <= 0) {
    fPath.close();
    return fPath;
  }
  // tan times cos is sin, so this is half the side, L / 3, over sin(pi / n). Four sides with the
  // default edge: L is 14.14, half a side 4.71, R 4.71 / 0.707 = 6.67.
  const float R = ((L / 1.5f) * 0.5f) / t / c;
  for (int32_t i = 0; i < fCount; ++i) {
    float a = float(i * kTwoPi / fCount + baseAngle(fPointDown));
    SkPoint v{std::cos(a) * R + fCenter.fX, std::sin(a) * R + fCenter.fY};
    if (i == 0)
      fPath.moveTo(v);
    else
      fPath.lineTo(v);
  }
  fPath.close();
  return fPath;
}

std::vector<SkPoint> ConvexPolygonBuilder::getPoints() const { return pathPoints(fPath); }

std::string ConcavePolygon::getPolygonPoints() const {
  if (fStart.fX == fEnd.fX || fStart.fY == fEnd.fY) return std::string();
  // No tips would make every angle 0/0; the tool refuses such counts, this keeps it harmless.
  if (fSideCount <= 0) return std::string();
  ConcavePolygonBuilder builder;
  builder.fCount = fSideCount;
  builder.fPointDown = fEnd.fY > fStart.fY;
  builder.build();
  return fitted(builder.getPoints(), fStart, fEnd);
}

std::string ConvexPolygon::getPolygonPoints() const {
  if (fStart.fX == fEnd.fX || fStart.fY == fEnd.fY) return std::string();
  ConvexPolygonBuilder builder;
  builder.fCount = fSideCount;
  builder.fPointDown = fEnd.fY > fStart.fY;
  builder.build();
  std::vector<SkPoint> pts = builder.getPoints();
  // A count of zero or less makes build() close an empty path, which has no points to fit.
  if (pts.empty()) return std::string();
  return fitted(std::move(pts), fStart, fEnd);
}
