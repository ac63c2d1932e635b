// The content package: loading it from the host, sending it whole, asking for it, and applying
// every document-level message from the other participants.
#include <functional>
#include <vector>

#include "platform/gfx/xml/sk_dom.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/view/viewer_helpers.h"

namespace {

using viewer::startsWith;

// The node and every node below it, parents before their children, in document order.
void walkXML(SkDOM& xml, const SkDOMNode* node, const std::function<void(SkDOM&, const SkDOMNode*)>& visit) {
  // Iterative: a received tree can be as deep as the reader allows.
  std::vector<const SkDOMNode*> pending{node};
  while (!pending.empty()) {
    const SkDOMNode* n = pending.back();
    pending.pop_back();
    visit(xml, n);
    // Children are gathered in document order but pushed in reverse, because the stack hands back
    // the last one first. For a root with children a and b, where a holds c, the visits run root,
    // a, c, b.
    std::vector<const SkDOMNode*> children;
    for (const SkDOMNode* c = xml.getFirstChild(n); c; c = xml.getNextSibling(c)) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

// A missing id and an empty one both come back as empty text, so callers that must tell them apart
// test findAttr first.
std::string idOf(const SkDOM& xml, const SkDOMNode* node) {
  const char* id = xml.findAttr(node, "id");
  return id ? id : "";
}

}  // namespace

int Viewer::loadContent(const char* text, size_t length, bool replacing) {
  logger::logW("<Viewer>: will load content");
  SkDOM xml;
  // A null text is never handed to the parser. It takes the same failure path as text that is not
  // XML, and the log line below guards against it as well.
  const SkDOMNode* root = text ? xml.build(text, length) : nullptr;
  if (!root) {
    logger::logE("<Viewer>: parse xml failed. %s", std::string(text ? text : "", text ? length : 0));
    return -1;
  }
  if (std::string(xml.getName(root)) != "pkg") {
    logger::logE("<Viewer>: malformed content, root node is not pkg but %s", xml.getName(root));
    return -1;
  }
  // Every document is checked before any is applied, so a bad one leaves the board as it was.
  for (const SkDOMNode* child = xml.getFirstChild(root); child; child = xml.getNextSibling(child)) {
    // Text and other nodes between the documents are skipped, so only elements have to be svg.
    if (xml.getType(child) != SkDOM::kElement_Type) continue;
    if (std::string(xml.getName(child)) != "svg") {
      logger::logE("<Viewer>: malformed svg, encounter 1-depth child tag:%s id:%s", xml.getName(child),
                   idOf(xml, child));
      return -1;
    }
  }
  // Only a package that will load replaces the pages, so a bad one loses nothing.
  if (replacing) clearContent();
  // The package attributes are read after any clearing and before the pages are attached, so
  // fSelectPage is known when the page to show is chosen below.
  fPackage.parseAndSetAttribute(xml, root);
  std::string first;
  for (const SkDOMNode* child = xml.getFirstChild(root); child; child = xml.getNextSibling(child)) {
    // A document without an id cannot be addressed later, so it is ignored rather than failing the
    // load. The ids are compared whole here, whereas applyPage looks for a part of the id.
    if (xml.getType(child) != SkDOM::kElement_Type || !xml.findAttr(child, "id")) continue;
    const std::string id = idOf(xml, child);
    if (id == "/rc") continue;
    if (id == "/bg") {
      fBackgroundLayer->setSVG("/bg", xml, child);
    } else if (id == "/cursor") {
      fCursorLayer->setSVG("/cursor", xml, child);
    } else {
      fSlideLayer->attachSlide(id.c_str(), xml, child);
      if (first.empty()) first = id;
    }
  }
  // The page named by the package wins over the first one attached. With pages p1 and p2 and no
  // selection, p1 is shown. The outcome of selectSlide does not change the result of the load.
  if (!fPackage.fSelectPage.isEmpty()) first = fPackage.fSelectPage.c_str();
  selectSlide(first);
  return 0;
}

// The order is fixed: background first, then the pages as the slide layer lists them, then the
// cursors.
std::vector<sk_sp<SkSVGDOM>> Viewer::allDocuments() const {
  std::vector<sk_sp<SkSVGDOM>> documents;
  documents.push_back(fBackgroundLayer->dom());
  for (const auto& page : fSlideLayer->getAllSlideDOMs()) documents.push_back(page);
  documents.push_back(fCursorLayer->dom());
  return documents;
}

// The package attributes and every document go out in one message, taken from the state as it is
// now.
int Viewer::synchronizeContent() {
  fSignal->sendPackageWithDOM(fPackage, allDocuments());
  return 0;
}

int Viewer::requestContent() {
  fSignal->sendDocumentRequest();
  return 0;
}

// The tests run in order: background, cursor, then a known page. The first two match their word
// anywhere in the id and set the document whatever the mode. The mode matters only for pages.
void Viewer::applyPage(SkDOM& xml, const SkDOMNode* node, UpdateMode mode) {
  const std::string id = idOf(xml, node);
  if (id.find("bg") != std::string::npos) {
    fBackgroundLayer->setSVG(id.c_str(), xml, node);
  } else if (id.find("cursor") != std::string::npos) {
    fCursorLayer->setSVG(id.c_str(), xml, node);
  } else if (Slide* slide = fSlideLayer->getSlide(id.c_str())) {
    if (mode == UpdateMode::Full) {
      logger::logI("<Viewer>: receiveContent: update slide SVG DOM: %s", id);
      // A full document is merged into the page that already exists, so the page is not attached a
      // second time.
      slide->remoteMergeDOM(xml, node);
    } else {
      logger::logI("<Viewer>: receiveContent: update slide camera: %s", id);
      // Any mode other than Full updates only the page's own root element, and Substitution is
      // passed whichever mode was received.
      slide->remoteUpdateElement(xml, node, UpdateMode::Substitution);
    }
  } else if (mode == UpdateMode::Full) {
    // Only a full document can create a page. A partial update for an unknown page is logged and
    // dropped, since there is nothing to apply it to.
    logger::logI("<Viewer>: receiveContent: attach slide SVG DOM : %s", id);
    fSlideLayer->attachSlide(id.c_str(), xml, node);
  } else {
    logger::logE("<Viewer>: receiveContent: update slide camera: %s. But the slide is empty!", id);
  }
}

// The root's tag picks the path: pkg holds several documents, svg is a single one, and anything
// else is an element update addressed by its id. Only text that fails to parse gives -1; a message
// that matches nothing is ignored with 0.
int Viewer::receiveContent(const std::string& text, UpdateMode mode) {
  SkDOM xml;
  const SkDOMNode* root = xml.build(text.data(), text.size());
  if (!root) {
    logger::logE("<Viewer>: receiveContent: but parse xml failed. %s", text);
    return -1;
  }
  const std::string name = xml.getName(root);
  if (name == "pkg") {
    fPackage.parseAndSetAttribute(xml, root);
    logger::logI("<Viewer>: receiveContent: update <pkg> : %s", fPackage.toString());
    // Documents without an id name nothing: they are skipped.
    for (const SkDOMNode* child = xml.getFirstChild(root); child; child = xml.getNextSibling(child))
      if (xml.getType(child) == SkDOM::kElement_Type && xml.findAttr(child, "id")) applyPage(xml, child, mode);
    // This runs after all documents are applied, so the page the master shows can be one that
    // arrived in this same message.
    followMasterViewport();
    return 0;
  }
  // Single documents and elements are found by id, so one without it has no target and is dropped.
  if (!xml.findAttr(root, "id")) return 0;
  if (name == "svg") {
    applyPage(xml, root, mode);
    followMasterViewport();
    return 0;
  }
  const std::string id = idOf(xml, root);
  if (startsWith(id, "/cursor")) {
    // The cursor layer receives the whole element in one call, while the background and the pages
    // below are updated node by node.
    fCursorLayer->remoteUpdateElement(xml, root, mode);
  } else if (startsWith(id, "/bg")) {
    walkXML(xml, root, [&](SkDOM& dom, const SkDOMNode* node) { fBackgroundLayer->remoteUpdateElement(dom, node, mode); });
  } else if (Slide* slide = fSlideLayer->getSlide(id.c_str())) {
    // The walk visits a parent before its children, so an element is already handled when the
    // update for something inside it arrives. An id that leads to no page leaves the message
    // without effect.
    walkXML(xml, root, [&](SkDOM& dom, const SkDOMNode* node) { slide->remoteUpdateElement(dom, node, mode); });
  }
  return 0;
}
