#pragma once
// The face shaping filter on the CPU in double precision: each vertex of the
// 51 x 51 mesh gets its moved texture coordinate as each vertex shader
// variant computes it, and the mesh is rasterised with GL's rules for the
// strip's triangles (each cell split along its rising diagonal).
#include <array>
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

enum class ShapingVariant { kDefault, kAdreno, kMali450 };

struct ShapingSettings {
  // eyeScale, faceThin, chinHeight, chinWidth, faceWidth, jawEdgeWidth,
  // eyeDistance, eyeAngle, eyebrowDistance, mouthWidth, faceLength,
  // upperCountHeight, middleCountHeight, lowerCountHeight, noseWingWidth,
  // noseBridgeWidth.
  std::array<double, 16> intensities = {0, 0, 0.5, 0, 0, 0, 0.5, 0.5,
                                        0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0, 0};
  // faceThinLR, C, LRC, LRCU, CRadius, CCloseRadius, CUpRadius, LRRadius.
  std::array<double, 8> thin = {0.96, 0.9, 0.95, 0.9, 1.5, 1.2, 1.2, 1.0};
  // faceWidthRatio, 1Ratio, 2Ratio, CURatio, CRatio, Radius, 1Radius,
  // 2Radius, CURadius, CRadius.
  std::array<double, 10> width = {0.9, 0.9, 0.9, 0.85, 0.85, 0.7, 0.7, 0.7, 0.7, 0.7};
  double global_scale = 1.0;
  bool detail = false;
};

using Point = std::array<double, 2>;

// The coordinate t after every face's operations; `points` holds 39 points
// per face in texture space; aspect is width / height of the output.
Point shape_coordinate(Point t, const std::vector<Point>& points, const ShapingSettings& settings,
                       double aspect, ShapingVariant variant);

// The input drawn through the deformed mesh, same size, alpha 1.
Picture face_shaping_reference(const Picture& input, const std::vector<Point>& points,
                               const ShapingSettings& settings, ShapingVariant variant);

}  // namespace ae_reference
