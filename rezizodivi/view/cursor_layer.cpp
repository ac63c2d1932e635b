/*
 * Moves and reshapes the local user's cursor element, publishes it at a limited rate and paints
 * all cursors through a cached picture. Pointer events and shape changes pass through
 * updateSvgNode, which changes the element at once and, on the master, only marks it for sending.
 * animate later sends what is marked and separately reports whether a repaint is due, after which
 * draw renders. The local element is found by an id made of the page name and the user id, so it
 * is looked up again whenever a page is loaded.
 */
#include "rezizodivi/view/cursor_layer.h"

#include <exception>

#include "platform/bounded_json/bounded_json.h"
#include "platform/gfx/codec/sk_resources.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_render_context.h"
#include "rezizodivi/svg/sk_svg_use.h"
#include "rezizodivi/view/name_label.h"
#include "rezizodivi/view/text_util.h"

namespace {

// The tag check is what makes the cast valid. A null node or another kind of element gives null,
// and callers then fall back to an empty reference or to position 0, 0.
const SkSVGUse* asUse(const sk_sp<SkSVGNode>& node) {
  return node && node->tag() == SkSVGTag::kUse ? static_cast<const SkSVGUse*>(node.get()) : nullptr;
}

// The cursor's reference without its leading "#"; empty without one.
std::string referenceOf(const sk_sp<SkSVGNode>& node) {
  const SkSVGUse* use = asUse(node);
  return use ? use->getHref().iri().c_str() : std::string();
}

bool isMaster() { return Singleton<RezizodiviRoom>::instance()->isMaster(); }

}  // namespace

// The send clock starts at construction, so the first pending change waits until fSendInterval has
// passed since then.
CursorLayer::CursorLayer(sk_app::Window::BackendType backend, std::shared_ptr<Signal> signal,
                         std::shared_ptr<SVGModel> resourceModel)
    : fSignal(std::move(signal)),
      fResourceModel(std::move(resourceModel)),
      fLastSendTime(util::unix_time_ms()),
      fPicture(backend) {
  logger::logI("<CursorLayer>: create cursor layer.");
}

CursorLayer::CursorLayer() : CursorLayer(sk_app::Window::kRaster_BackendType, nullptr, nullptr) {}

CursorLayer::~CursorLayer() {
  logger::logI("<CursorLayer>: dispose cursor layer.");
  fPicture.free();
  fLocalCursor.reset();
  fLocalCursorId.clear();
  fResourceModel.reset();
  fSignal.reset();
}

// With a resource page named "/res", the shape "arrow" becomes "#/res/defs/arrow". The second
// setSVG cuts the shape name back out by the length of this prefix, so the two must change
// together.
std::string CursorLayer::shapeReference(const char* shape) const {
  const std::string resources = fResourceModel ? fResourceModel->name() : std::string();
  return "#" + resources + "/defs/" + shape;
}

bool CursorLayer::setSVG(const char* name, const char* text, size_t length) {
  logger::logI("<CursorLayer>: loading svg %s", name ? name : "");
  if (!makeDOM(text, length, nullptr, nullptr)) {
    logger::logE("<CursorLayer>: load svg failed!!! do something now!!!");
    return false;
  }
  fLocalCursor.reset();
  // For the page "/cursor" and the user "u1" this is "/cursor/u1". When the page has no such
  // element, fLocalCursor stays null and the next show creates it.
  fLocalCursorId = fName + "/" + Singleton<RezizodiviRoom>::instance()->userId;
  fLocalCursor = findElementById(fLocalCursorId.c_str());
  return true;
}

