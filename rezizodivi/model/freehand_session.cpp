/*
 * Collects the points of a stroke and turns them, on request, into a path or SVG text in one of
 * three ways picked by the mode name. The constructor fixes the tuning values; start, moving and
 * finish append a point and clear the up-to-date flag, which generatePath and generateSVG set
 * again. The finished flag is handed on to the spline and outline code.
 */
#include "rezizodivi/model/freehand_session.h"

#include <fmt/format.h>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/model/bspline.h"

FreehandSession::FreehandSession(std::string name, const nlohmann::ordered_json& attributes)
    : fName(std::move(name)) {
  const auto& width = attributes.at("stroke-width");
  // get<float> would accept a JSON boolean as 0 or 1, so the kind is checked first.
  if (!width.is_number()) throw nlohmann::json::type_error::create(302, "stroke-width is not a number", &width);
  const float w = width.get<float>();
  const auto* config = Singleton<rodezi::ConfigAttrs>::instance();
  if (fName == "freehand") {
    fSplineStreamline = config->BSplineStreamline;
    fSplineMinDistance = w * config->BSplineSmoothing;
  } else if (fName == "freehand-stylus") {
    fOptions.size = w;
    fOptions.thinning = config->StylusThinning;
    fOptions.smoothing = config->StylusSmoothing;
    fOptions.streamline = config->StylusStreamline;
    auto cap = attributes.find("stroke-linecap");
    std::string linecap = cap == attributes.end() ? "round" : cap->get<std::string>();
    // A cap other than butt or round, such as square, leaves the option defaults in place.
    if (linecap == "butt") {
      fOptions.start.cap = fOptions.end.cap = false;
      fOptions.start.taper = fOptions.end.taper = 0;
    } else if (linecap == "round") {
      fOptions.start.cap = fOptions.end.cap = true;
      fOptions.start.taper = fOptions.end.taper = 0;
    }
  }
}

void FreehandSession::start(SkPoint point, float) {
  fPoints.push_back(point);
  fUpToDate = false;
}

void FreehandSession::moving(SkPoint point, float) {
  fPoints.push_back(point);
  fUpToDate = false;
}

void FreehandSession::finish(SkPoint point, float) {
  fPoints.push_back(point);
  fUpToDate = false;
  // Nothing in the class clears this again, so later generator calls treat the stroke as complete.
  fFinished = true;
}

std::vector<SkPoint> FreehandSession::outline() const {
  return perfect::getStrokeOutlinePoints(perfect::getStrokePoints(fPoints, fPressures, fOptions, fFinished), fOptions,
                                         fFinished);
}

SkPath FreehandSession::generatePath() {
  fUpToDate = true;
  if (fName == "freehand") return bspline::getBSpline(fPoints, fSplineStreamline, fSplineMinDistance, fFinished);
  if (fName != "freehand-stylus") return generateOriginPath();
  std::vector<SkPoint> pts = outline();
  if (pts.empty()) return SkPath();
  SkPathBuilder builder;
  builder.moveTo(pts[0]);
  // Each outline point is a control point and each curve ends midway to the next point, the index
  // wrapping at the end: (0,0), (10,0), (10,10) gives curves ending at (5,0), (10,5) and (5,5).
  for (size_t i = 0; i < pts.size(); ++i) {
    const SkPoint a = pts[i], b = pts[(i + 1) % pts.size()];
    builder.quadTo(a, SkPoint{(a.fX + b.fX) / 2, (a.fY + b.fY) / 2});
  }
  return builder.detach();
}

std::string FreehandSession::generateSVG() {
  fUpToDate = true;
  // The branches must match those of generatePath, or path and text would show different shapes.
  if (fName == "freehand") return bspline::getBSplineSVG(fPoints, fSplineStreamline, fSplineMinDistance, fFinished);
  if (fName != "freehand-stylus") return generateOriginSVG();
  return perfect::getStrokePathSVG(outline());
}

SkPath FreehandSession::generateOriginPath() const {
  if (fPoints.empty()) return SkPath();
  SkPathBuilder builder;
  builder.moveTo(fPoints[0]);
  for (size_t i = 1; i < fPoints.size(); ++i) builder.lineTo(fPoints[i]);
  return builder.detach();
}

std::string FreehandSession::generateOriginSVG() const {
  if (fPoints.empty()) return std::string();
  std::string out = fmt::format("M{} {}", fPoints[0].fX, fPoints[0].fY);
  for (size_t i = 1; i < fPoints.size(); ++i) out += fmt::format("L{} {}", fPoints[i].fX, fPoints[i].fY);
  return out;
}
