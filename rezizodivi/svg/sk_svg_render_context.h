#pragma once
// The state a render pass carries down the tree: canvas, inherited presentation properties,
// lengths, the id map for references and the element whose box "objectBoundingBox" units
// mean. A context undoes everything it did to the canvas when it ends.
#include <optional>

#include "platform/gfx/core/sk_t_hash.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_font_mgr.h"
#include "rezizodivi/svg/sk_svg_length_context.h"
#include "rezizodivi/svg/sk_svg_node.h"

class SkSVGDOM;

class SkSVGRenderContext {
 public:
  using IdMap = SkTHashMap<SkString, sk_sp<SkSVGNode>, SkGoodHash>;
  struct OBBScope {
    const SkSVGNode* fNode = nullptr;
    const SkSVGRenderContext* fCtx = nullptr;
  };

  // A node taken out of the id map while it is in use, so that a reference cycle finds
  // nothing the second time; it goes back when the handle ends.
  class BorrowedNode {
   public:
    BorrowedNode() = default;
    BorrowedNode(sk_sp<SkSVGNode>* slot) : slot_(slot), node_(slot ? std::move(*slot) : nullptr) {}
    BorrowedNode(BorrowedNode&& o) noexcept : slot_(o.slot_), node_(std::move(o.node_)) { o.slot_ = nullptr; }
    BorrowedNode& operator=(BorrowedNode&&) = delete;
    ~BorrowedNode() {
      if (slot_) *slot_ = std::move(node_);
    }
    SkSVGNode* get() const { return node_.get(); }
    SkSVGNode* operator->() const { return node_.get(); }
    explicit operator bool() const { return node_ != nullptr; }

   private:
    sk_sp<SkSVGNode>* slot_ = nullptr;
    sk_sp<SkSVGNode> node_;
  };

  SkSVGRenderContext(SkCanvas* canvas, const sk_sp<SkFontMgr>& fontMgr,
                     const sk_sp<skresources::ResourceProvider>& resources, IdMap& ids,
                     const SkSVGLengthContext& lctx, const SkSVGPresentationContext& pctx, const OBBScope& scope,
                     const sk_sp<SkSVGDOM>* linked = nullptr);
  SkSVGRenderContext(const SkSVGRenderContext& other);
  SkSVGRenderContext(const SkSVGRenderContext& other, SkCanvas* canvas);
  SkSVGRenderContext(const SkSVGRenderContext& other, const SkSVGNode* node);
  ~SkSVGRenderContext();
  SkSVGRenderContext& operator=(const SkSVGRenderContext&) = delete;

  // Flag 1: the node is a leaf (has no children).
  enum ApplyFlags : unsigned { kLeaf = 1 };
  void applyPresentationAttributes(const SkSVGPresentationAttributes& attrs, unsigned flags);
  // Saves the canvas unless this context already saved or layered it.
  void saveOnce();

  BorrowedNode findNodeById(const SkSVGIRI& iri) const;
  std::optional<SkPaint> fillPaint() const;
  std::optional<SkPaint> strokePaint() const;
  SkColor resolveSvgColor(const SkSVGColor& color) const;
  struct OBBTransform {
    SkPoint offset, scale;
  };
  OBBTransform transformForCurrentOBB(SkSVGObjectBoundingBoxUnits units) const;
  SkRect resolveOBBRect(const SkSVGLength& x, const SkSVGLength& y, const SkSVGLength& w, const SkSVGLength& h,
                        SkSVGObjectBoundingBoxUnits units) const;

  SkCanvas* canvas() const { return canvas_; }
  const SkSVGLengthContext& lengthContext() const { return *lctx_; }
  SkSVGLengthContext* writableLengthContext();
  const SkSVGPresentationContext& presentationContext() const { return *pctx_; }
  const std::optional<SkPath>& clipPath() const { return clipPath_; }
  const sk_sp<SkFontMgr>& fontMgr() const { return fontMgr_; }
  const sk_sp<skresources::ResourceProvider>& resourceProvider() const { return resources_; }
  float deferredPaintOpacity() const { return deferredOpacity_; }

 private:
  void applyOpacity(SkScalar opacity, unsigned flags, bool hasFilter);
  void applyClip(const SkSVGFuncIRI& clip);
  void applyMask(const SkSVGFuncIRI& mask);
  void applyFilter(const SkSVGFuncIRI& filter);
  std::optional<SkPaint> commonPaint(const SkSVGPaint& paint, float opacity) const;
  SkSVGPresentationContext* writablePresentationContext();

  const sk_sp<SkFontMgr>& fontMgr_;
  const sk_sp<skresources::ResourceProvider>& resources_;
  IdMap& ids_;
  const SkSVGLengthContext* lctx_;
  std::optional<SkSVGLengthContext> ownLctx_;
  const SkSVGPresentationContext* pctx_;
  std::optional<SkSVGPresentationContext> ownPctx_;
  SkCanvas* canvas_;
  int saveCount_ = 0;
  std::optional<SkPath> clipPath_;
  float deferredOpacity_ = 1;
  OBBScope scope_;
  const sk_sp<SkSVGDOM>* linked_;
};
