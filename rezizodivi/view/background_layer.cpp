/*
 * Paints the board's background and the grid over it through a cached picture, and keeps a pointer
 * to the pattern rectangle in step with the document. A successful load, showing or hiding a
 * pattern, and a remote update or deletion end in validateContent, which finds the rectangle again
 * and marks the content stale. The next animate then drops the picture, so that draw renders
 * afresh. Pattern changes go out through the signal only from the master.
 */
#include "rezizodivi/view/background_layer.h"

#include "platform/gfx/codec/sk_resources.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/view/grid_manager.h"

namespace {

bool isMaster() { return Singleton<RezizodiviRoom>::instance()->isMaster(); }

}  // namespace

BackgroundLayer::BackgroundLayer(sk_app::Window::BackendType backend, std::shared_ptr<Signal> signal,
                                 std::shared_ptr<SVGModel> resourceModel)
    : fSignal(std::move(signal)),
      fResourceModel(std::move(resourceModel)),
      fGridManager(std::make_shared<GridManager>()),
      fPicture(backend) {
  logger::logI("<BackgroundLayer>: create background layer.");
}

BackgroundLayer::~BackgroundLayer() {
  logger::logI("<BackgroundLayer>: dispose background layer.");
  fPicture.free();
  fBox.reset();
  fGridManager.reset();
  fResourceModel.reset();
  fSignal.reset();
}

bool BackgroundLayer::adopt(bool built) {
  if (!built) {
    logger::logE("<BackgroundLayer>: load svg failed!!! do something now!!!");
    return false;
  }
  fBackgroundColor = fDom->getRoot()->getBackgroundColor();
  logger::logW("<BackgroundLayer>: background color ARGB:#%08X", unsigned(fBackgroundColor));
  validateContent();
  return true;
}

bool BackgroundLayer::setSVG(const char* id, const char* text, size_t length) {
  logger::logI("<BackgroundLayer>: loading svg %s", id ? id : "");
  return adopt(makeDOM(text, length, nullptr, skresources::DataURIResourceProviderProxy::Make(nullptr)));
}

bool BackgroundLayer::setSVG(const char* id, SkDOM& xml, const SkDOMNode* node) {
  logger::logI("<BackgroundLayer>: loading svg %s", id ? id : "");
  return adopt(makeDOM(xml, node, nullptr, skresources::DataURIResourceProviderProxy::Make(nullptr)));
}

// Must run after a change to the tree, because fBox is a cached lookup of the id that show gives
// the rectangle: the name "/bg" gives "/bg/box". The zeroed fBoxRect makes the next fitBox write
// its geometry into the node just found.
void BackgroundLayer::validateContent() {
  // Cleared first, so that a document without the rectangle leaves fBox null, which paintContent,
  // directDraw and hide take to mean that no pattern is shown.
  fBox.reset();
  if (fDom) {
    if (sk_sp<SkSVGNode>* found = fDom->findNodeById((fName + "/box").c_str())) fBox = *found;
  }
  fBoxRect = SkRect::MakeLTRB(0, 0, 0, 0);
  fUpToDate = false;
}

void BackgroundLayer::fitBox(SkCanvas* canvas) {
  // The clip is read in local coordinates, so a pan or zoom yields another area and the rectangle
  // is stretched to cover it; an unchanged area costs no attribute update.
  const SkRect area = canvas->getLocalClipBounds();
  if (area.fLeft == fBoxRect.fLeft && area.fTop == fBoxRect.fTop && area.fRight == fBoxRect.fRight &&
      area.fBottom == fBoxRect.fBottom)
    return;
  // Recorded even when there is no box, because paintWithGrid hands this rectangle to the grid.
  fBoxRect = area;
  if (fBox)
    localUpdateElement(fBox,
                       Json{{"x", double(area.fLeft)},
                            {"y", double(area.fTop)},
                            {"width", double(area.width())},
                            {"height", double(area.height())}},
                       UpdateMode::Substitution);
}

void BackgroundLayer::paintContent(SkCanvas* canvas) {
  // The document is rendered only when the box exists; otherwise the plain colour fills the
  // canvas. The resource page is passed along because the fill of the box refers to a pattern
  // defined there.
  if (fBox && fDom) {
    const sk_sp<SkSVGDOM>* linked = fResourceModel && fResourceModel->dom() ? &fResourceModel->dom() : nullptr;
    fDom->render(canvas, linked);
  } else {
    canvas->drawColor(fBackgroundColor, SkBlendMode::kSrc);
  }
}

