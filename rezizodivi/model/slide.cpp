/*
 * Holds a page's document and its editing state, and passes local edits to the peers. An edit
 * alters the document first and then goes out through fSignal as changed attributes, a full
 * element or a delete. Changing the tool, hiding the page or destroying it ends the unfinished
 * element through interruptSession(). fUpToDate links edits to painting: clearing it asks for a
 * redraw, checkStale() takes that request, and draw() paints the document with the selection on
 * top.
 */
#include "rezizodivi/model/slide.h"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>

#include "platform/bounded_json/bounded_json.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_render_context.h"
#include "rezizodivi/svg/sk_text_editor.h"
#include "rezizodivi/sync/image_transceiver.h"

namespace {

// Comparing with FLT_MAX, about 3.4e38, refuses 1e39, which a double holds and a float does not; a
// NaN fails the comparison too.
bool isNumber(const nlohmann::ordered_json& attrs, const char* key) {
  auto it = attrs.find(key);
  // Read as single-precision floats later.
  return it != attrs.end() && it->is_number() && std::fabs(it->get<double>()) <= FLT_MAX;
}

// Why the tool attributes cannot serve the mode, or empty when they can. The host hands them
// over unchanged, and a missing or mistyped value would otherwise throw in the middle of a
// gesture.
std::string unusableAttributes(SlideMode::Value mode, const nlohmann::ordered_json& attrs) {
  if (!attrs.is_object()) return "attributes are not an object";
  for (const char* key : {"stroke-opacity", "fill-opacity", "font-size"})
    if (attrs.contains(key) && !isNumber(attrs, key)) return std::string(key) + " is not a number";
  if (attrs.contains("stroke") && !attrs["stroke"].is_string()) return "stroke is not a text";
  if (mode == SlideMode::Freehand || mode == SlideMode::FreehandStylus) {
    if (!isNumber(attrs, "stroke-width")) return "stroke-width is not a number";
    if (attrs.contains("stroke-linecap") && !attrs["stroke-linecap"].is_string())
      return "stroke-linecap is not a text";
  }
  if (mode == SlideMode::Star || mode == SlideMode::Polygon) {
    // 5.0 is refused because it is stored as a floating-point value. An unsigned number too large
    // for int64_t turns negative in the conversion and fails the lower bound.
    auto it = attrs.find("polygon-side-count");
    // Beyond a thousand tips or sides a figure is a circle, and the count bounds the work.
    if (it == attrs.end() || !it->is_number_integer() || it->get<int64_t>() < 1 ||
        it->get<int64_t>() > 1000)
      return "polygon-side-count is not a count from 1 to 1000";
  }
  return std::string();
}

}  // namespace

Slide::Slide(SlideEvent* event, std::shared_ptr<Signal> signal,
             std::shared_ptr<SVGModel> resourceModel, std::shared_ptr<CursorLayer> cursorLayer,
             std::shared_ptr<GridManager> gridManager, std::shared_ptr<PromptManager> promptManager,
             std::shared_ptr<SelectorManager> selectorManager, TextInputPosCallback textInputPos,
             ViewInfoCallback viewInfo)
    : fEvent(event),
      fSignal(std::move(signal)),
      fResourceModel(std::move(resourceModel)),
      fCursorLayer(std::move(cursorLayer)),
      fGridManager(std::move(gridManager)),
      fPromptManager(std::move(promptManager)),
      fSelectorManager(std::move(selectorManager)),
      fTextInputPosCallback(std::move(textInputPos)),
      fViewInfoCallback(std::move(viewInfo)) {
  logger::logI("<Slide>: create slide.");
  fUndoManager = std::make_shared<UndoManager>(this);
  fHistory = std::make_shared<HistoryRecordingService>(fUndoManager);
}

Slide::~Slide() {
  // Runs while history and messenger still exist, since ending an open text box may record an
  // insertion and send it.
  unload();
  logger::logI("<Slide>: dispose slide %s history.", fName);
  // The undo manager points back at this page.
  fHistory.reset();
  fUndoManager.reset();
  logger::logI("<Slide>: dispose slide %s.", fName);
}

bool Slide::setSVG(const std::string& name, const char* text, size_t length) {
  logger::logI("<Slide>: loading svg %s", name);
  auto resources = skresources::DataURIResourceProviderProxy::Make(nullptr);
  if (!makeDOM(text, length, SkFontMgr::RefDefault(), resources)) {
    logger::logE("<Slide>: load svg failed!!! do something now!!!");
    return false;
  }
  return afterLoad(name);
}

bool Slide::setSVG(const std::string& name, SkDOM& xml, const SkDOMNode* node) {
  logger::logI("<Slide>: loading svg %s", name);
  auto resources = skresources::DataURIResourceProviderProxy::Make(nullptr);
  if (!makeDOM(xml, node, SkFontMgr::RefDefault(), resources)) {
    logger::logE("<Slide>: load svg failed!!! do something now!!!");
    return false;
  }
  return afterLoad(name);
}

