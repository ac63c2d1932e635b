#pragma once
// Elements of a page: reference-counted nodes with a stacking position (zorder), a version and
// a modifier for the collaborative document, a kind tag, a plain back pointer to their
// container and their presentation attributes. Containers keep their children bottom first.
#include <functional>
#include <list>
#include <vector>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_path.h"
#include "rezizodivi/svg/sk_svg_attribute.h"
#include "rezizodivi/svg/sk_svg_value.h"

class SkSVGLengthContext;
class SkSVGRenderContext;
class SkPaint;

enum class SkSVGTag {
  kCircle,
  kClipPath,
  kDefs,
  kEllipse,
  kFeBlend,
  kFeColorMatrix,
  kFeComposite,
  kFeDiffuseLighting,
  kFeDisplacementMap,
  kFeDistantLight,
  kFeFlood,
  kFeGaussianBlur,
  kFeImage,
  kFeMorphology,
  kFeOffset,
  kFePointLight,
  kFeSpecularLighting,
  kFeSpotLight,
  kFeTurbulence,
  kFilter,
  kG,
  kImage,
  kLine,
  kLinearGradient,
  kMask,
  kPath,
  kPattern,
  kPolygon,
  kPolyline,
  kRadialGradient,
  kRect,
  kStop,
  kSvg,
  kText,
  kTextLiteral,
  kTextPath,
  kTSpan,
  kUse,
  kParagraph,
  kMarker,
};

// The tag's name in documents and messages; "unknown" for a value outside the table.
const char* SkSVGTagName(SkSVGTag tag);

class SkSVGNode : public SkRefCnt {
 public:
  using NodeFilter = std::function<bool(SkSVGNode*)>;
  using WalkPredicate = std::function<bool(sk_sp<SkSVGNode>&)>;

  ~SkSVGNode() override;

  SkSVGTag tag() const { return tag_; }
  const SkString& getId() const { return id_; }
  void setId(const SkString& id) { id_ = id; }
  int32_t getZOrder() const { return zorder_; }
  void setZOrder(int32_t z) { zorder_ = z; }
  int32_t getVersion() const { return version_; }
  void setVersion(int32_t v) { version_ = v; }
  const SkString& getModifier() const { return modifier_; }
  void setModifier(const SkString& m) { modifier_ = m; }
  const SkSVGPresentationAttributes& presentationAttributes() const { return presentation_; }
  SkSVGPresentationAttributes& presentationAttributes() { return presentation_; }

  // The container that holds the node, readable and assignable; it keeps nothing alive.
  SkSVGNode*& parentElement() { return parent_; }

