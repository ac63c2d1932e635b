// Selection, clipboard, drawing order and clearing of a page.
#include <algorithm>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"

namespace {
// Keeps the selection, the clipboard and the drawing order of a page. Adding and removing elements
// also maintains their selectors, while deleting, pasting and clearing wrap their work in a
// history batch and a send batch, so that a group of elements forms one undo step and goes out
// together. The three clear methods share clearWhere and differ just in the rule that picks
// creators.
bool contains(const std::vector<sk_sp<SkSVGNode>>& list, const sk_sp<SkSVGNode>& e) {
  return std::find(list.begin(), list.end(), e) != list.end();
}
}  // namespace

int Slide::addToSelection(std::vector<sk_sp<SkSVGNode>> elements) {
  if (elements.empty()) return 0;
  if (fSelectedElements.empty()) {
    fSelectedElements = std::move(elements);
    fSelectorManager->reshape();
  } else {
    // Extending an existing selection passes over nulls, elements already in it and elements with
    // an empty box.
    for (auto& e : elements) {
      if (!e || contains(fSelectedElements, e)) continue;
      if (e->canvasCoordsBBox().isEmpty()) continue;
      fSelectedElements.push_back(e);
      fSelectorManager->reshape();
    }
  }
  if (fSelectedElements.empty()) return 0;
  // Grips are turned off for the whole selection; a caller that wants them on a single element
  // turns them on afterwards.
  for (const auto& e : fSelectedElements)
    if (auto selector = fSelectorManager->requestSelector(e)) selector->showGrips(false);
  fUpToDate = false;
  // The list is put in the page's order, so front() need not be the element that was added first.
  if (fRoot) fRoot->sortNodesDescending(fSelectedElements);
  return int(fSelectedElements.size());
}

// Returns 1 if the element was selected and 0 otherwise, which deselectChanged uses as its
// condition.
int Slide::removeFromSelection(const sk_sp<SkSVGNode>& element) {
  auto it = std::find(fSelectedElements.begin(), fSelectedElements.end(), element);
  if (it == fSelectedElements.end()) return 0;
  fSelectorManager->releaseSelector(element);
  fSelectedElements.erase(it);
  fUpToDate = false;
  return 1;
}

// Returns the number of elements passed in, whatever addToSelection made of them.
size_t Slide::selectOnly(const std::vector<sk_sp<SkSVGNode>>& elements) {
  releaseSelection();
  addToSelection(elements);
  return elements.size();
}

int Slide::deleteSelectedElements() {
  fHistory->startBatchCommand("deleteSelectedElements");
  fSignal->startBatchSend();
  int deleted = 0;
  for (const auto& e : fSelectedElements) {
    // The history keeps the element for undo, so it is taken out whole rather than destroyed.
    sk_sp<SkSVGNode> root = fRoot;
    detachSVGNode(e);
    fHistory->removeElement(e, root);
    ++deleted;
  }
  fHistory->endBatchCommand();
  fSignal->endBatchSend();
  // Comes after the loop, which still walks fSelectedElements.
  releaseSelection();
  return deleted;
}

size_t Slide::copySelectedElements() {
  // Copies the references, not the nodes: cloning happens at paste time, so a change made to an
  // element in between shows in the pasted clone.
  fCopiedElements = fSelectedElements;
  return fCopiedElements.size();
}

size_t Slide::clearCopiedElements() {
  size_t n = fCopiedElements.size();
  fCopiedElements.clear();
  return n;
}

size_t Slide::pasteCopiedElements(int dx, int dy) {
  fHistory->startBatchCommand("PasteElements");
  fSignal->startBatchSend();
  std::vector<sk_sp<SkSVGNode>> pasted;
  for (const auto& e : fCopiedElements) {
    sk_sp<SkSVGNode> clone;
    try {
      // The clone gets a new id built from the page name, so the original keeps its own entry.
      clone = cloneElement(e, fIdGenerator.nextId(SkString(fName)));
    } catch (const std::invalid_argument& error) {
      // A kind that cannot be copied is left out; the batches still close.
      logger::logW("<Slide>: paste skips element: %s", error.what());
      continue;
    }
    if (clone->tag() == SkSVGTag::kParagraph) {
      // A text box is placed by its position: its editor lays the text out from it.
      const auto* p = static_cast<const SkSVGParagraph*>(clone.get());
      const SkPoint at = SkMatrix::Translate(float(dx), float(dy)).mapXY(p->getX().value(), p->getY().value());
      localUpdateElement(clone, Json{{"x", at.fX}, {"y", at.fY}}, UpdateMode::Substitution);
    } else if (auto* t = dynamic_cast<SkSVGTransformableNode*>(clone.get())) {
      SkMatrix m = t->getTransform();
      // Added after the clone's own transform, so the offset is in page units even for a scaled or
      // rotated element.
      m.postTranslate(float(dx), float(dy));
      clone->setAttribute(SkSVGAttribute::kTransform, SkSVGValue(m));
    }
    // The clone joins the page before it is recorded and sent, so both see it in its final place.
    fRoot->appendChild(clone);
    fHistory->insertElement(clone, fRoot);
    fSignal->sendFullVolume(clone);
    pasted.push_back(clone);
  }
  fHistory->endBatchCommand();
  fSignal->endBatchSend();
  // The clones become the selection, ready to be moved as a group.
  selectOnly(pasted);
  return fCopiedElements.size();
}

