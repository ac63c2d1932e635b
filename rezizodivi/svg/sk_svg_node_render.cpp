/*
 * Runs the drawing, painting, measuring and path-building passes over the node tree. Each pass
 * marks its node on a per-thread stack, and those other than the bounding box then work in a local
 * context, where onPrepareToRender applies the transform and presentation attributes before the
 * virtual hook does the work. Containers hand the call on to their children, so contexts nest as
 * the tree does. SkSVGRenderContext::commonPaint reads the stack through isInUse to keep a paint
 * server from painting with itself.
 */
#include <algorithm>
#include <vector>

#include "platform/gfx/geom/sk_path_ops.h"
#include "rezizodivi/svg/sk_svg_node.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

// The nodes this thread is drawing, turning into paths or measuring, innermost last.
thread_local std::vector<const SkSVGNode*> tActive;

// Nested lifetimes end in reverse order, also when an exception unwinds, so pop_back removes this
// object's own entry. A copy would pop twice, hence the deleted copies.
class InUse {
 public:
  explicit InUse(const SkSVGNode* node) { tActive.push_back(node); }
  ~InUse() { tActive.pop_back(); }
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;
};

}  // namespace

bool SkSVGNode::isInUse() const { return std::find(tActive.begin(), tActive.end(), this) != tActive.end(); }

void SkSVGNode::render(const SkSVGRenderContext& ctx) const {
  InUse inUse(this);
  SkSVGRenderContext local(ctx, this);
  // False can come back after layers or a transform were put on the canvas; the destructor of
  // local takes them off again.
  if (onPrepareToRender(&local)) onRender(local);
}

void SkSVGNode::render(const SkSVGRenderContext& ctx, const NodeFilter& filter) const {
  if (!filter) throw std::bad_function_call();
  // A rejected node is skipped with its whole subtree, before it is marked or gets a context.
  if (!filter(const_cast<SkSVGNode*>(this))) return;
  InUse inUse(this);
  SkSVGRenderContext local(ctx, this);
  if (onPrepareToRender(&local)) onRender(local, filter);
}

bool SkSVGNode::asPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const {
  InUse inUse(this);
  // A plain copy keeps the scope of the shape being painted, so bounding-box units inside a paint
  // server refer to that shape and not to the server.
  SkSVGRenderContext local(ctx);
  return onPrepareToRender(&local) && onAsPaint(local, paint);
}

SkRect SkSVGNode::objectBoundingBox(const SkSVGRenderContext& ctx) const {
  InUse inUse(this);
  return onObjectBoundingBox(ctx);
}

SkPath SkSVGNode::asPath(const SkSVGRenderContext& ctx) const {
  InUse inUse(this);
  SkSVGRenderContext local(ctx);
  if (!onPrepareToRender(&local)) return SkPath();
  SkPath path = onAsPath(local);
  if (local.clipPath()) {
    SkPath clipped;
    if (Op(path, *local.clipPath(), kIntersect_SkPathOp, &clipped)) path = std::move(clipped);
  }
  return path;
}

bool SkSVGNode::onPrepareToRender(SkSVGRenderContext* ctx) const {
  ctx->applyPresentationAttributes(presentation_, hasChildNodes() ? 0 : SkSVGRenderContext::kLeaf);
  const auto& vis = ctx->presentationContext().fInherited.fVisibility;
  if (vis.isValue() && vis->type() == SkSVGVisibility::Type::kHidden) return false;
  const auto& display = presentation_.fDisplay;
  return !(display.isValue() && *display == SkSVGDisplay::kNone);
}

bool SkSVGTransformableNode::nonScalingStroke() const {
  const auto& ve = presentationAttributes().fVectorEffect;
  return ve.isValue() && *ve == SkSVGVectorEffect::kNonScalingStroke;
}

bool SkSVGTransformableNode::onPrepareToRender(SkSVGRenderContext* ctx) const {
  if (!transform_.isIdentity() && !nonScalingStroke()) {
    // The save has to precede concat so that the destructor can undo it, and the transform has to
    // precede the base call so that clips and layers are set up in the node's own coordinates.
    ctx->saveOnce();
    if (ctx->canvas()) ctx->canvas()->concat(transform_);
  }
  return SkSVGNode::onPrepareToRender(ctx);
}

void SkSVGContainer::onRender(const SkSVGRenderContext& ctx) const {
  for (const auto& child : children_)
    if (child) child->render(ctx);
}

void SkSVGContainer::onRender(const SkSVGRenderContext& ctx, const NodeFilter& filter) const {
  for (const auto& child : children_)
    if (child) child->render(ctx, filter);
}

SkPath SkSVGContainer::onAsPath(const SkSVGRenderContext& ctx) const {
  SkPath path;
  for (const auto& child : children_) {
    if (!child) continue;
    SkPath united;
    if (Op(path, child->asPath(ctx), kUnion_SkPathOp, &united)) path = std::move(united);
  }
  mapToParent(&path);
  return path;
}

SkRect SkSVGContainer::onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
  SkRect box = SkRect::MakeEmpty();
  // SkRect::join ignores empty rectangles, so a paragraph's zero box does not stretch the result
  // to the origin.
  for (const auto& child : children_)
    if (child) box.join(child->objectBoundingBox(ctx));
  return box;
}
