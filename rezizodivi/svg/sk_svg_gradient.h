#pragma once
// Paint servers: linear and radial gradients with their stops. They draw nothing where they
// stand; a fill or stroke that names one asks it for a shader. Of a referenced gradient only
// the stops are taken.
#include <vector>

#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/raster/sk_image_info.h"
#include "rezizodivi/svg/sk_svg_node.h"

class SkShader;

class SkSVGStop final : public SkSVGHiddenContainer {
 public:
  static sk_sp<SkSVGStop> Make() { return sk_sp<SkSVGStop>(new SkSVGStop()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  const SkSVGLength& getOffset() const { return offset_; }

 private:
  SkSVGStop() : SkSVGHiddenContainer(SkSVGTag::kStop) {}
  SkSVGLength offset_{0, SkSVGLength::Unit::kPercentage};
};

enum class SkSVGSpreadMethod { kPad = 0, kRepeat = 1, kReflect = 2 };

class SkSVGGradient : public SkSVGHiddenContainer {
 public:
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // The stops' positions (clamped to 0 to 1, in list order) and colours; those of the
  // referenced gradient when this one has none, following the chain until a gradient repeats.
  void collectColorStops(const SkSVGRenderContext& ctx, std::vector<float>* positions,
                         std::vector<SkColor4f>* colors) const;

  const SkSVGIRI& getHref() const { return href_; }
  const SkMatrix& getGradientTransform() const { return transform_; }
  SkSVGSpreadMethod getSpreadMethod() const { return spread_; }
  SkSVGObjectBoundingBoxUnits getGradientUnits() const { return units_; }

 protected:
  explicit SkSVGGradient(SkSVGTag tag) : SkSVGHiddenContainer(tag) { units_.fType = SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox; }
  bool onAsPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const override;
  virtual sk_sp<SkShader> onMakeShader(const SkSVGRenderContext& ctx, const SkColor4f* colors, const float* pos,
                                       int count, SkTileMode tile, const SkMatrix& local) const = 0;
  // Lengths against the unit box for objectBoundingBox units, else the context's.
  SkSVGLengthContext lengthContext(const SkSVGRenderContext& ctx) const;

 private:
  void collect(const SkSVGRenderContext& ctx, std::vector<float>* positions, std::vector<SkColor4f>* colors,
               std::vector<const SkSVGNode*>* visited) const;

  SkSVGIRI href_;
  SkMatrix transform_;
  SkSVGSpreadMethod spread_ = SkSVGSpreadMethod::kPad;
  SkSVGObjectBoundingBoxUnits units_;
};

class SkSVGLinearGradient final : public SkSVGGradient {
 public:
  static sk_sp<SkSVGLinearGradient> Make() { return sk_sp<SkSVGLinearGradient>(new SkSVGLinearGradient()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;

 protected:
  sk_sp<SkShader> onMakeShader(const SkSVGRenderContext& ctx, const SkColor4f* colors, const float* pos, int count,
                               SkTileMode tile, const SkMatrix& local) const override;

 private:
  SkSVGLinearGradient() : SkSVGGradient(SkSVGTag::kLinearGradient) {}
  SkSVGLength x1_{0, SkSVGLength::Unit::kPercentage}, y1_{0, SkSVGLength::Unit::kPercentage};
  SkSVGLength x2_{100, SkSVGLength::Unit::kPercentage}, y2_{0, SkSVGLength::Unit::kPercentage};
};

class SkSVGRadialGradient final : public SkSVGGradient {
 public:
  static sk_sp<SkSVGRadialGradient> Make() { return sk_sp<SkSVGRadialGradient>(new SkSVGRadialGradient()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;

 protected:
  sk_sp<SkShader> onMakeShader(const SkSVGRenderContext& ctx, const SkColor4f* colors, const float* pos, int count,
                               SkTileMode tile, const SkMatrix& local) const override;

 private:
  SkSVGRadialGradient() : SkSVGGradient(SkSVGTag::kRadialGradient) {}
  SkSVGLength cx_{50, SkSVGLength::Unit::kPercentage}, cy_{50, SkSVGLength::Unit::kPercentage};
  SkSVGLength r_{50, SkSVGLength::Unit::kPercentage};
  SkTLazy<SkSVGLength> fx_, fy_;
};
