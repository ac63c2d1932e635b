#pragma once
// A pattern paint server: its tile, recorded from the children of the first pattern along its
// "xlink:href" chain that has children, is repeated under the pattern transform. Attributes on
// a pattern win over those of the patterns it refers to.
#include "platform/gfx/core/sk_t_lazy.h"
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGPattern final : public SkSVGHiddenContainer {
 public:
  struct PatternAttributes {
    SkTLazy<SkSVGLength> fX, fY, fWidth, fHeight;
    SkTLazy<SkMatrix> fPatternTransform;
  };

  static sk_sp<SkSVGPattern> Make() { return sk_sp<SkSVGPattern>(new SkSVGPattern()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;

  // The pattern the href names, or null.
  const SkSVGPattern* hrefTarget(const SkSVGRenderContext& ctx) const;
  // Follows the chain filling the absent attributes; the pattern whose children are drawn. A
  // chain that comes back to a pattern already visited ends there.
  const SkSVGPattern* resolveHref(const SkSVGRenderContext& ctx, PatternAttributes* attrs) const;

  const SkSVGIRI& getHref() const { return href_; }
  const SkTLazy<SkSVGLength>& getX() const { return x_; }
  const SkTLazy<SkSVGLength>& getY() const { return y_; }
  const SkTLazy<SkSVGLength>& getWidth() const { return width_; }
  const SkTLazy<SkSVGLength>& getHeight() const { return height_; }
  const SkTLazy<SkMatrix>& getPatternTransform() const { return transform_; }

 protected:
  bool onAsPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const override;

 private:
  SkSVGPattern() : SkSVGHiddenContainer(SkSVGTag::kPattern) {}
  SkSVGIRI href_;
  SkTLazy<SkSVGLength> x_, y_, width_, height_;
  SkTLazy<SkMatrix> transform_;
};
