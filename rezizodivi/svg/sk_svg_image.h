#pragma once
// A raster picture or a nested SVG document placed on a page: from a data URI, or from the
// resource server ("mqz://res...") through the image transceiver's cache. The content is
// loaded at the first render that finds it and then stays, whatever later attribute changes
// say: the document model moves and scales pictures through their transform.
#include "platform/gfx/raster/sk_font_mgr.h"
#include "platform/gfx/raster/sk_image.h"
#include "rezizodivi/svg/sk_svg_dom.h"

class SkSVGImage final : public SkSVGTransformableNode {
 public:
  struct ImageInfo {
    sk_sp<SkSVGDOM> fDOM;
    sk_sp<SkImage> fImage;
    SkRect fSrc = SkRect::MakeEmpty();
    SkRect fDst = SkRect::MakeEmpty();
  };

  static sk_sp<SkSVGImage> Make() { return sk_sp<SkSVGImage>(new SkSVGImage()); }
  // Gives a server image's cache reference back unless a clone still shares the content.
  ~SkSVGImage() override;

  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  // "x", "y", "width", "height", "preserveAspectRatio", "xlink:href", then the common ones; a
  // non-local "xlink:href" asks the image transceiver to fetch it.
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // Shares the content (one more reference each) and copies the attributes; fetches nothing.
  void copyAttributes(sk_sp<SkSVGNode>& target) override;

  // Replaces the picture and where it is drawn (the grid layer's generated pictures).
  void setImage(sk_sp<SkImage> image, SkRect dst);
  // The content for href fitted into viewport; empty (with a log line) when it cannot be had.
  static ImageInfo LoadImage(const sk_sp<skresources::ResourceProvider>& rp, const SkSVGIRI& href,
                             const SkRect& viewport, const SkSVGPreserveAspectRatio& par);

  const SkSVGLength& getX() const { return x_; }
  const SkSVGLength& getY() const { return y_; }
  const SkSVGLength& getWidth() const { return width_; }
  const SkSVGLength& getHeight() const { return height_; }
  const SkSVGIRI& getHref() const { return href_; }
  void setHref(const SkSVGIRI& href) { href_ = href; }
  const SkSVGPreserveAspectRatio& getPreserveAspectRatio() const { return par_; }
  const sk_sp<SkImage>& image() const { return info_.fImage; }
  const sk_sp<SkSVGDOM>& document() const { return info_.fDOM; }
  const SkRect& srcRect() const { return info_.fSrc; }
  const SkRect& dstRect() const { return info_.fDst; }

 protected:
  bool onPrepareToRender(SkSVGRenderContext* ctx) const override;
  void onRender(const SkSVGRenderContext& ctx) const override;
  SkPath onAsPath(const SkSVGRenderContext&) const override { return SkPath(); }
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;

 private:
  SkSVGImage() : SkSVGTransformableNode(SkSVGTag::kImage) {}
  bool loaded() const { return info_.fImage || info_.fDOM; }
  bool shown() const;  // not hidden, displayed, loaded

  SkSVGLength x_, y_, width_, height_;
  SkSVGIRI href_;
  SkSVGPreserveAspectRatio par_;
  mutable ImageInfo info_;  // filled at the first render that finds content
};