  virtual sk_sp<SkSVGNode> cloneNode() { return nullptr; }
  // Tree operations; a leaf warns that it does not implement them and does nothing.
  virtual void insertInOrder(const sk_sp<SkSVGNode>& node);
  virtual void moveForward(const sk_sp<SkSVGNode>& node, int zorder);
  virtual void moveBackward(const sk_sp<SkSVGNode>& node, int zorder);
  virtual void insertBefore(const sk_sp<SkSVGNode>& newNode, const sk_sp<SkSVGNode>& reference);
  virtual void insertAfter(const sk_sp<SkSVGNode>& newNode, const sk_sp<SkSVGNode>& reference);
  virtual void replaceChild(const sk_sp<SkSVGNode>& newNode, const sk_sp<SkSVGNode>& oldNode);
  virtual void appendChild(const sk_sp<SkSVGNode>& node);
  virtual void removeChild(const sk_sp<SkSVGNode>& node);
  virtual bool moveToTop(const sk_sp<SkSVGNode>& node);
  virtual bool moveToBottom(const sk_sp<SkSVGNode>& node);
  virtual bool hasChildNodes() const { return false; }
  virtual bool contains(const sk_sp<SkSVGNode>& node) { return false; }
  virtual size_t countChildNodes() { return 0; }
  virtual sk_sp<SkSVGNode> firstChild() { return nullptr; }
  virtual sk_sp<SkSVGNode> lastChild() { return nullptr; }
  virtual sk_sp<SkSVGNode> nextSibling(const sk_sp<SkSVGNode>& child) { return nullptr; }
  virtual sk_sp<SkSVGNode> previousSibling(const sk_sp<SkSVGNode>& child) { return nullptr; }
  virtual void sortNodesAscending(std::vector<sk_sp<SkSVGNode>>& nodes) {}
  virtual void sortNodesDescending(std::vector<sk_sp<SkSVGNode>>& nodes) {}
  // Walks return -1 when the predicate stopped them, 0 when they ran to the end.
  virtual int walkTree(const WalkPredicate& pred) { return 0; }
  virtual int walkTreeReverse(const WalkPredicate& pred) { return 0; }
  virtual int walkTreeShallow(const WalkPredicate& pred) { return 0; }
  virtual int walkTreeReverseShallow(const WalkPredicate& pred) { return 0; }
  virtual size_t clearChildren(const WalkPredicate& pred) { return 0; }
  // Picking and selection in canvas coordinates.
  virtual bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) { return false; }
  virtual bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) { return false; }
  virtual SkRect canvasCoordsBBox() { return SkRect::MakeEmpty(); }
  virtual std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) { return {}; }
  virtual SkPoint promptPosition(const SkSVGLengthContext& lctx) { return {0, 0}; }
  // Attributes by name: true when recognised and stored; false leaves the node unchanged.
  virtual bool parseAndSetAttribute(const char* name, const char* value);
  virtual bool parseAndSetAttributeIncrement(const char* name, const char* value) { return false; }
  virtual void removeAttribute(const char* name) {}
  // Copies what a clone shares with its source; never the id, zorder, version or modifier.
  virtual void copyAttributes(sk_sp<SkSVGNode>& target);

  // Drawing: a local context for this node, its presentation attributes applied, then its
  // content; the filtered form skips nodes (and their subtrees) the filter refuses.
  void render(const SkSVGRenderContext& ctx) const;
  void render(const SkSVGRenderContext& ctx, const NodeFilter& filter) const;
  bool asPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const;
  // The node's geometry as one path, intersected with a clip path it applies itself.
  SkPath asPath(const SkSVGRenderContext& ctx) const;
  SkRect objectBoundingBox(const SkSVGRenderContext& ctx) const;
  // True while the node is being drawn, turned into a path or measured on this thread:
  // references (use, textPath) to such a node draw and measure nothing, so a reference to
  // itself or to an ancestor, which a peer can send, cannot recurse.
  bool isInUse() const;

  // A typed value for an attribute code; kinds the element does not expect are ignored.
  void setAttribute(SkSVGAttribute attr, const SkSVGValue& value) { onSetAttribute(attr, value); }
  // By name, as the document model sets attributes: an empty value removes the attribute;
  // otherwise the element's own attributes, then the document's table of typed attributes
  // (an unparsable value is logged and refused). False when nothing took it.
  bool setAttribute(const char* name, const char* value);
  // Appends to an attribute (path data); elements that take nothing this way ignore it.
  void setAttributeIncrement(const char* name, const char* value) {
    parseAndSetAttributeIncrement(name, value);
  }

 protected:
  virtual void onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) {}
  // False when nothing is to be drawn (hidden, display none, empty view box).
  virtual bool onPrepareToRender(SkSVGRenderContext* ctx) const;
  virtual void onRender(const SkSVGRenderContext& ctx) const {}
  virtual void onRender(const SkSVGRenderContext& ctx, const NodeFilter& filter) const {
    onRender(ctx);
  }
  virtual bool onAsPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const { return false; }
  virtual SkPath onAsPath(const SkSVGRenderContext& ctx) const { return SkPath(); }
  virtual SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
    return SkRect::MakeEmpty();
  }

  explicit SkSVGNode(SkSVGTag tag);

 private:
  SkString id_;
  int32_t zorder_ = 0;
  int32_t version_ = 0;
  SkString modifier_;
  const SkSVGTag tag_;
  SkSVGNode* parent_ = nullptr;
  SkSVGPresentationAttributes presentation_;
};

class SkSVGTransformableNode : public SkSVGNode {
 public:
  const SkMatrix& getTransform() const { return transform_; }
  void setTransform(const SkMatrix& m) { transform_ = m; }
  void mapToParent(SkPath* path) const;
  void mapToParent(SkRect* rect) const;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;

 protected:
  explicit SkSVGTransformableNode(SkSVGTag tag) : SkSVGNode(tag) {}
  void onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) override;
  bool onPrepareToRender(SkSVGRenderContext* ctx) const override;
  // Whether the node applies its transform to its own geometry instead of the canvas.
  bool nonScalingStroke() const;

 private:
  SkMatrix transform_;
};

