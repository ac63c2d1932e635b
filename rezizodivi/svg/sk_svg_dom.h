#pragma once
// One page document: the root element with its tree, the id map, and what rendering needs.
// Built from page text (or an already parsed XML subtree), then edited in place by id.
#include <functional>

#include "platform/gfx/core/sk_t_hash.h"
#include "platform/gfx/raster/sk_font_mgr.h"
#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/svg/sk_svg_svg.h"

class SkCanvas;
class SkSVGRenderContext;

class SkSVGDOM : public SkRefCnt {
 public:
  using IdMap = SkTHashMap<SkString, sk_sp<SkSVGNode>, SkGoodHash>;

  class Builder {
   public:
    Builder& setFontManager(sk_sp<SkFontMgr> fm) {
      fontMgr_ = std::move(fm);
      return *this;
    }
    Builder& setResourceProvider(sk_sp<skresources::ResourceProvider> rp) {
      resources_ = std::move(rp);
      return *this;
    }
    // Null when the text is not well-formed XML or its outermost element is not "svg".
    sk_sp<SkSVGDOM> make(SkStream& stream) const;
    sk_sp<SkSVGDOM> make(SkDOM& dom, const SkDOMNode* node) const;

   private:
    sk_sp<SkFontMgr> fontMgr_;
    sk_sp<skresources::ResourceProvider> resources_;
  };

  const sk_sp<SkSVGSVG>& getRoot() const { return root_; }
  const SkSize& containerSize() const { return containerSize_; }
  void setContainerSize(const SkSize& size) { containerSize_ = size; }
  SkSVGLengthContext getLengthContext() const { return SkSVGLengthContext(containerSize_, 90); }
  const sk_sp<SkFontMgr>& fontMgr() const { return fontMgr_; }
  const sk_sp<skresources::ResourceProvider>& resourceProvider() const { return resources_; }
  IdMap& idMap() { return ids_; }

  // Draws the document (with a linked document in which references are resolved).
  void render(SkCanvas* canvas, const sk_sp<SkSVGDOM>* linked = nullptr);
  // Draws the root through the caller's context, skipping what the filter refuses.
  void render(SkCanvas* canvas, const SkSVGNode::NodeFilter& filter, SkSVGRenderContext& ctx);

  // The map's entry for the id, valid until the map changes; null when the id is unknown.
  sk_sp<SkSVGNode>* findNodeById(const char* id);
  // A new element of the tag registered under id (replacing an earlier one); null, with an
  // error line, for a tag there is no element for. Its own id and parent are not set.
  sk_sp<SkSVGNode> createElement(const char* tag, const char* id);
  // Unregisters the node and its whole subtree and empties the caller's reference; the
  // children's list entries end empty. The caller takes the node out of its parent first.
  void destroyElement(sk_sp<SkSVGNode>& node);

 private:
  SkSVGDOM(sk_sp<SkSVGSVG> root, sk_sp<SkFontMgr> fm, sk_sp<skresources::ResourceProvider> rp, IdMap&& ids);

  // Released in this order: ids, resources, font manager, root.
  sk_sp<SkSVGSVG> root_;
  sk_sp<SkFontMgr> fontMgr_;
  sk_sp<skresources::ResourceProvider> resources_;
  IdMap ids_;
  SkSize containerSize_;

 public:
  ~SkSVGDOM() override;
};
