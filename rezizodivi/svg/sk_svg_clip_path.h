#pragma once
// Content used only through references: the outline "clip-path" clips to, the luminance mask
// "mask" applies, and the outline a line stamps at its end (the arrow head).
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGClipPath final : public SkSVGHiddenContainer {
 public:
  static sk_sp<SkSVGClipPath> Make() { return sk_sp<SkSVGClipPath>(new SkSVGClipPath()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // The children's outlines, in the units of the element being clipped.
  SkPath resolveClip(const SkSVGRenderContext& ctx) const;
  SkSVGObjectBoundingBoxUnits clipPathUnits() const { return units_; }

 private:
  SkSVGClipPath() : SkSVGHiddenContainer(SkSVGTag::kClipPath) {}
  SkSVGObjectBoundingBoxUnits units_;
};

class SkSVGMask final : public SkSVGHiddenContainer {
 public:
  static sk_sp<SkSVGMask> Make() { return sk_sp<SkSVGMask>(new SkSVGMask()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  SkRect bounds(const SkSVGRenderContext& ctx) const;
  // Draws the content's luminance as alpha into the layer the context opened for the mask.
  void renderMask(const SkSVGRenderContext& ctx) const;

 private:
  SkSVGMask() : SkSVGHiddenContainer(SkSVGTag::kMask) { contentUnits_.fType = SkSVGObjectBoundingBoxUnits::Type::kUserSpaceOnUse; }
  SkSVGLength x_{-10, SkSVGLength::Unit::kPercentage};
  SkSVGLength y_{-10, SkSVGLength::Unit::kPercentage};
  SkSVGLength width_{120, SkSVGLength::Unit::kPercentage};
  SkSVGLength height_{120, SkSVGLength::Unit::kPercentage};
  SkSVGObjectBoundingBoxUnits units_{SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox};
  SkSVGObjectBoundingBoxUnits contentUnits_;
};

class SkSVGMarker final : public SkSVGHiddenContainer {
 public:
  static sk_sp<SkSVGMarker> Make() { return sk_sp<SkSVGMarker>(new SkSVGMarker()); }
  bool parseAndSetAttribute(const char* name, const char* value) override;
  const SkSVGLength& markerWidth() const { return markerWidth_; }
  const SkSVGLength& markerHeight() const { return markerHeight_; }
  const SkString& markerUnits() const { return markerUnits_; }
  const SkSVGLength& refX() const { return refX_; }
  const SkSVGLength& refY() const { return refY_; }
  const SkRect& viewBox() const { return viewBox_; }
  const SkString& orient() const { return orient_; }

 protected:
  // The children's outlines added together, moved to the reference point, fitted into the
  // marker box and scaled by the stroke width; empty without a marker size.
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGMarker() : SkSVGHiddenContainer(SkSVGTag::kMarker) {}
  SkSVGLength markerWidth_{0};
  SkSVGLength markerHeight_{0};
  SkString markerUnits_{"strokeWidth"};
  SkSVGLength refX_{0};
  SkSVGLength refY_{0};
  SkRect viewBox_ = SkRect::MakeEmpty();
  SkString orient_{"auto"};
};
