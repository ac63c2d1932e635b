/*
 * Declares a node class for each filter primitive and light source, which holds the parsed
 * attributes until a filter graph is built. Attributes arrive first through parseAndSetAttribute;
 * later SkSVGFilter::buildFilterDAG visits the primitives in order and asks each for its
 * subregion, its colour space and then its filter, which ends in onMakeImageFilter. getInputs ties
 * a primitive to the graph, since the base class reads it to work out the default subregion. The
 * two lighting primitives share a base class with one virtual method per light type. Concrete
 * classes are created through Make, which puts the new node straight into a reference-counted
 * pointer.
 */
#pragma once
// The filter primitives and light sources. Each primitive turns its attributes and inputs into
// one image filter; values the Filter Effects standard calls errors (negative deviations or
// radii, odd octave counts) are passed on, and the evaluator bounds what they cost.
#include "platform/gfx/core/sk_t_lazy.h"
#include "platform/gfx/geom/sk_blend_mode.h"
#include "rezizodivi/svg/sk_svg_filter.h"

enum class SkColorChannel;

class SkSVGFeBlend final : public SkSVGFe {
 public:
  enum class Mode { kNormal, kMultiply, kScreen, kDarken, kLighten };
  static sk_sp<SkSVGFeBlend> Make() { return sk_sp<SkSVGFeBlend>(new SkSVGFeBlend()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // Listing both inputs matters beyond the blend itself: resolveFilterSubregion joins the
  // subregions of what is returned here. Two named results spanning x 0 to 10 and 20 to 30 give a
  // default span of 0 to 30.
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn(), in2_}; }
  Mode getMode() const { return mode_; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeBlend() : SkSVGFe(SkSVGTag::kFeBlend) {}
  Mode mode_ = Mode::kNormal;
  // Starts as kUnspecified, which the filter context resolves to the previous result, so a missing
  // in2 falls back the same way as a missing in.
  SkSVGFeInputType in2_;
};

class SkSVGFeColorMatrix final : public SkSVGFe {
 public:
  // By the standard kMatrix takes 20 numbers, kSaturate and kHueRotate take one, and
  // kLuminanceToAlpha takes none.
  enum class Type { kMatrix, kSaturate, kHueRotate, kLuminanceToAlpha };
  static sk_sp<SkSVGFeColorMatrix> Make() { return sk_sp<SkSVGFeColorMatrix>(new SkSVGFeColorMatrix()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn()}; }
  // Row-major 4 x 5, the fifth column in 0 to 1.
  std::vector<float> makeMatrixForType() const;
  // Empty until the attribute is set. Type and values are separate attributes that can arrive in
  // either order, so compare the size with what the type needs before indexing.
  const std::vector<SkScalar>& getValues() const { return values_; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeColorMatrix() : SkSVGFe(SkSVGTag::kFeColorMatrix) {}
  Type type_ = Type::kMatrix;
  std::vector<SkScalar> values_;
};

class SkSVGFeComposite final : public SkSVGFe {
 public:
  // The first five are Porter-Duff modes. kArithmetic is not one of them: the standard defines it
  // as a sum weighted by four coefficients.
  enum class Operator { kOver, kIn, kOut, kAtop, kXor, kArithmetic };
  static sk_sp<SkSVGFeComposite> Make() { return sk_sp<SkSVGFeComposite>(new SkSVGFeComposite()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn(), in2_}; }
  Operator getOperator() const { return op_; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeComposite() : SkSVGFe(SkSVGTag::kFeComposite) {}
  SkSVGFeInputType in2_;
  float k_[4] = {0, 0, 0, 0};
  Operator op_ = Operator::kOver;
};

class SkSVGFeDisplacementMap final : public SkSVGFe {
 public:
  static sk_sp<SkSVGFeDisplacementMap> Make() { return sk_sp<SkSVGFeDisplacementMap>(new SkSVGFeDisplacementMap()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn(), in2_}; }
  // The displaced image keeps its own colour space.
  SkSVGColorspace resolveColorspace(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const override;

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeDisplacementMap() : SkSVGFe(SkSVGTag::kFeDisplacementMap) {}
  SkSVGFeInputType in2_;
  // Channel indices in R, G, B, A order, one per axis; alpha drives both axes when no selector is
  // given.
  int xChannel_ = 3, yChannel_ = 3;  // A
  // The standard moves a lookup by scale times (channel - 0.5): at scale 20 a channel of 1 shifts
  // it by 10 and a channel of 0.5 leaves it in place. The default of 0 displaces nothing.
  float scale_ = 0;
};

class SkSVGFeFlood final : public SkSVGFe {
 public:
  static sk_sp<SkSVGFeFlood> Make() { return sk_sp<SkSVGFeFlood>(new SkSVGFeFlood()); }
  // With no input whose extent could be taken over, resolveFilterSubregion starts from the whole
  // filter region.
  std::vector<SkSVGFeInputType> getInputs() const override { return {}; }
  SkColor resolveFloodColor(const SkSVGRenderContext& ctx) const;

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeFlood() : SkSVGFe(SkSVGTag::kFeFlood) {}
};

class SkSVGFeGaussianBlur final : public SkSVGFe {
 public:
  static sk_sp<SkSVGFeGaussianBlur> Make() { return sk_sp<SkSVGFeGaussianBlur>(new SkSVGFeGaussianBlur()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn()}; }
  SkVector getStdDeviation() const { return std_; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeGaussianBlur() : SkSVGFe(SkSVGTag::kFeGaussianBlur) {}
  // Kept per axis, so a blur can be wider than it is tall; both stay 0 until the attribute is
  // parsed.
  SkVector std_{0, 0};
};

class SkSVGFeImage final : public SkSVGFe {
 public:
  static sk_sp<SkSVGFeImage> Make() { return sk_sp<SkSVGFeImage>(new SkSVGFeImage()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // An image element brings its own content and reads nothing from the graph, so an "in" attribute
  // is still parsed by the base class but does not influence the subregion.
  std::vector<SkSVGFeInputType> getInputs() const override { return {}; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeImage() : SkSVGFe(SkSVGTag::kFeImage) {}
  SkSVGIRI href_;
  SkSVGPreserveAspectRatio par_;
};

class SkSVGFeMorphology final : public SkSVGFe {
 public:
  // Erosion takes the minimum of each channel over the window and dilation the maximum, so the
  // first thins opaque shapes and the second thickens them.
  enum class Operator { kErode, kDilate };
  static sk_sp<SkSVGFeMorphology> Make() { return sk_sp<SkSVGFeMorphology>(new SkSVGFeMorphology()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn()}; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeMorphology() : SkSVGFe(SkSVGTag::kFeMorphology) {}
  Operator op_ = Operator::kErode;
  SkVector radius_{0, 0};
};

class SkSVGFeOffset final : public SkSVGFe {
 public:
  static sk_sp<SkSVGFeOffset> Make() { return sk_sp<SkSVGFeOffset>(new SkSVGFeOffset()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // The default subregion is that of the input and is not moved along with the offset, because
  // resolveFilterSubregion looks only at inputs and at the x, y, width and height attributes.
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn()}; }
  float getDx() const { return dx_; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeOffset() : SkSVGFe(SkSVGTag::kFeOffset) {}
  float dx_ = 0, dy_ = 0;
};

class SkSVGFeTurbulence final : public SkSVGFe {
 public:
  enum class Type { kFractalNoise, kTurbulence };
  static sk_sp<SkSVGFeTurbulence> Make() { return sk_sp<SkSVGFeTurbulence>(new SkSVGFeTurbulence()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {}; }
  SkVector getBaseFrequency() const { return baseFrequency_; }

 protected:
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;

 private:
  SkSVGFeTurbulence() : SkSVGFe(SkSVGTag::kFeTurbulence) {}
  SkVector baseFrequency_{0, 0};
  // By the standard each octave doubles the frequency and halves the amplitude: a base frequency
  // of 0.05 with 3 octaves sums noise at 0.05, 0.1 and 0.2. The work per pixel therefore grows
  // with this count.
  int32_t numOctaves_ = 1;
  float seed_ = 0;
  Type type_ = Type::kTurbulence;
};

// Base of the lights. It derives from the hidden container and not from SkSVGFe, and
// IsFilterEffect does not list the light tags, so a light placed directly under a filter element
// is skipped when the graph is built.
class SkSVGFeLightSource : public SkSVGHiddenContainer {
 protected:
  explicit SkSVGFeLightSource(SkSVGTag tag) : SkSVGHiddenContainer(tag) {}
};

class SkSVGFeDistantLight final : public SkSVGFeLightSource {
 public:
  static sk_sp<SkSVGFeDistantLight> Make() { return sk_sp<SkSVGFeDistantLight>(new SkSVGFeDistantLight()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  SkPoint3 computeDirection() const;

 private:
  SkSVGFeDistantLight() : SkSVGFeLightSource(SkSVGTag::kFeDistantLight) {}
  // Angles as written, which the standard gives in degrees; they need converting to radians before
  // use with the C++ trigonometric functions.
  float azimuth_ = 0, elevation_ = 0;
};

class SkSVGFePointLight final : public SkSVGFeLightSource {
 public:
  static sk_sp<SkSVGFePointLight> Make() { return sk_sp<SkSVGFePointLight>(new SkSVGFePointLight()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // The coordinates as parsed. They are still in primitive units, so they have to pass through
  // SkSVGFeLighting::resolveXYZ before they can be compared with positions in the image.
  SkPoint3 location() const { return {x_, y_, z_}; }

 private:
  SkSVGFePointLight() : SkSVGFeLightSource(SkSVGTag::kFePointLight) {}
  float x_ = 0, y_ = 0, z_ = 0;
};

class SkSVGFeSpotLight final : public SkSVGFeLightSource {
 public:
  static sk_sp<SkSVGFeSpotLight> Make() { return sk_sp<SkSVGFeSpotLight>(new SkSVGFeSpotLight()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  SkPoint3 location() const { return {x_, y_, z_}; }
  SkPoint3 pointsAt() const { return {px_, py_, pz_}; }
  float specularExponent() const { return specularExponent_; }
  // Optional, because an absent angle and an angle of 0 differ: without one the standard applies
  // no cone limit at all. Test isValid() before reading the value.
  const SkTLazy<float>& limitingConeAngle() const { return limitingConeAngle_; }

 private:
  SkSVGFeSpotLight() : SkSVGFeLightSource(SkSVGTag::kFeSpotLight) {}
  // This exponent focuses the beam around the axis from the location to the target. It is separate
  // from the exponent of SkSVGFeSpecularLighting, which describes the surface.
  float x_ = 0, y_ = 0, z_ = 0, px_ = 0, py_ = 0, pz_ = 0, specularExponent_ = 1;
  SkTLazy<float> limitingConeAngle_;
};

// Common part of the diffuse and specular primitives. The surface attributes, the light colour and
// the mapping of light points live here, while subclasses supply the reflection model through one
// pure virtual method per light type. A new light type needs a new method here and an
// implementation in both subclasses.
class SkSVGFeLighting : public SkSVGFe {
 public:
  bool parseAndSetAttribute(const char* name, const char* value) override;
  std::vector<SkSVGFeInputType> getInputs() const override { return {getIn()}; }

 protected:
  explicit SkSVGFeLighting(SkSVGTag tag) : SkSVGFe(tag) {}
  sk_sp<SkImageFilter> onMakeImageFilter(const SkSVGRenderContext&, const SkSVGFilterContext&) const override;
  virtual sk_sp<SkImageFilter> makeDistantLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                                const SkSVGFeDistantLight*) const = 0;
  virtual sk_sp<SkImageFilter> makePointLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                              const SkSVGFePointLight*) const = 0;
  virtual sk_sp<SkImageFilter> makeSpotLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                             const SkSVGFeSpotLight*) const = 0;
  // The light's colour, the light-colour warning and white when it has no value.
  SkColor resolveLightingColor(const SkSVGRenderContext& ctx) const;
  // A light point mapped by the primitive units.
  SkPoint3 resolveXYZ(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx, SkPoint3 p) const;
  // The input's alpha is read as a height map and multiplied by this: with a scale of 5, an alpha
  // of 0.5 stands 2.5 high.
  float surfaceScale_ = 1;
  // Unset is kept apart from a written value, since the standard leaves the sampling distance to
  // the implementation when the attribute is absent.
  SkTLazy<SkVector> kernelUnitLength_;
};

class SkSVGFeDiffuseLighting final : public SkSVGFeLighting {
 public:
  static sk_sp<SkSVGFeDiffuseLighting> Make() { return sk_sp<SkSVGFeDiffuseLighting>(new SkSVGFeDiffuseLighting()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;

 protected:
  sk_sp<SkImageFilter> makeDistantLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                        const SkSVGFeDistantLight*) const override;
  sk_sp<SkImageFilter> makePointLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                      const SkSVGFePointLight*) const override;
  sk_sp<SkImageFilter> makeSpotLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                     const SkSVGFeSpotLight*) const override;

 private:
  SkSVGFeDiffuseLighting() : SkSVGFeLighting(SkSVGTag::kFeDiffuseLighting) {}
  // Multiplies the cosine between the surface normal and the light direction, so at 1 a surface
  // facing the light returns the light's full colour.
  float diffuseConstant_ = 1;
};

class SkSVGFeSpecularLighting final : public SkSVGFeLighting {
 public:
  static sk_sp<SkSVGFeSpecularLighting> Make() { return sk_sp<SkSVGFeSpecularLighting>(new SkSVGFeSpecularLighting()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;

 protected:
  sk_sp<SkImageFilter> makeDistantLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                        const SkSVGFeDistantLight*) const override;
  sk_sp<SkImageFilter> makePointLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                      const SkSVGFePointLight*) const override;
  sk_sp<SkImageFilter> makeSpotLight(const SkSVGRenderContext&, const SkSVGFilterContext&,
                                     const SkSVGFeSpotLight*) const override;

 private:
  SkSVGFeSpecularLighting() : SkSVGFeLighting(SkSVGTag::kFeSpecularLighting) {}
  // The exponent narrows the highlight: where the cosine between normal and half vector is 0.9, an
  // exponent of 1 keeps 0.9 while 20 leaves about 0.12. The constant then scales the result.
  float specularConstant_ = 1, specularExponent_ = 1;
};
