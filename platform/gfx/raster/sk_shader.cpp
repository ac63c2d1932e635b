/*
 * Builds colour filters as small immutable trees and evaluates them on one colour at a time. The
 * factories return nodes from the unnamed namespace as plain SkColorFilter pointers;
 * SkApplyColorFilter finds the node again by a cast, and a Compose node calls back into it for its
 * two children.
 */
#include "platform/gfx/raster/sk_shader.h"

#include <cmath>

namespace {

class Luma final : public SkColorFilterNode {
 public:
  Kind kind() const override { return Kind::kLuma; }
  SkColor4f filterColor4f(const SkColor4f& c) const override {
    float luma = 0.2126f * c.fR + 0.7152f * c.fG + 0.0722f * c.fB;
    // The clamp keeps alpha in 0 to 1. Opaque blue gives 0.0722, about 18 of 255.
    return {0, 0, 0, std::fmin(std::fmax(luma * c.fA, 0.f), 1.f)};
  }
};

class Compose final : public SkColorFilterNode {
 public:
  Compose(sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner) : outer_(std::move(outer)), inner_(std::move(inner)) {}
  Kind kind() const override { return Kind::kCompose; }
  SkColor4f filterColor4f(const SkColor4f& c) const override {
    return SkApplyColorFilter(outer_.get(), SkApplyColorFilter(inner_.get(), c));
  }
  const SkColorFilter* outer() const { return outer_.get(); }
  const SkColorFilter* inner() const { return inner_.get(); }

 private:
  sk_sp<SkColorFilter> outer_, inner_;
};

float toSRGB(float v) {
  // Clamping first keeps pow away from negative bases, which would give NaN. 0.5 linear becomes
  // about 0.735 here, and toLinear brings it back.
  v = std::fmin(std::fmax(v, 0.f), 1.f);
  return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}
float toLinear(float v) {
  v = std::fmin(std::fmax(v, 0.f), 1.f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

class Transfer final : public SkColorFilterNode {
 public:
  explicit Transfer(bool toSrgb) : toSrgb_(toSrgb) {}
  Kind kind() const override { return toSrgb_ ? Kind::kLinearToSRGB : Kind::kSRGBToLinear; }
  SkColor4f filterColor4f(const SkColor4f& c) const override {
    auto f = toSrgb_ ? toSRGB : toLinear;
    // Alpha is coverage, not light, so the curve leaves it alone.
    return {f(c.fR), f(c.fG), f(c.fB), c.fA};
  }

 private:
  bool toSrgb_;
};

}  // namespace

sk_sp<SkShader> SkShaders::Color(SkColor color) { return sk_make_sp<SkColorShader>(SkColor4f::FromColor(color)); }
sk_sp<SkShader> SkShaders::Color(const SkColor4f& color) { return sk_make_sp<SkColorShader>(color); }

sk_sp<SkColorFilter> SkLumaColorFilter::Make() { return sk_make_sp<Luma>(); }

sk_sp<SkColorFilter> SkColorFilters::Compose(sk_sp<SkColorFilter> outer, sk_sp<SkColorFilter> inner) {
  // With one filter missing the other is returned as it is, and with both missing the result is
  // null.
  if (!outer) return inner;
  if (!inner) return outer;
  // The leading :: picks the class; a bare Compose would name this function.
  return sk_make_sp<::Compose>(std::move(outer), std::move(inner));
}
sk_sp<SkColorFilter> SkColorFilters::LinearToSRGBGamma() { return sk_make_sp<Transfer>(true); }
sk_sp<SkColorFilter> SkColorFilters::SRGBToLinearGamma() { return sk_make_sp<Transfer>(false); }

SkColor4f SkApplyColorFilter(const SkColorFilter* filter, const SkColor4f& c) {
  // The cast gives null for a null filter as well, so no filter means no change.
  auto* node = dynamic_cast<const SkColorFilterNode*>(filter);
  return node ? node->filterColor4f(c) : c;
}
