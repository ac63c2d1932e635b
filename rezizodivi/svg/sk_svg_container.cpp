/*
 * Keeps a container's children in a list sorted by rising z order, and edits, searches, walks and
 * measures that list. topmost_ is the highest order handed out or brought in by a node; these
 * methods only ever raise it, so an appended node can go straight to the back. Placing a node also
 * sets its parent link and removing it clears the link, so the two must change together. An entry
 * can be null, because the walks hand their predicate the list entry itself.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_node.h"

namespace {
const char* idOf(const sk_sp<SkSVGNode>& node) { return node ? node->getId().c_str() : ""; }
}  // namespace

// Goes by the start of the container's own id, not the child's: a container called "selector3" or
// "prompt-box" skips the log lines that are guarded by this test.
bool SkSVGContainer::quiet() const {
  const char* id = getId().c_str();
  return std::strncmp(id, "selector", 8) == 0 || std::strncmp(id, "prompt", 6) == 0;
}

// Stops at the largest int32_t, because wrapping to a negative order would sort a new node below
// the rest. Nodes appended after that share the top order and keep their sequence, as they are
// still pushed at the back.
int32_t SkSVGContainer::nextZOrder() {
  if (topmost_ < std::numeric_limits<int32_t>::max()) ++topmost_;
  return topmost_;
}

SkSVGContainer::List::iterator SkSVGContainer::find(const SkSVGNode* node) {
  return std::find_if(children_.begin(), children_.end(),
                      [node](const sk_sp<SkSVGNode>& c) { return c.get() == node; });
}

void SkSVGContainer::insertSorted(const sk_sp<SkSVGNode>& node, bool afterEquals) {
  // The children stand in z order, and a new element nearly always goes last: looking from
  // the back finds its place at once, where looking from the front made loading a document
  // of many elements quadratic.
  int32_t z = node->getZOrder();
  // The reverse search ends at the nearest node that may stand below, and base() is the position
  // just after it. Order 2 put among 1, 2, 2, 5 lands before the 5 with afterEquals, and right
  // after the 1 without.
  auto before = std::find_if(children_.rbegin(), children_.rend(), [&](const sk_sp<SkSVGNode>& c) {
    return afterEquals ? c->getZOrder() <= z : c->getZOrder() < z;
  });
  children_.insert(before.base(), node);
}

void SkSVGContainer::insertInOrder(const sk_sp<SkSVGNode>& node) {
  if (!node) return;
  logger::logI(
      "<SVGContainer>: \"%s\" insert child node \"%s\" at zorder %d. current topmost zorder is %d.",
      getId().c_str(), idOf(node), node->getZOrder(), topmost_);
  // A node that brings its own order raises the mark too, so that a later appendChild still lands
  // above it.
  topmost_ = std::max(topmost_, node->getZOrder());
  node->parentElement() = this;
  insertSorted(node, true);
}

void SkSVGContainer::moveForward(const sk_sp<SkSVGNode>& node, int zorder) {
  if (!node) return;
  logger::logI(
      "<SVGContainer>: \"%s\" move child node \"%s\" forward from zorder %d to %d. current topmost "
      "zorder is %d.",
      getId().c_str(), idOf(node), node->getZOrder(), zorder, topmost_);
  sk_sp<SkSVGNode> keep = node;  // the list may hold the only other reference
  // Taken out before its order changes, so the list is still sorted when insertSorted searches it.
  // removeChild clears the parent link, which is why it is set again below.
  removeChild(keep);
  keep->setZOrder(zorder);
  topmost_ = std::max(topmost_, zorder);
  keep->parentElement() = this;
  insertSorted(keep, true);
}

// Differs from moveForward among equals: the node goes below siblings that already have this
// order, where moveForward puts it above them.
void SkSVGContainer::moveBackward(const sk_sp<SkSVGNode>& node, int zorder) {
  if (!node) return;
  logger::logI(
      "<SVGContainer>: \"%s\" move child node \"%s\" backward from zorder %d to %d. current "
      "topmost zorder is %d.",
      getId().c_str(), idOf(node), node->getZOrder(), zorder, topmost_);
  sk_sp<SkSVGNode> keep = node;
  removeChild(keep);
  keep->setZOrder(zorder);
  topmost_ = std::max(topmost_, zorder);
  keep->parentElement() = this;
  insertSorted(keep, false);
}

void SkSVGContainer::insertBefore(const sk_sp<SkSVGNode>& newNode,
                                  const sk_sp<SkSVGNode>& reference) {
  if (!newNode) return;
  if (!reference) {
    appendChild(newNode);
    return;
  }
  logger::logI("<SVGContainer>: \"%s\" insert child node \"%s\" before \"%s\".", getId().c_str(),
               idOf(newNode), idOf(reference));
  auto at = find(reference.get());
  if (at != children_.end()) {
    // Sharing the reference's order keeps the list sorted without renumbering the siblings;
    // between equals, the position in the list alone decides.
    newNode->setZOrder(reference->getZOrder());
    children_.insert(at, newNode);
  } else {
    logger::logI(
        "<SVGContainer>: cannot find the reference node in the list, just append the new node at "
        "the last.");
    newNode->setZOrder(nextZOrder());
    children_.push_back(newNode);
  }
  newNode->parentElement() = this;
}

void SkSVGContainer::insertAfter(const sk_sp<SkSVGNode>& newNode,
                                 const sk_sp<SkSVGNode>& reference) {
  if (!newNode) return;
  if (!reference) {
    appendChild(newNode);
    return;
  }
  if (!quiet())
    logger::logI("<SVGContainer>: \"%s\" insert child node \"%s\" after \"%s\".", getId().c_str(),
                 idOf(newNode), idOf(reference));
  auto at = find(reference.get());
  if (at != children_.end()) {
    newNode->setZOrder(reference->getZOrder());
    children_.insert(std::next(at), newNode);
  } else {
    logger::logI(
        "<SVGContainer>: cannot find the reference node in the list, just append the new node at "
        "the last.");
    newNode->setZOrder(nextZOrder());
    children_.push_back(newNode);
  }
  newNode->parentElement() = this;
}

void SkSVGContainer::replaceChild(const sk_sp<SkSVGNode>& newNode,
                                  const sk_sp<SkSVGNode>& oldNode) {
  if (!newNode || !oldNode) return;
  if (!quiet())
    logger::logI("<SVGContainer>: \"%s\" replace child node \"%s\" with \"%s\".", getId().c_str(),
                 idOf(oldNode), idOf(newNode));
  // oldNode may be the very list entry that is overwritten below, so the comparison and the
  // unlinking go through this copy.
  sk_sp<SkSVGNode> keepOld = oldNode;
  for (auto& entry : children_) {
    if (entry.get() != keepOld.get()) continue;
    newNode->setZOrder(keepOld->getZOrder());
    keepOld->parentElement() = nullptr;
    entry = newNode;
    newNode->parentElement() = this;
  }
}

void SkSVGContainer::appendChild(const sk_sp<SkSVGNode>& node) {
  if (!node) return;
  if (!quiet())
    logger::logI("<SVGContainer>: \"%s\" append child node \"%s\". zorder %d.", getId().c_str(),
                 idOf(node),
                 topmost_ < std::numeric_limits<int32_t>::max() ? topmost_ + 1 : topmost_);
  node->setZOrder(nextZOrder());
  node->parentElement() = this;
  children_.push_back(node);
}

void SkSVGContainer::removeChild(const sk_sp<SkSVGNode>& node) {
  if (!node) return;
  if (!quiet())
    logger::logI("<SVGContainer>: \"%s\" remove child node \"%s\". zorder %d.", getId().c_str(),
                 idOf(node), node->getZOrder());
  sk_sp<SkSVGNode> keep = node;  // the caller's reference may be a list entry
  keep->parentElement() = nullptr;
  children_.remove_if([&](const sk_sp<SkSVGNode>& c) { return c.get() == keep.get(); });
}

bool SkSVGContainer::moveToTop(const sk_sp<SkSVGNode>& node) {
  if (!node) return false;
  if (!quiet())
    logger::logI("<SkSVGContainer>: \"%s\" move child node \"%s\" to top.", getId().c_str(),
                 idOf(node));
  // False tells the caller that nothing moved; the node's order is left alone as well.
  if (!children_.empty() && children_.back().get() == node.get()) return false;
  sk_sp<SkSVGNode> keep = node;
  removeChild(keep);
  appendChild(keep);
  return true;
}

bool SkSVGContainer::moveToBottom(const sk_sp<SkSVGNode>& node) {
  if (!node) return false;
  if (!quiet())
    logger::logI("<SVGContainer>: \"%s\" move child node \"%s\" to bottom.", getId().c_str(),
                 idOf(node));
  if (!children_.empty() && children_.front().get() == node.get()) return false;
  sk_sp<SkSVGNode> keep = node;
  removeChild(keep);
  if (children_.empty()) {
    appendChild(keep);
  } else {
    sk_sp<SkSVGNode> first = children_.front();
    // The node takes the first child's order: with 3, 4, 5, moving the last one down gives 3, 3,
    // 4. topmost_ stays at 5, so the next append gets 6.
    insertBefore(keep, first);
  }
  return true;
}

bool SkSVGContainer::contains(const sk_sp<SkSVGNode>& node) {
  return find(node.get()) != children_.end();
}

sk_sp<SkSVGNode> SkSVGContainer::firstChild() {
  return children_.empty() ? nullptr : children_.front();
}
sk_sp<SkSVGNode> SkSVGContainer::lastChild() {
  return children_.empty() ? nullptr : children_.back();
}

sk_sp<SkSVGNode> SkSVGContainer::nextSibling(const sk_sp<SkSVGNode>& child) {
  auto at = find(child.get());
  // The end test comes first because std::next of end() is undefined. A node that is not a child
  // here gives null, just like the last child.
  if (at == children_.end() || std::next(at) == children_.end()) return nullptr;
  return *std::next(at);
}

sk_sp<SkSVGNode> SkSVGContainer::previousSibling(const sk_sp<SkSVGNode>& child) {
  auto at = find(child.get());
  if (at == children_.end() || at == children_.begin()) return nullptr;
  return *std::prev(at);
}

// std::sort is not stable, so nodes of equal order may come out in either sequence. The entries
// must not be null.
void SkSVGContainer::sortNodesAscending(std::vector<sk_sp<SkSVGNode>>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](const sk_sp<SkSVGNode>& a, const sk_sp<SkSVGNode>& b) {
    return a->getZOrder() < b->getZOrder();
  });
}

void SkSVGContainer::sortNodesDescending(std::vector<sk_sp<SkSVGNode>>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](const sk_sp<SkSVGNode>& a, const sk_sp<SkSVGNode>& b) {
    return a->getZOrder() > b->getZOrder();
  });
}

// A predicate may reset the entry it is given, so each entry's node is held across the call.
int SkSVGContainer::walkTree(const WalkPredicate& pred) {
  if (!pred) throw std::bad_function_call();
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    sk_sp<SkSVGNode> child = *it;
    if (pred(*it)) return -1;
    // Descends through the held child, so its subtree is visited even if the predicate reset the
    // entry. A -1 is passed up through each level: true from the predicate ends the whole walk,
    // and 0 means it ran to the end.
    if (child && child->hasChildNodes() && child->walkTree(pred) == -1) return -1;
  }
  return 0;
}

// Siblings are taken in reverse, but a parent still comes before its children. For a node a with
// children a1 and a2, followed by b, the visits are b, a, a2, a1.
int SkSVGContainer::walkTreeReverse(const WalkPredicate& pred) {
  if (!pred) throw std::bad_function_call();
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    sk_sp<SkSVGNode> child = *it;
    if (pred(*it)) return -1;
    if (child && child->hasChildNodes() && child->walkTreeReverse(pred) == -1) return -1;
  }
  return 0;
}

int SkSVGContainer::walkTreeShallow(const WalkPredicate& pred) {
  if (!pred) throw std::bad_function_call();
  for (auto& entry : children_)
    if (pred(entry)) return -1;
  return 0;
}

int SkSVGContainer::walkTreeReverseShallow(const WalkPredicate& pred) {
  if (!pred) throw std::bad_function_call();
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (pred(*it)) return -1;
  return 0;
}

// Here true from the predicate means remove, not stop, and only direct children are offered.
size_t SkSVGContainer::clearChildren(const WalkPredicate& pred) {
  if (!pred) throw std::bad_function_call();
  size_t removed = 0;
  for (auto it = children_.begin(); it != children_.end();) {
    // Held so that the parent link can be cleared even when the predicate has reset the entry.
    sk_sp<SkSVGNode> child = *it;
    if (pred(*it)) {
      if (child) child->parentElement() = nullptr;
      it = children_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

bool SkSVGContainer::isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) {
  for (auto& child : children_)
    if (child && child->isMouseTarget(lctx, point)) return true;
  return false;
}

bool SkSVGContainer::isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) {
  for (auto& child : children_)
    if (child && child->isContainedInBBox(lctx, rect)) return true;
  return false;
}

SkRect SkSVGContainer::canvasCoordsBBox() {
  SkRect bounds = SkRect::MakeEmpty();
  for (auto& child : children_)
    if (child) bounds.join(child->canvasCoordsBBox());
  // The children's boxes are joined in this container's coordinates, so its own transform is
  // applied once, to the union.
  if (!getTransform().isIdentity()) mapToParent(&bounds);
  return bounds;
}