class SkSVGContainer : public SkSVGTransformableNode {
 public:
  void insertInOrder(const sk_sp<SkSVGNode>& node) override;
  void moveForward(const sk_sp<SkSVGNode>& node, int zorder) override;
  void moveBackward(const sk_sp<SkSVGNode>& node, int zorder) override;
  void insertBefore(const sk_sp<SkSVGNode>& newNode, const sk_sp<SkSVGNode>& reference) override;
  void insertAfter(const sk_sp<SkSVGNode>& newNode, const sk_sp<SkSVGNode>& reference) override;
  void replaceChild(const sk_sp<SkSVGNode>& newNode, const sk_sp<SkSVGNode>& oldNode) override;
  void appendChild(const sk_sp<SkSVGNode>& node) override;
  void removeChild(const sk_sp<SkSVGNode>& node) override;
  bool moveToTop(const sk_sp<SkSVGNode>& node) override;
  bool moveToBottom(const sk_sp<SkSVGNode>& node) override;
  bool hasChildNodes() const override { return !children_.empty(); }
  bool contains(const sk_sp<SkSVGNode>& node) override;
  size_t countChildNodes() override { return children_.size(); }
  sk_sp<SkSVGNode> firstChild() override;
  sk_sp<SkSVGNode> lastChild() override;
  sk_sp<SkSVGNode> nextSibling(const sk_sp<SkSVGNode>& child) override;
  sk_sp<SkSVGNode> previousSibling(const sk_sp<SkSVGNode>& child) override;
  void sortNodesAscending(std::vector<sk_sp<SkSVGNode>>& nodes) override;
  void sortNodesDescending(std::vector<sk_sp<SkSVGNode>>& nodes) override;
  int walkTree(const WalkPredicate& pred) override;
  int walkTreeReverse(const WalkPredicate& pred) override;
  int walkTreeShallow(const WalkPredicate& pred) override;
  int walkTreeReverseShallow(const WalkPredicate& pred) override;
  size_t clearChildren(const WalkPredicate& pred) override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;

  int32_t topmostZOrder() const { return topmost_; }

 protected:
  explicit SkSVGContainer(SkSVGTag tag) : SkSVGTransformableNode(tag) {}
  void onRender(const SkSVGRenderContext& ctx) const override;
  void onRender(const SkSVGRenderContext& ctx, const NodeFilter& filter) const override;
  SkPath onAsPath(const SkSVGRenderContext& ctx) const override;
  SkRect onObjectBoundingBox(const SkSVGRenderContext& ctx) const override;
  const std::list<sk_sp<SkSVGNode>>& children() const { return children_; }

 private:
  using List = std::list<sk_sp<SkSVGNode>>;
  // True when this container's structural changes stay out of the log (selection frames and
  // prompts change on every pointer move).
  bool quiet() const;
  List::iterator find(const SkSVGNode* node);
  // Raises the topmost z-order by one and returns it; at the largest 32-bit value it stays
  // there, so that a new node is still not below any other.
  int32_t nextZOrder();
  void insertSorted(const sk_sp<SkSVGNode>& node, bool afterEquals);

  List children_;
  int32_t topmost_ = 0;
};

class SkSVGG final : public SkSVGContainer {
 public:
  static sk_sp<SkSVGG> Make() { return sk_sp<SkSVGG>(new SkSVGG()); }

 private:
  SkSVGG() : SkSVGContainer(SkSVGTag::kG) {}
};

// Draws nothing itself; its content is drawn only where another element refers to it.
class SkSVGHiddenContainer : public SkSVGContainer {
 protected:
  explicit SkSVGHiddenContainer(SkSVGTag tag) : SkSVGContainer(tag) {}
  void onRender(const SkSVGRenderContext&) const override {}
  void onRender(const SkSVGRenderContext&, const NodeFilter&) const override {}
};

class SkSVGDefs final : public SkSVGHiddenContainer {
 public:
  static sk_sp<SkSVGDefs> Make() { return sk_sp<SkSVGDefs>(new SkSVGDefs()); }

 private:
  SkSVGDefs() : SkSVGHiddenContainer(SkSVGTag::kDefs) {}
};
