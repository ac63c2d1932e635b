#pragma once
// How a shape is drawn: colour, style, stroke geometry and the effects and shaders a draw
// applies. Stroke width 0 is a hairline (one device pixel whatever the transform).
#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/geom/sk_blend_mode.h"
#include "platform/gfx/geom/sk_path_effect.h"

class SkPaint {
 public:
  enum Style { kFill_Style, kStroke_Style, kStrokeAndFill_Style };
  enum Cap { kButt_Cap, kRound_Cap, kSquare_Cap };
  enum Join { kMiter_Join, kRound_Join, kBevel_Join };

  SkPaint() = default;
  explicit SkPaint(const SkColor4f& color) : color_(color) {}

  SkColor getColor() const { return color_.toSkColor(); }
  SkColor4f getColor4f() const { return color_; }
  void setColor(SkColor c) { color_ = SkColor4f::FromColor(c); }
  void setColor(const SkColor4f& c) { color_ = c; }
  uint8_t getAlpha() const { return uint8_t(SkScalarRoundToInt(std::fmin(std::fmax(color_.fA, 0.f), 1.f) * 255)); }
  float getAlphaf() const { return color_.fA; }
  void setAlpha(unsigned a) { color_.fA = float(a & 0xFF) / 255; }
  void setAlphaf(float a) { color_.fA = std::fmin(std::fmax(a, 0.f), 1.f); }
  void setARGB(unsigned a, unsigned r, unsigned g, unsigned b) { setColor(SkColorSetARGB(a, r, g, b)); }

  bool isAntiAlias() const { return antiAlias_; }
  void setAntiAlias(bool aa) { antiAlias_ = aa; }
  Style getStyle() const { return style_; }
  void setStyle(Style s) { style_ = s; }
  void setStroke(bool stroke) { style_ = stroke ? kStroke_Style : kFill_Style; }
  SkScalar getStrokeWidth() const { return strokeWidth_; }
  // Negative widths are ignored.
  void setStrokeWidth(SkScalar w) {
    if (w >= 0) strokeWidth_ = w;
  }
  SkScalar getStrokeMiter() const { return miter_; }
  void setStrokeMiter(SkScalar m) {
    if (m >= 0) miter_ = m;
  }
  Cap getStrokeCap() const { return cap_; }
  void setStrokeCap(Cap c) { cap_ = c; }
  Join getStrokeJoin() const { return join_; }
  void setStrokeJoin(Join j) { join_ = j; }
  SkBlendMode getBlendMode_or(SkBlendMode) const { return blend_; }
  SkBlendMode getBlendMode() const { return blend_; }
  void setBlendMode(SkBlendMode m) { blend_ = m; }

  SkPathEffect* getPathEffect() const { return pathEffect_.get(); }
  sk_sp<SkPathEffect> refPathEffect() const { return pathEffect_; }
  void setPathEffect(sk_sp<SkPathEffect> e) { pathEffect_ = std::move(e); }
  SkShader* getShader() const { return shader_.get(); }
  sk_sp<SkShader> refShader() const { return shader_; }
  void setShader(sk_sp<SkShader> s) { shader_ = std::move(s); }
  SkColorFilter* getColorFilter() const { return colorFilter_.get(); }
  sk_sp<SkColorFilter> refColorFilter() const { return colorFilter_; }
  void setColorFilter(sk_sp<SkColorFilter> f) { colorFilter_ = std::move(f); }
  SkImageFilter* getImageFilter() const { return imageFilter_.get(); }
  sk_sp<SkImageFilter> refImageFilter() const { return imageFilter_; }
  void setImageFilter(sk_sp<SkImageFilter> f) { imageFilter_ = std::move(f); }
  SkMaskFilter* getMaskFilter() const { return maskFilter_.get(); }
  void setMaskFilter(sk_sp<SkMaskFilter> f) { maskFilter_ = std::move(f); }

  // The area the paint covers for src: the path effect applied, then the stroke outlined.
  // True when dst is to be filled; false when it is a hairline to be drawn as lines.
  // resScale is how much the result will be enlarged on the device: curves and round joins
  // are flattened within 0.25 / resScale units (so 0.01 gives a coarse, cheap outline).
  bool getFillPath(const SkPath& src, SkPath* dst, const SkRect* cull = nullptr, SkScalar resScale = 1) const;

 private:
  SkColor4f color_{0, 0, 0, 1};
  SkScalar strokeWidth_ = 0;
  SkScalar miter_ = 4;
  Style style_ = kFill_Style;
  Cap cap_ = kButt_Cap;
  Join join_ = kMiter_Join;
  SkBlendMode blend_ = SkBlendMode::kSrcOver;
  bool antiAlias_ = false;
  sk_sp<SkPathEffect> pathEffect_;
  sk_sp<SkShader> shader_;
  sk_sp<SkColorFilter> colorFilter_;
  sk_sp<SkImageFilter> imageFilter_;
  sk_sp<SkMaskFilter> maskFilter_;
};
