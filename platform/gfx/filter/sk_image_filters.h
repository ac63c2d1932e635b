/*
 * Builds graphs of filter nodes and lets a layer run them. A static factory takes parameters and
 * input filters and hands back one node holding references to those inputs. A node has no setters
 * and its inputs must exist before it does, so a graph cannot loop back on itself, and one node
 * may feed several others. Through the runner interface, requiredInput turns a wanted output
 * rectangle into the layer area to supply, and run computes pixels for such a rectangle; both work
 * in layer pixels.
 */
#pragma once
// Image filters as inspectable nodes (a kind, its parameters and its inputs; a null input is
// the filtered layer itself) with one evaluator (image_filter_eval.cpp), which the canvas runs
// when a layer whose paint carries a filter is restored. Everything is computed in layer
// pixels: offsets, deviations, radii, scales, lights and crop rectangles are mapped from the
// element's space by the layer's matrix.
#include <optional>
#include <vector>

#include "platform/gfx/geom/sk_blend_mode.h"
#include "platform/gfx/geom/sk_paint.h"
#include "platform/gfx/raster/image_filter_layer.h"
#include "platform/gfx/raster/sk_image.h"
#include "platform/gfx/raster/sk_shader.h"

enum class SkColorChannel { kR, kG, kB, kA };

class SkImageFilterNode final : public gfx::ImageFilterRunner {
 public:
  enum class Kind {
    kArithmetic, kBlend, kBlur, kColorFilter, kDisplacementMap, kShader, kImage, kMerge, kDilate, kErode, kOffset,
    kPaint, kDiffuseLighting, kSpecularLighting,
  };
  // Tells which points in Params matter to the two lighting kinds: a distant light is given by a
  // direction, a point light by a location, a spot light by a location and a target.
  enum class Light { kDistant, kPoint, kSpot };
  // One flat record serves all kinds, so a field has meaning only together with the node's kind.
  // The defaults stand for whatever a kind does not use; they are not a sign that a parameter was
  // set.
  struct Params {
    SkBlendMode blend = SkBlendMode::kSrcOver;
    float k[4] = {0, 0, 0, 0};
    bool enforcePremul = true;
    SkVector sigma{0, 0};       // blur
    SkTileMode tile = SkTileMode::kDecal;
    sk_sp<SkColorFilter> colorFilter;
    SkColorChannel xChannel = SkColorChannel::kA, yChannel = SkColorChannel::kA;
    float scale = 0;            // displacement
    sk_sp<SkShader> shader;
    bool dither = false;
    sk_sp<SkImage> image;
    SkRect src = SkRect::MakeEmpty(), dst = SkRect::MakeEmpty();
    SkSamplingOptions sampling;
    SkVector radius{0, 0};      // morphology
    SkVector offset{0, 0};
    SkPaint paint;
    Light light = Light::kDistant;
    SkPoint3 location{0, 0, 0}, direction{0, 0, 0}, target{0, 0, 0};
    float falloffExponent = 1, cutoffAngle = 180;
    SkColor lightColor = SK_ColorWHITE;
    float surfaceScale = 1, lightConstant = 1, shininess = 1;
  };

  // Takes params and inputs by value and moves them in, so a caller that passes temporaries pays
  // for no copy and no extra reference counts. The node then shares ownership of its inputs for
  // its whole life.
  SkImageFilterNode(Kind kind, Params params, std::vector<sk_sp<SkImageFilter>> inputs, std::optional<SkRect> crop)
      : kind_(kind), params_(std::move(params)), inputs_(std::move(inputs)), crop_(crop) {}
  Kind kind() const { return kind_; }
  const Params& params() const { return params_; }
  // Null entries are the filtered layer itself.
  const std::vector<sk_sp<SkImageFilter>>& inputs() const { return inputs_; }
  // Gives null both for an index past the end and for a null entry, so a caller that must tell a
  // missing input from the layer itself has to look at inputs().size(). The cast is unchecked: it
  // relies on each input being an SkImageFilterNode. The pointer is borrowed and lives as long as
  // this node keeps the input.
  const SkImageFilterNode* input(size_t i) const {
    return i < inputs_.size() ? static_cast<const SkImageFilterNode*>(inputs_[i].get()) : nullptr;
  }
  // Absent: unbounded.
  const std::optional<SkRect>& crop() const { return crop_; }

