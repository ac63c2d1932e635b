/*
 * Rounds flattened contours onto Clipper's integer grid, sorted into closed and open ones, and
 * turns result polygons back into closed contours.
 */
#include "platform/gfx/geom/clipper_bridge.h"

#include <cmath>

#include "platform/gfx/geom/path_geometry.h"

namespace gfx {

ClipperContours toClipper(const SkPath& path, SkScalar tolerance, bool forceClosed) {
  ClipperContours out;
  for (const Polyline& line : flattenPath(path, tolerance)) {
    ClipperLib::Path poly;
    for (SkPoint p : line.points) {
      double x = std::round(double(p.fX) * kClipperScale), y = std::round(double(p.fY) * kClipperScale);
      // Written as negated comparisons so that NaN is refused too. The limit applies after
      // scaling, so path coordinates must stay below 1e9. Contours gathered so far remain in out,
      // so check ok first.
      if (!(std::fabs(x) < kClipperMaxCoord) || !(std::fabs(y) < kClipperMaxCoord)) {
        out.ok = false;
        return out;
      }
      ClipperLib::IntPoint ip{static_cast<ClipperLib::cInt>(x), static_cast<ClipperLib::cInt>(y)};
      // Close points can round to the same grid point.
      if (poly.empty() || !(poly.back() == ip)) poly.push_back(ip);
    }
    if (poly.empty()) continue;
    (forceClosed || line.closed ? out.closed : out.open).push_back(std::move(poly));
  }
  return out;
}

SkPath fromClipper(const ClipperLib::Paths& paths) {
  SkPath out;
  for (const ClipperLib::Path& poly : paths) {
    if (poly.size() < 3) continue;
    out.moveTo(SkScalar(poly[0].X / kClipperScale), SkScalar(poly[0].Y / kClipperScale));
    for (size_t i = 1; i < poly.size(); ++i) out.lineTo(SkScalar(poly[i].X / kClipperScale), SkScalar(poly[i].Y / kClipperScale));
    out.close();
  }
  return out;
}

}  // namespace gfx
