#pragma once
// Draws another element of the document again, moved by (x, y).
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGUse final : public SkSVGTransformableNode {
 public:
  static sk_sp<SkSVGUse> Make() { return sk_sp<SkSVGUse>(new SkSVGUse()); }
  // The common attributes, then "x", "y" and "xlink:href".
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // "xlink:href" clears the reference; other names change nothing.
  void removeAttribute(const char* name) override;

  const SkSVGLength& getX() const { return x_; }
  const SkSVGLength& getY() const { return y_; }
  const SkSVGIRI& getHref() const { return href_; }

 protected:
  bool onPrepareToRender(SkSVGRenderContext* ctx) const override;
  void onRender(const SkSVGRenderContext& ctx) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGUse() : SkSVGTransformableNode(SkSVGTag::kUse) {}
  SkSVGLength x_, y_;
  SkSVGIRI href_;
};
