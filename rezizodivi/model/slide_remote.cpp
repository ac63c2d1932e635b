// Operations received from the other participants.
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/slide.h"

namespace {
// Applies what peers send to the local page: updates, deletes, requests and whole documents.
// Elements are looked up by id, and the one being drawn in fCurrentNode is shielded: its content
// stays and just its version moves on. Elements changed or deleted from outside leave the
// selection through deselectChanged.
bool showOthers() { return Singleton<rodezi::PermissionAttr>::instance()->ShowNickNameWhenOthersDrawing; }
}  // namespace

// A rotation or resize cannot go on once its element has left the selection, so the mode falls
// back to Select. Elements that were not selected change nothing.
void Slide::deselectChanged(const sk_sp<SkSVGNode>& element) {
  if (removeFromSelection(element) && (fMode == SlideMode::Rotate || fMode == SlideMode::Resize))
    fMode = SlideMode::Select;
}

void Slide::remoteUpdateElement(const SkDOM& constXml, const SkDOMNode* node, UpdateMode mode) {
  if (!node || !fDom) return;
  // The element model reads the document without changing it.
  SkDOM& xml = const_cast<SkDOM&>(constXml);
  const char* idAttr = xml.findAttr(node, "id");
  const std::string id = idAttr ? idAttr : "";
  sk_sp<SkSVGNode> element = findElementById(id.c_str());
  if (element && element == fCurrentNode) {
    logger::logW("<Slide>: remote update element %s. element is interacting, ignore!", id);
    int32_t received;
    // The local version is set one above the received one, so a received 7 gives 8. At INT32_MAX
    // the addition would overflow, and the plain version step is used.
    if (xml.findS32(node, "version", &received) && received < INT32_MAX)
      updateSVGNodeVersion(element, received + 1);
    else
      updateSVGNodeVersion(element);
    return;
  }
  if (element) {
    SVGModel::remoteUpdateElement(element, xml, node, mode);
    if (showOthers()) fPromptManager->requestPrompt(element);
    deselectChanged(element);
    return;
  }
  // An unknown id can be created only from a full description.
  if (mode == UpdateMode::Full) {
    SVGModel::remoteUpdateElement(nullptr, xml, node, UpdateMode::Full);
    if (showOthers())
      if (sk_sp<SkSVGNode> created = findElementById(id.c_str())) fPromptManager->requestPrompt(created);
    return;
  }
  // A partial change has nothing to apply to here, so the whole element is requested; without an
  // id there is nothing to ask for.
  if (!id.empty()) fSignal->sendElementRequest(id);
}

void Slide::remoteDeleteElement(const std::string& id, int version) {
  sk_sp<SkSVGNode> element = findElementById(id.c_str());
  if (!element) {
    logger::logW("<Slide>: remote delete element %s, but not exist.", id);
    return;
  }
  // A delete under the page's own name would take the whole page with it.
  if (element == fRoot) {
    logger::logE("<Slide>: remote delete element %s refused: it is the page", id);
    return;
  }
  if (element == fCurrentNode) {
    logger::logW("<Slide>: remote delete element %s. version:%d. element is interacting, ignore!", id, version);
    // Versions that are not positive, or where adding one would overflow, take the plain step.
    if (version > 0 && version < INT32_MAX)
      updateSVGNodeVersion(element, version + 1);
    else
      updateSVGNodeVersion(element);
    return;
  }
  logger::logI("<Slide>: remote delete element %s. version:%d", id, version);
  // Done while the element is still on the page, so its selector is released before the node is
  // detached.
  deselectChanged(element);
  // The history may still hold the element for undo, so it is taken out whole.
  if (SkSVGNode* parent = element->parentElement()) parent->removeChild(element);
  // After this a lookup by id no longer finds the element or its descendants, even if the history
  // still owns them.
  unindexSubtree(element);
  // Keeps the version of the delete under the id, which outlasts the node on the page.
  fRemovedVersions[id] = version;
}

void Slide::remoteRequestElement(const std::string& id) {
  sk_sp<SkSVGNode> element = findElementById(id.c_str());
  if (!element) {
    logger::logE("<Slide>: remote request element id:%s, but not found", id);
    return;
  }
  logger::logI("<Slide>: remote request element id:%s.", id);
  fSignal->sendFullVolume(element);
}

void Slide::remoteMergeDOM(SkDOM& xml, const SkDOMNode* root) {
  std::vector<sk_sp<SkSVGNode>> patch = mergeAndMakePatch(xml, root);
  // Elements the merge deleted leave the selection, as a peer's delete takes them out of it.
  const std::vector<sk_sp<SkSVGNode>> selected = fSelectedElements;
  // Pointers are compared, not just ids, so a selected node that was replaced by another under the
  // same id is dropped as well.
  for (const auto& e : selected)
    if (findElementById(e->getId().c_str()) != e) deselectChanged(e);
  if (patch.empty())
    logger::logW("<Slide>: merge remote svg DOM succeed.");
  else
    logger::logW("<Slide>: merge remote svg DOM and make a patch. patch size %d", int(patch.size()));
  fSignal->startBatchSend();
  // Each node of the patch goes out whole, inside one batch.
  for (auto& e : patch) fSignal->sendFullVolume(e);
  fSignal->endBatchSend();
}