  SkIRect requiredInput(const SkIRect& output, const SkMatrix& layerMatrix) const override;
  bool run(const gfx::FilterLayer& layer, const SkIRect& output, gfx::FilterResult* result) const override;

 private:
  Kind kind_;
  Params params_;
  std::vector<sk_sp<SkImageFilter>> inputs_;
  std::optional<SkRect> crop_;
};

class SkImageFilters {
 public:
  // No rectangle: unbounded.
  struct CropRect {
    // The constructors are implicit so that a factory call can pass a rectangle, a pointer to one,
    // or nothing. A null pointer means unbounded, whereas an empty rectangle is still a crop,
    // because the optional then holds a value.
    CropRect() = default;
    CropRect(const SkRect& r) : rect(r) {}
    CropRect(const SkRect* r) : rect(r ? std::optional<SkRect>(*r) : std::nullopt) {}
    std::optional<SkRect> rect;
  };
  using Filter = sk_sp<SkImageFilter>;

  // The background comes before the foreground here and in Blend. k2 weighs the foreground: with
  // (0, 1, 0, 0) the result is the foreground alone.
  static Filter Arithmetic(float k1, float k2, float k3, float k4, bool enforcePMColor, Filter background,
                           Filter foreground, const CropRect& crop = {});
  static Filter Blend(SkBlendMode mode, Filter background, Filter foreground = nullptr, const CropRect& crop = {});
  static Filter Blur(float sigmaX, float sigmaY, SkTileMode tile, Filter input, const CropRect& crop = {});
  static Filter ColorFilter(sk_sp<SkColorFilter> cf, Filter input, const CropRect& crop = {});
  static Filter DisplacementMap(SkColorChannel xChannel, SkColorChannel yChannel, float scale, Filter displacement,
                                Filter color, const CropRect& crop = {});
  // Shader, Image and Paint take no input filter: they produce pixels themselves, and a shader
  // node reports an empty required input.
  static Filter Shader(sk_sp<SkShader> shader, bool dither, const CropRect& crop = {});
  static Filter Image(sk_sp<SkImage> image, const SkRect& src, const SkRect& dst, const SkSamplingOptions& sampling);
  // Later entries lie on top of earlier ones, and a null entry puts the layer itself at that place
  // in the stack.
  static Filter Merge(Filter* filters, int count, const CropRect& crop = {});
  static Filter Dilate(float radiusX, float radiusY, Filter input, const CropRect& crop = {});
  static Filter Erode(float radiusX, float radiusY, Filter input, const CropRect& crop = {});
  static Filter Offset(float dx, float dy, Filter input, const CropRect& crop = {});
  static Filter Paint(const SkPaint& paint, const CropRect& crop = {});
  static Filter DistantLitDiffuse(const SkPoint3& direction, SkColor lightColor, float surfaceScale, float kd,
                                  Filter input, const CropRect& crop = {});
  static Filter PointLitDiffuse(const SkPoint3& location, SkColor lightColor, float surfaceScale, float kd,
                                Filter input, const CropRect& crop = {});
  static Filter SpotLitDiffuse(const SkPoint3& location, const SkPoint3& target, float falloffExponent,
                               float cutoffAngle, SkColor lightColor, float surfaceScale, float kd, Filter input,
                               const CropRect& crop = {});
  static Filter DistantLitSpecular(const SkPoint3& direction, SkColor lightColor, float surfaceScale, float ks,
                                   float shininess, Filter input, const CropRect& crop = {});
  static Filter PointLitSpecular(const SkPoint3& location, SkColor lightColor, float surfaceScale, float ks,
                                 float shininess, Filter input, const CropRect& crop = {});
  static Filter SpotLitSpecular(const SkPoint3& location, const SkPoint3& target, float falloffExponent,
                                float cutoffAngle, SkColor lightColor, float surfaceScale, float ks, float shininess,
                                Filter input, const CropRect& crop = {});
};

namespace gfx {
// The separable blur the evaluator runs (premultiplied RGBA floats, rows of width), exposed for
// its benchmark: sigma below 2 a Gaussian kernel, above three box passes.
void BlurPlanes(std::vector<float>* rgba, int width, int height, float sigmaX, float sigmaY);
}  // namespace gfx