void Slide::moveToTopSelectedElem() {
  if (fSelectedElements.empty() || !fRoot) return;
  sk_sp<SkSVGNode> e = fSelectedElements.front();
  fRoot->moveToTop(e);
  // Read after the move, so peers receive the new order value and not the old one.
  Json z = {{"zorder", e->getZOrder()}};
  fSignal->sendSubstitute(e, z);
}

void Slide::moveToBottomSelectedElem() {
  if (fSelectedElements.empty() || !fRoot) return;
  sk_sp<SkSVGNode> e = fSelectedElements.front();
  fRoot->moveToBottom(e);
  Json z = {{"zorder", e->getZOrder()}};
  fSignal->sendSubstitute(e, z);
}

// Moves the first selected element past its nearest overlapping sibling, not merely past the next
// one. With children A, S, B, C where B does not touch S, the list is A, S, C, and a forward move
// puts S directly after C.
void Slide::moveUpDownSelected(bool backward) {
  if (fSelectedElements.empty() || !fRoot) return;
  const sk_sp<SkSVGNode> s = fSelectedElements.front();
  const SkRect b = s->canvasCoordsBBox();
  std::vector<sk_sp<SkSVGNode>> list;
  size_t index = 0;
  fRoot->walkTreeShallow([&](sk_sp<SkSVGNode>& child) {
    if (child == s) {
      index = list.size();
      list.push_back(child);
    } else if (child) {
      SkRect c = child->canvasCoordsBBox();
      // The comparison is strict, so boxes that merely share an edge do not count as overlapping.
      if (std::max(b.fLeft, c.fLeft) < std::min(b.fRight, c.fRight) &&
          std::max(b.fTop, c.fTop) < std::min(b.fBottom, c.fBottom))
        list.push_back(child);
    }
    return false;
  });
  // index starts at 0 even if the element was never met, so this check catches one that is not a
  // direct child of the page.
  if (list.empty() || list[index] != s) return;
  // Nothing overlaps it on that side, so the order stays.
  if (backward ? index == 0 : index + 1 >= list.size()) return;
  // The neighbour is held by pointer, so removing the element first does not disturb the insertion
  // point.
  const sk_sp<SkSVGNode> t = list[backward ? index - 1 : index + 1];
  fRoot->removeChild(s);
  if (backward)
    fRoot->insertBefore(s, t);
  else
    fRoot->insertAfter(s, t);
}

// Removes the page's direct children whose creator, taken from the child's id, satisfies the rule,
// and returns the number removed.
size_t Slide::clearWhere(const char* batchName, const std::function<bool(const std::string& creator)>& rule) {
  // The running gesture and the selection end first, so neither goes on holding a node that is
  // about to be removed.
  interruptSession();
  releaseSelection();
  if (!fRoot) return 0;
  fHistory->startBatchCommand(batchName);
  fSignal->startBatchSend();
  sk_sp<SkSVGNode> root = fRoot;
  size_t removed = fRoot->clearChildren([&](sk_sp<SkSVGNode>& child) {
    if (!child || !rule(IdGenerator::getUserId(child->getId().c_str()).c_str())) return false;
    // The version is raised before the delete is recorded and sent.
    updateSVGNodeVersion(child);
    unindexSubtree(child);
    fHistory->removeElement(child, root);
    fSignal->sendDelete(child);
    return true;
  });
  fHistory->endBatchCommand();
  fSignal->endBatchSend();
  return removed;
}

size_t Slide::clearAll() {
  return clearWhere("clearAll", [](const std::string&) { return true; });
}

size_t Slide::clearOthers() {
  const std::string me = Singleton<RezizodiviRoom>::instance()->userId;
  // Elements whose id names no creator are others', whatever the local user id.
  return clearWhere("clearOthers", [&](const std::string& creator) { return creator.empty() || creator != me; });
}

size_t Slide::clearSomeone(std::vector<std::string> users) {
  return clearWhere("clearSomeone", [&](const std::string& creator) {
    // An empty list of users matches nobody, so no element is removed, though the gesture and the
    // selection still end.
    return std::find(users.begin(), users.end(), creator) != users.end();
  });
}
