#pragma once
// Shaders and colour filters as inspectable trees: each node says what it is, and one
// evaluator (filterColor4f) applies a filter tree to a colour.
#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_path_effect.h"

typedef struct _cairo_pattern cairo_pattern_t;

namespace gfx {
// What a shader is drawn for: the matrix from user space to the pixels being drawn, the
// pixels the draw may touch, and the paint's alpha, which the pattern carries.
struct ShaderContext {
  SkMatrix ctm;
  SkIRect pixelBounds;
  float alpha = 1;
};
}  // namespace gfx

// Shaders that the raster layer draws through a Cairo pattern (gradients, pictures, noise).
class SkShaderBase : public SkShader {
 public:
  // A new pattern in the draw's user space, which the caller destroys; null when the shader
  // draws nothing.
  virtual cairo_pattern_t* makeCairoPattern(const gfx::ShaderContext& ctx) const = 0;
};

class SkColorShader final : public SkShader {
 public:
  explicit SkColorShader(const SkColor4f& c) : color_(c) {}
  const SkColor4f& color() const { return color_; }

 private:
  SkColor4f color_;
};

namespace SkShaders {
sk_sp<SkShader> Color(SkColor color);
sk_sp<SkShader> Color(const SkColor4f& color);
}  // namespace SkShaders

// The colour filters the element model uses: luminance to alpha (masks), composition, and the
// sRGB transfer curve in both directions (linearRGB filter regions).
class SkColorFilterNode : public SkColorFilter {
 public:
  enum class Kind { kLuma, kCompose, kLinearToSRGB, kSRGBToLinear, kMatrix };
  virtual Kind kind() const = 0;
  // Unpremultiplied in and out.
  virtual SkColor4f filterColor4f(const SkColor4f& c) const = 0;
};

class SkLumaColorFilter {
 public:
  // Alpha becomes the luminance (0.2126 R + 0.7152 G + 0.0722 B) times alpha; colour black.
  static sk_sp<SkColorFilter> Make();
};

namespace SkColorFilters {
// inner applies first; null when either is null... or the one that is not.
sk_sp<SkColorFilter> Compose(sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner);
sk_sp<SkColorFilter> LinearToSRGBGamma();
sk_sp<SkColorFilter> SRGBToLinearGamma();
}  // namespace SkColorFilters

// Applies any filter of this library to a colour; other filters leave it unchanged.
SkColor4f SkApplyColorFilter(const SkColorFilter* filter, const SkColor4f& c);
