#pragma once
// The star and regular-polygon tools: a figure generated around a fixed centre, then stretched
// in x and y so that its vertices fill the box between the press point and the pointer. The
// text is the "points" attribute of the tool's polygon element.
#include <string>
#include <vector>

#include "platform/gfx/geom/sk_path.h"

class ConcavePolygonBuilder {
 public:
  // The vertices outer, inner, outer, ... (count + 1 pairs), closed.
  SkPath build();
  std::vector<SkPoint> getPoints() const;

  int32_t fCount = 5;
  bool fPointDown = true;
  float fRatio = 2.618034f;  // outer radius / inner radius
  float fInnerRotation = 0;
  SkPath fPath;
  SkPoint fCenter{0, 0};
  SkPoint fEdge{10, 10};
};

class ConvexPolygonBuilder {
 public:
  SkPath build();
  std::vector<SkPoint> getPoints() const;

  int32_t fCount = 5;
  bool fPointDown = true;
  SkPath fPath;
  SkPoint fCenter{0, 0};
  SkPoint fEdge{10, 10};
};

// A star of fSideCount tips; "" when the box is empty or there are no tips.
struct ConcavePolygon {
  SkPoint fStart;
  SkPoint fEnd;
  int32_t fSideCount;
  std::string getPolygonPoints() const;
};

// A regular polygon of fSideCount sides; "" when the box is empty or there are no sides.
struct ConvexPolygon {
  SkPoint fStart;
  SkPoint fEnd;
  int32_t fSideCount;
  std::string getPolygonPoints() const;
};
