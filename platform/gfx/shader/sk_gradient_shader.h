#pragma once
// Linear, radial and two-point conical gradients, drawn as Cairo patterns (whose radial form
// is the same extended two-circle gradient). Positions are pinned to be non-decreasing in 0 to
// 1, so unsorted stops make hard steps; colours are interpolated premultiplied (Cairo's way).
#include <vector>

#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/raster/sk_image_info.h"
#include "platform/gfx/raster/sk_shader.h"

class SkGradientShader {
 public:
  // Null for fewer than one colour or a negative radius; one colour gives a colour shader, as
  // do coinciding points (the last colour when clamped, their average when repeated).
  static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor4f colors[], const float pos[], int count,
                                    SkTileMode mode, uint32_t flags = 0, const SkMatrix* localMatrix = nullptr);
  static sk_sp<SkShader> MakeLinear(const SkPoint pts[2], const SkColor colors[], const float pos[], int count,
                                    SkTileMode mode, uint32_t flags = 0, const SkMatrix* localMatrix = nullptr);
  static sk_sp<SkShader> MakeRadial(const SkPoint& center, SkScalar radius, const SkColor4f colors[], const float pos[],
                                    int count, SkTileMode mode, uint32_t flags = 0, const SkMatrix* localMatrix = nullptr);
  static sk_sp<SkShader> MakeTwoPointConical(const SkPoint& start, SkScalar startRadius, const SkPoint& end,
                                             SkScalar endRadius, const SkColor4f colors[], const float pos[], int count,
                                             SkTileMode mode, uint32_t flags = 0,
                                             const SkMatrix* localMatrix = nullptr);
};

// What a gradient is, for inspection and drawing.
class SkGradientShaderNode final : public SkShaderBase {
 public:
  enum class Kind { kLinear, kRadial, kTwoPointConical };
  struct Params {
    Kind kind = Kind::kLinear;
    SkPoint p0, p1;        // linear ends, or the start and end centres
    SkScalar r0 = 0, r1 = 0;
    std::vector<SkColor4f> colors;
    std::vector<float> positions;  // pinned, one a colour
    SkTileMode tile = SkTileMode::kClamp;
    SkMatrix localMatrix;
  };
  explicit SkGradientShaderNode(Params params) : params_(std::move(params)) {}
  const Params& params() const { return params_; }
  cairo_pattern_t* makeCairoPattern(const gfx::ShaderContext& ctx) const override;

 private:
  Params params_;
};
