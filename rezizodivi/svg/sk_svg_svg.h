#pragma once
// The root of a page (or an inner "svg"): viewport, view box and the page's own data, which
// the element model keeps for the view and the document model but does not use itself.
#include "rezizodivi/svg/sk_svg_length_context.h"
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGSVG final : public SkSVGContainer {
 public:
  enum class Type { kRoot = 0, kInner = 1 };
  static sk_sp<SkSVGSVG> Make(Type type = Type::kRoot) { return sk_sp<SkSVGSVG>(new SkSVGSVG(type)); }

  // The base attributes first, then "camera" (a transform list; taken even when it does not
  // parse) and "createUnixTime" (decimal digits as strtoll reads them).
  bool parseAndSetAttribute(const char* name, const char* value) override;

  // (0, 0) when the width or the height is a percentage.
  SkSize intrinsicSize(const SkSVGLengthContext& lctx) const;

  Type type() const { return type_; }
  const SkSVGLength& getX() const { return x_; }
  const SkSVGLength& getY() const { return y_; }
  const SkSVGLength& getWidth() const { return width_; }
  const SkSVGLength& getHeight() const { return height_; }
  const SkSVGPreserveAspectRatio& getPreserveAspectRatio() const { return par_; }
  const SkTLazy<SkRect>& getViewBox() const { return viewBox_; }
  SkColor getBackgroundColor() const { return background_; }
  bool hasBackgroundColor() const { return backgroundSet_; }
  int64_t getCreateUnixTime() const { return createTime_; }
  const SkMatrix& getCamera() const { return camera_; }

  void setX(const SkSVGLength& v) { x_ = v; }
  void setY(const SkSVGLength& v) { y_ = v; }
  void setWidth(const SkSVGLength& v) { width_ = v; }
  void setHeight(const SkSVGLength& v) { height_ = v; }
  void setPreserveAspectRatio(const SkSVGPreserveAspectRatio& v) { par_ = v; }
  void setViewBox(const SkRect& v) { viewBox_.set(v); }
  void setBackgroundColor(SkColor c) {
    background_ = c;
    backgroundSet_ = true;
  }

  // Where the viewport rectangle's origin is, and the content matrix and viewport size the
  // root gives its children; false when a set view box is empty on a non-empty viewport (the
  // root then draws nothing).
  bool viewportTransform(const SkSVGLengthContext& lctx, SkMatrix* content, SkSize* viewport) const;

 protected:
  void onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) override;
  bool onPrepareToRender(SkSVGRenderContext* ctx) const override;

 private:
  explicit SkSVGSVG(Type type) : SkSVGContainer(SkSVGTag::kSvg), type_(type) {}

  SkSVGLength x_{0};
  SkSVGLength y_{0};
  SkSVGLength width_{100, SkSVGLength::Unit::kPercentage};
  SkSVGLength height_{100, SkSVGLength::Unit::kPercentage};
  SkSVGPreserveAspectRatio par_;
  SkTLazy<SkRect> viewBox_;
  SkColor background_ = SK_ColorWHITE;
  Type type_;
  int64_t createTime_ = 0;
  SkMatrix camera_;
  bool backgroundSet_ = false;
};

// Maps a view box onto a viewport rectangle's size; everything collapses (scale 0) when
// either is empty. The viewport's own origin is not included.
SkMatrix ComputeViewboxMatrix(const SkRect& viewBox, const SkRect& viewPort, SkSVGPreserveAspectRatio par);