bool CursorLayer::setSVG(const char* name, SkDOM& xml, const SkDOMNode* node) {
  logger::logI("<CursorLayer>: loading svg %s", name ? name : "");
  // What the old local cursor was, taken before the page that holds it is replaced.
  const sk_sp<SkSVGNode> old = fLocalCursor;
  const SkSVGUse* oldUse = asUse(old);
  if (!makeDOM(xml, node, nullptr, skresources::DataURIResourceProviderProxy::Make(nullptr))) {
    logger::logE("<CursorLayer>: load svg failed!!! do something now!!!");
    return false;
  }
  // Remains "none" when there was no old cursor, when it was not a "use" element, or when it had
  // no reference; the show at the end then clears the reference in the new page as well.
  std::string shape = "none";
  try {
    const std::string reference = referenceOf(old);
    if (!reference.empty()) {
      // sizeof counts the closing zero byte, hence the minus one. For "/res" the prefix is 4 + 6 =
      // 10, and "/res/defs/arrow" cut at 10 leaves "arrow". substr throws when the reference is
      // shorter than that, which the handler below turns into "none".
      const size_t prefix = (fResourceModel ? fResourceModel->name().size() : 0) + sizeof("/defs/") - 1;
      shape = reference.substr(prefix);
    }
  } catch (const std::exception& e) {
    // A reference shorter than the resource prefix names no shape.
    shape = "none";
    logger::logE("<CursorLayer>: encounter exception: %s", e.what());
  }

  fLocalCursorId = fName + "/" + Singleton<RezizodiviRoom>::instance()->userId;
  sk_sp<SkSVGNode> found = findElementById(fLocalCursorId.c_str());
  // Position and display carry over only when the new page already has this user's element.
  // Otherwise show makes a new one at its starting position.
  if (found && old) {
    Json attrs{{"display", overlays::ownHidden(*old) ? "none" : "inline"},
               {"x", oldUse ? double(oldUse->getX().value()) : 0.0},
               {"y", oldUse ? double(oldUse->getY().value()) : 0.0}};
    updateSvgNode(found, attrs, UpdateMode::Full);
    logger::logI("<CursorLayer>: use local cursor attrs: %s", bounded_json::dump(attrs).c_str());
  }
  // Must precede show, which would otherwise change the node of the replaced page instead of the
  // new one, or fail to notice that a new one is needed.
  fLocalCursor = found;
  show(shape.c_str());
  return true;
}

// The mode decides what animate sends: a substitution marks only the position, a full update the
// whole element. The marks stand for fLocalCursor, since that is the element animate sends. Other
// participants change their own copy but mark nothing.
void CursorLayer::updateSvgNode(sk_sp<SkSVGNode>& element, const Json& attributes, UpdateMode mode) {
  if (!element) return;
  localUpdateElement(element, attributes, mode);
  if (!isMaster()) return;
  if (mode == UpdateMode::Substitution) fPositionDirty = true;
  if (mode == UpdateMode::Full) fElementDirty = true;
}

sk_sp<SkSVGNode> CursorLayer::appendSVGNode(const std::string& tag, Json attributes) {
  if (!fDom) return nullptr;
  // An element that already has the local id is returned as it is, ignoring the tag and
  // attributes, so the page never gets a second one from here.
  if (sk_sp<SkSVGNode> existing = findElementById(fLocalCursorId.c_str())) return existing;
  if (!attributes.contains("id")) attributes["id"] = fLocalCursorId;
  sk_sp<SkSVGNode> element = createElement(tag, attributes);
  fRoot->appendChild(element);
  // Clears fPainted, so the next animate asks for a repaint that shows the new element.
  onModelChanged();
  if (isMaster() && fSignal) fSignal->sendFullVolume(element);
  return element;
}

void CursorLayer::show(const char* shape) {
  if (!shape) return;
  if (!fLocalCursor) {
    // The negative position keeps a new cursor beyond the top left edge until the first pointer
    // motion places it.
    fLocalCursor = appendSVGNode("use", Json{{"x", -100.0}, {"y", -100.0}, {"xlink:href", ""}});
    if (!fLocalCursor) return;
  }
  const std::string name = shape;
  // Only the reference is emptied; the element keeps its position and display for the next shape.
  if (name == "none") {
    updateSvgNode(fLocalCursor, Json{{"xlink:href", ""}}, UpdateMode::Full);
    return;
  }
  const std::string reference = referenceOf(fLocalCursor);
  const bool same = reference.size() >= name.size() &&
                    reference.compare(reference.size() - name.size(), name.size(), name) == 0;
  // A reference that already ends in the name is left alone, so choosing the current shape again
  // marks nothing for sending.
  if (!same) updateSvgNode(fLocalCursor, Json{{"xlink:href", shapeReference(shape)}}, UpdateMode::Full);
}

void CursorLayer::onMouseEnter() {
  if (fLocalCursor) updateSvgNode(fLocalCursor, Json{{"display", "inline"}}, UpdateMode::Full);
}

