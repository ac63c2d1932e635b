#pragma once
// Paths to and from Clipper's integer polygons: coordinates times kClipperScale, rounded.
#include <clipper.hpp>

#include "platform/gfx/geom/sk_path.h"

namespace gfx {
constexpr double kClipperScale = 1000.0;
// Largest coordinate magnitude kept exact enough; beyond it the operation is refused.
constexpr double kClipperMaxCoord = 1e12;

struct ClipperContours {
  ClipperLib::Paths closed;
  ClipperLib::Paths open;
  bool ok = true;  // false when a coordinate is out of range
};

ClipperContours toClipper(const SkPath& path, SkScalar tolerance, bool forceClosed);
SkPath fromClipper(const ClipperLib::Paths& paths);
}  // namespace gfx