bool Slide::afterLoad(const std::string& name) {
  if (fName != name) {
    logger::logW("<Slide>: rename DOM from %s to %s", fName, name);
    renameDOM(name);
  }
  // Images that carry their own data are uploaded, so peers can fetch them by name; images
  // that name a server resource load themselves while the document is parsed.
  fRoot->walkTree([](sk_sp<SkSVGNode>& node) {
    if (node && node->tag() == SkSVGTag::kImage &&
        static_cast<SkSVGImage*>(node.get())->getHref().type() == SkSVGIRI::Type::kDataURI)
      Singleton<ImageTransceiver>::instance()->saveToServer(node);
    return false;
  });
  return true;
}

void Slide::load() {
  logger::logI("<Slide>: show slide %s.", fName);
  releaseSelection();
}

void Slide::unload() {
  logger::logI("<Slide>: hide slide %s.", fName);
  interruptSession();
  releaseSelection();
}

// Selected elements are painted above the others, so releasing them changes the picture and asks
// for a redraw; with nothing selected the flag is left alone and no drawing change is counted.
void Slide::releaseSelection() {
  for (const auto& e : fSelectedElements) fSelectorManager->releaseSelector(e);
  if (!fSelectedElements.empty()) fUpToDate = false;
  fSelectedElements.clear();
}

void Slide::setZOrder(int z) {
  if (fRoot) fRoot->setZOrder(z);
}

int Slide::getZOrder() const { return fRoot ? fRoot->getZOrder() : 0; }

void Slide::setCamera(const SkMatrix& camera) {
  if (camera == fLocalCamera) return;
  const float scale = camera.getMinScale();
  const float before = fLocalCamera.getMinScale();
  // A pan keeps the scale and reports nothing; going from 1 to 2 reports a zoom of 2.000000. The
  // negated equality also reports a NaN scale.
  if (!(scale == before)) {
    std::string state = logger::detail::format("{\"zoom\":%f}", double(scale));
    fEvent->onSlideState(fName, state);
  }
  fLocalCamera = camera;
  if (Singleton<RezizodiviRoom>::instance()->isMaster()) {
    // What the camera update adds to the change count is added to fCameraChanges as well, so
    // drawingChanges() stays put: 7 - 2 before, 8 - 3 after, both 5.
    const uint64_t before = fUpToDate.changes();
    updateSVGNodeSubstitute(fRoot, Json{{"camera", model::matrixText(camera)}});
    fCameraChanges += fUpToDate.changes() - before;
  }
}

SkMatrix Slide::getRemoteCamera() const {
  auto* svg =
      fRoot && fRoot->tag() == SkSVGTag::kSvg ? static_cast<SkSVGSVG*>(fRoot.get()) : nullptr;
  return svg ? svg->getCamera() : SkMatrix::I();
}

SkRect Slide::getCommonBBOX() const {
  return fRoot ? fRoot->canvasCoordsBBox() : SkRect::MakeEmpty();
}

SkRect Slide::getSelectionBBOX() const {
  SkRect box = SkRect::MakeEmpty();
  for (const auto& e : fSelectedElements) box.join(e->canvasCoordsBBox());
  return box;
}

bool Slide::checkStale() {
  bool stale;
  // Asking takes the request: a cleared flag answers true once and is set again.
  if (!fUpToDate) {
    fUpToDate = true;
    stale = true;
  } else if (fFreehandSession && !fFreehandSession->upToDate()) {
    stale = true;
  } else {
    stale = fEditor && fEditor->checkStale();
  }
  // updateOCRNode() stands on the left of || so that a page already stale does not skip it.
  if (fGraphRecognizerEnabled) stale = updateOCRNode() || stale;
  return stale;
}

void Slide::draw(SkCanvas* canvas) {
  // Freehand points gathered since the last frame are written to the path and sent here, so
  // several points can share one message.
  if (fFreehandSession && !fFreehandSession->upToDate()) {
    updateSVGNodeSubstitute(fCurrentNode, Json{{"d", fFreehandSession->generateSVG()}});
    // This frame shows the new path, so a redraw request raised by the update is taken back;
    // otherwise the next checkStale() would ask for the same picture again.
    fUpToDate = true;
  }
  if (!fDom) return;
  SkSVGPresentationContext pctx;
  // The context keeps a pointer to the length context: it must outlive the render.
  const SkSVGLengthContext lctx = fDom->getLengthContext();
  const sk_sp<SkSVGDOM>* linked =
      fResourceModel && fResourceModel->dom() ? &fResourceModel->dom() : nullptr;
  SkSVGRenderContext ctx(canvas, fDom->fontMgr(), fDom->resourceProvider(), fDom->idMap(), lctx,
                         pctx, {}, linked);
  fDom->render(
      canvas,
      [this](SkSVGNode* node) {
        // Selected elements are held back here and painted after the document; painted twice,
        // translucent ones would come out denser.
        for (const auto& e : fSelectedElements)
          if (e.get() == node) return false;
        return true;
      },
      ctx);
  for (const auto& e : fSelectedElements) e->render(ctx);
}

std::string Slide::getSlideState() const {
  // Five recorded commands with the position at three give an undo size of 3 and a redo size of 2.
  return logger::detail::format("{\"zoom\":%f,\"undo stack size\":%d,\"redo stack size\":%d}",
                                double(fLocalCamera.getMinScale()), int(fUndoManager->position()),
                                int(fUndoManager->historySize() - fUndoManager->position()));
}