void CursorLayer::onMouseLeave() {
  if (fLocalCursor) updateSvgNode(fLocalCursor, Json{{"display", "none"}}, UpdateMode::Full);
}

// Uses Substitution so that a move marks the position alone, whereas entering and leaving mark the
// whole element.
void CursorLayer::onMouseMotion(int x, int y) {
  if (fLocalCursor) updateSvgNode(fLocalCursor, Json{{"x", x}, {"y", y}}, UpdateMode::Substitution);
}

bool CursorLayer::animate() {
  if (fPositionDirty || fElementDirty) {
    const int64_t now = util::unix_time_ms();
    // Marks stay set while the interval runs, so several moves merge into one message with the
    // latest position. With the last send at 1000 and moves at 1020 and 1050, a call at 1060 sends
    // nothing and one at 1070 sends the position of 1050.
    if (fSendInterval == 0 || now - fLastSendTime >= fSendInterval) {
      fLastSendTime = now;
      if (fLocalCursor && fSignal) {
        if (fElementDirty) {
          // The whole element carries the position too.
          fElementDirty = fPositionDirty = false;
          fSignal->sendFullVolume(fLocalCursor);
        }
        if (fPositionDirty) {
          fPositionDirty = false;
          const SkSVGUse* use = asUse(fLocalCursor);
          Json position{{"x", use ? double(use->getX().value()) : 0.0},
                        {"y", use ? double(use->getY().value()) : 0.0}};
          fSignal->sendSubstitute(fLocalCursor, position);
        }
      }
    }
  }
  // Independent of the sending above: a model change clears fPainted, and one call reports it
  // however many changes came before.
  if (fPainted) return false;
  fPainted = true;
  fPicture.drop();
  return true;
}

void CursorLayer::renderCursors(SkCanvas* canvas, const SkMatrix& view, float scaleFactor) {
  if (!fDom) return;
  // Taken before the view is applied, so the local cursor can be drawn later without pan and zoom
  // but still within whatever matrix the caller had set.
  const SkMatrix outer = canvas->getTotalMatrix();
  canvas->save();
  canvas->concat(view);
  SkSVGPresentationContext pctx;
  const SkSVGLengthContext lctx = fDom->getLengthContext();
  const sk_sp<SkSVGDOM>* linked = fResourceModel && fResourceModel->dom() ? &fResourceModel->dom() : nullptr;
  SkSVGRenderContext ctx(canvas, fDom->fontMgr(), fDom->resourceProvider(), fDom->idMap(), lctx, pctx, {}, linked);
  SkSVGNode* local = fLocalCursor.get();
  // The filter leaves the local cursor out, so it is not painted a second time under the view.
  // With no local cursor, the comparison with null lets every node through.
  fDom->render(canvas, [local](SkSVGNode* node) { return node != local; }, ctx);
  if (fLocalCursor) {
    // The local cursor follows the pointer in window units, whatever the zoom.
    canvas->setMatrix(outer);
    // With an identity outer matrix and a factor of 2, a pointer at 100, 50 in window units lands
    // on pixel 200, 100.
    canvas->scale(scaleFactor, scaleFactor);
    fLocalCursor->render(ctx);
  }
  canvas->restore();
}

void CursorLayer::draw(SkCanvas* canvas, const SkMatrix& view, float scaleFactor) {
  fPicture.draw(canvas, {}, [&](SkCanvas* c) { renderCursors(c, view, scaleFactor); });
}

// Does not clear fPainted, so animate will not announce this redraw.
void CursorLayer::forceRedraw() { fPicture.drop(); }

void CursorLayer::freeOffscreenResources() { fPicture.free(); }

bool CursorLayer::remoteUpdateElement(SkDOM& xml, const SkDOMNode* node, UpdateMode mode) {
  return SVGModel::remoteUpdateElement(nullptr, xml, node, mode);
}

void CursorLayer::remoteRequestElement(const std::string& id) {
  sk_sp<SkSVGNode> found = fDom ? findElementById(id.c_str()) : nullptr;
  if (!found) {
    logger::logE("<CursorLayer>: remote request element id:%s, but not found", id.c_str());
    return;
  }
  logger::logI("<CursorLayer>: remote request element id:%s.", id.c_str());
  // Goes out at once, outside the send interval, and leaves the pending marks as they are.
  if (fSignal) fSignal->sendFullVolume(found);
}
