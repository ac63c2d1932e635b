#pragma once
// The positions of one pen stroke while it is drawn, and the geometry of the element showing
// it: "freehand" smooths them into cubic curves, "freehand-stylus" builds a variable-width
// outline, any other mode gives the raw polyline.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/gfx/geom/sk_path.h"
#include "rezizodivi/model/stroke_outline.h"

class FreehandSession {
 public:
  // Reads "stroke-width" (a number) and, for the stylus, "stroke-linecap" (a string, "round"
  // when absent) from the drawing attributes; throws nlohmann's type or out-of-range error
  // when they are missing or of another kind.
  FreehandSession(std::string name, const nlohmann::ordered_json& attributes);

  // The pressure is not recorded: outlines use the default pressures.
  void start(SkPoint point, float pressure);
  void moving(SkPoint point, float pressure);
  void finish(SkPoint point, float pressure);

  // Both mark the session up to date.
  SkPath generatePath();
  std::string generateSVG();
  SkPath generateOriginPath() const;
  std::string generateOriginSVG() const;

  const std::string& name() const { return fName; }
  const std::vector<SkPoint>& points() const { return fPoints; }
  bool upToDate() const { return fUpToDate; }
  bool finished() const { return fFinished; }
  const perfect::StrokeOptions& options() const { return fOptions; }
  float splineStreamline() const { return fSplineStreamline; }
  float splineMinDistance() const { return fSplineMinDistance; }

 private:
  std::vector<SkPoint> outline() const;

  std::string fName;
  std::vector<SkPoint> fPoints;
  std::vector<float> fPressures;
  bool fUpToDate = false;
  bool fFinished = false;
  perfect::StrokeOptions fOptions;
  float fSplineStreamline = 0.8f;
  float fSplineMinDistance = 1.0f;
};
