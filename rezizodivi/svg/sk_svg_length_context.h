#pragma once
// Lengths with units to canvas units, against a viewport and a resolution; and the inherited
// presentation properties a render pass starts from.
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/svg/sk_svg_attribute.h"

class SkSVGLengthContext {
 public:
  enum class LengthType { kHorizontal = 0, kVertical = 1, kOther = 2 };
  explicit SkSVGLengthContext(const SkSize& viewport, SkScalar dpi = 90) : viewport_(viewport), dpi_(dpi) {}

  const SkSize& viewPort() const { return viewport_; }
  void setViewPort(const SkSize& viewport) { viewport_ = viewport; }
  SkScalar dpi() const { return dpi_; }

  // em, ex and unknown units are not supported: an error line and 0.
  SkScalar resolve(const SkSVGLength& length, LengthType type) const;
  SkRect resolveRect(const SkSVGLength& x, const SkSVGLength& y, const SkSVGLength& width,
                     const SkSVGLength& height) const;

 private:
  SkSize viewport_;
  SkScalar dpi_;
};

struct SkSVGPresentationContext {
  SkSVGPresentationContext() : fInherited(SkSVGPresentationAttributes::MakeInitial()) {}
  SkSVGPresentationAttributes fInherited;
};