void BackgroundLayer::paintWithGrid(SkCanvas* canvas, const SkMatrix& view) {
  // The order matters: the view goes in first because fitBox measures the clip under it, and the
  // grid comes last to lie on top and to use the area that fitBox has just stored.
  canvas->concat(view);
  fitBox(canvas);
  paintContent(canvas);
  fGridManager->draw(canvas, fBoxRect);
}

void BackgroundLayer::draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& clip) {
  // The background is opaque where it is drawn: copied over whatever was there.
  fPicture.draw(canvas, {&clip, false, SkBlendMode::kSrc}, [&](SkCanvas* c) { paintWithGrid(c, view); });
}

// Applies no view of its own, so the canvas must already carry the wanted matrix. The fitting
// leaves fBoxRect at the export area; the next paintWithGrid over another area notices the
// difference and fits the box back.
void BackgroundLayer::directDraw(SkCanvas* canvas) {
  if (!canvas) return;
  if (!fBox) {
    canvas->drawColor(fBackgroundColor, SkBlendMode::kSrc);
    return;
  }
  fitBox(canvas);
  paintContent(canvas);
}

bool BackgroundLayer::animate() {
  bool repaint = false;
  // A content change is reported once. The grid is asked only on calls that find the content up to
  // date, so its request waits for the following call when both are pending.
  if (!fUpToDate) {
    fUpToDate = true;
    repaint = true;
  } else {
    repaint = fGridManager->takeRepaint();
  }
  if (repaint) fPicture.drop();
  return repaint;
}

// Leaves fUpToDate alone, so animate does not report a repaint on account of this call.
void BackgroundLayer::forceRedraw() { fPicture.drop(); }

void BackgroundLayer::freeOffscreenResources() { fPicture.free(); }

// The pattern name becomes a reference: "dots" gives the fill "url(#dots)". The percentages hold
// until the next fitBox replaces them with the visible area.
void BackgroundLayer::show(const char* pattern) {
  if (!fDom || !pattern) return;
  sk_sp<SkSVGNode> box = createElement("rect", Json{{"id", fName + "/box"},
                                                    {"stroke", "none"},
                                                    {"x", 0.0},
                                                    {"y", 0.0},
                                                    {"width", "100%"},
                                                    {"height", "100%"},
                                                    {"fill", std::string("url(#") + pattern + ")"}});
  fRoot->appendChild(box);
  if (isMaster() && fSignal) fSignal->sendFullVolume(box);
  // Comes after appendChild, since the lookup by id finds only what is already in the tree.
  validateContent();
}

void BackgroundLayer::hide() {
  if (!fBox) return;
  // Sent before the deletion, while the element is still part of the document.
  if (isMaster() && fSignal) fSignal->sendDelete(fBox);
  deleteElement(fBox);
  validateContent();
}

bool BackgroundLayer::remoteUpdateElement(SkDOM& xml, const SkDOMNode* node, UpdateMode mode) {
  const bool applied = SVGModel::remoteUpdateElement(nullptr, xml, node, mode);
  // Runs whether or not the update was applied, so fBox is looked up again in either case, at the
  // price of one repaint.
  validateContent();
  return applied;
}

// An unknown id deletes nothing but still causes a repaint. When the id is that of the box, the
// new lookup keeps fBox from holding on to the removed node.
void BackgroundLayer::remoteDeleteElement(const std::string& id) {
  if (sk_sp<SkSVGNode> found = findElementById(id.c_str())) deleteElement(found);
  validateContent();
}

// Answers without asking whether this side is the master, unlike show and hide.
void BackgroundLayer::remoteRequestElement(const std::string& id) {
  sk_sp<SkSVGNode> found = findElementById(id.c_str());
  if (!found) {
    logger::logE("<BackgroundLayer>: remote request element id:%s, but not found", id.c_str());
    return;
  }
  logger::logI("<BackgroundLayer>: remote request element id:%s.", id.c_str());
  if (fSignal) fSignal->sendFullVolume(found);
}