bool Slide::setSlideMode(const std::string& name, const Json& attrs) {
  const SlideMode::Value mode = SlideMode::fromName(name);
  Json stored = attrs.is_null() ? Json::object() : attrs;
  // Checked before anything is touched, so a refusal leaves the running gesture, mode and
  // attributes in place.
  if (std::string why = unusableAttributes(mode, stored); !why.empty()) {
    logger::logE("<Slide>: refuse slide mode %s: %s", name, why);
    return false;
  }
  // Every element gets its own id; a given one would make all of them collide.
  if (stored.erase("id")) logger::logW("<Slide>: slide mode %s: tool attribute id ignored", name);
  // The open element is finished while the old mode and attributes still hold.
  interruptSession();
  fModeAttrs = std::move(stored);
  fMode = mode;
  if (fMode == SlideMode::Select || fMode == SlideMode::MultiSelect) return true;
  releaseSelection();
  return true;
}

void Slide::interruptSession() {
  if (!fCurrentNode) return;
  logger::logE("<Slide>: interrupt \"%s\" session. element id : %s",
               SkSVGTagName(fCurrentNode->tag()), fCurrentNode->getId().c_str());
  // A text box with text in it is kept, recorded for undo and sent in full. Another unfinished
  // element, or an empty box, is removed with a delete to the peers and is not recorded here.
  if (fCurrentNode->tag() == SkSVGTag::kParagraph && toSelectMode()) {
    fHistory->insertElement(fCurrentNode, fRoot);
    fSignal->sendFullVolume(fCurrentNode);
    fUpToDate = false;
  } else {
    removeSVGNode(fCurrentNode);
  }
  fCurrentNode.reset();
  // A session left behind would make draw() write its path to a null node.
  fFreehandSession.reset();
}

void Slide::updateSVGNodeSubstitute(sk_sp<SkSVGNode> node, Json attrs) {
  if (!node) {
    logger::logW("<Slide>: updateSVGNodeSubstitute with empty node! attr: %s",
                 bounded_json::dump(attrs));
    return;
  }
  if (Singleton<rodezi::PermissionAttr>::instance()->ShowNickNameWhenIDrawing)
    fPromptManager->requestPrompt(node);
  // The local update gets its own copy, so the peers receive the attributes as the caller passed
  // them.
  Json copy = attrs;
  localUpdateElement(node, copy, UpdateMode::Substitution);
  fSignal->sendSubstitute(node, attrs);
}

sk_sp<SkSVGNode> Slide::appendSVGNode(const std::string& tag, Json attrs) {
  if (!attrs.is_object()) attrs = Json::object();
  // A given id is kept; otherwise one is made from the page's name. The root is used below without
  // a test, so a page has to be loaded first.
  if (!attrs.contains("id")) attrs["id"] = fIdGenerator.nextId(SkString(fName));
  sk_sp<SkSVGNode> node = createElement(tag, attrs);
  fRoot->appendChild(node);
  fSignal->sendFullVolume(node);
  return node;
}

void Slide::removeSVGNode(sk_sp<SkSVGNode> node) {
  if (!node) return;
  // The version is raised before the delete goes out. The by-value pointer keeps the node alive
  // after deleteElement(), for sendDelete() to use.
  updateSVGNodeVersion(node);
  deleteElement(node);
  fSignal->sendDelete(node);
}

void Slide::updateSVGNodeVersion(const sk_sp<SkSVGNode>& node) {
  updateSVGNodeVersion(node, node->getVersion() + 1);
}

void Slide::updateSVGNodeVersion(const sk_sp<SkSVGNode>& node, int version) {
  node->setAttribute("version", std::to_string(version).c_str());
  node->setAttribute("modifier", fIdGenerator.modifier().c_str());
}

void Slide::onElementCreated(sk_sp<SkSVGNode>& element) {
  if (element->tag() == SkSVGTag::kImage || element->tag() == SkSVGTag::kParagraph) return;
  // Keeps the stroke width constant when the element is scaled. The change is local: this method
  // sends nothing itself.
  localUpdateElement(element, Json{{"vector-effect", "non-scaling-stroke"}},
                     UpdateMode::Substitution);
}

void Slide::unindexSubtree(const sk_sp<SkSVGNode>& node) {
  // Descendants lose their ids too; handleHistoryEvent() walks the same subtree to put them back
  // when undo or redo returns the element.
  node->walkTree([this](sk_sp<SkSVGNode>& child) {
    if (child) fDom->idMap().remove(SkString(child->getId()));
    return false;
  });
  sk_sp<SkSVGNode> self = node;
  unindexElement(self);
}

void Slide::detachSVGNode(const sk_sp<SkSVGNode>& node) {
  updateSVGNodeVersion(node);
  if (SkSVGNode* parent = node->parentElement()) parent->removeChild(node);
  unindexSubtree(node);
  sk_sp<SkSVGNode> sent = node;
  fSignal->sendDelete(sent);
}
