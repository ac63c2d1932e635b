// Text boxes edited in place, attributes of the selected text boxes, and the page's images.
#include "platform/gfx/geom/sk_point.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/model/number_text.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_render_context.h"
#include "rezizodivi/svg/sk_text_editor.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/data_uri_info.h"
#include "rezizodivi/view/selector_manager.h"

namespace {

// The tag is tested before the cast, which is what makes the static_cast valid. An empty node or
// one with another tag gives null, and callers take that as "no text box".
SkSVGParagraph* paragraphOf(const sk_sp<SkSVGNode>& node) {
  return node && node->tag() == SkSVGTag::kParagraph ? static_cast<SkSVGParagraph*>(node.get()) : nullptr;
}

bool deleteKey(rodezi::Key key) { return key == rodezi::kBack || key == rodezi::kDelete; }

}  // namespace

// Leaves fEditor empty when the current node is not a paragraph or there is no document. Both
// toEditMode methods test for this afterwards and fall back to Idle.
void Slide::borrowEditor() {
  SkSVGParagraph* paragraph = paragraphOf(fCurrentNode);
  if (!paragraph || !fDom) {
    fEditor.reset();
    return;
  }
  // The context holds references: everything it is given lives until the hand-over is done.
  const SkSVGLengthContext lctx = fDom->getLengthContext();
  const SkSVGPresentationContext pctx;
  const SkSVGRenderContext::OBBScope scope{};
  SkSVGRenderContext ctx(nullptr, fDom->fontMgr(), fDom->resourceProvider(), fDom->idMap(), lctx, pctx, scope);
  fEditor = paragraph->takeOverEditor(ctx);
}

void Slide::toEditMode(const sk_sp<SkSVGNode>& paragraph) {
  logger::logI("<Slide>: to edit mode again. elemId %s", paragraph ? paragraph->getId().c_str() : "");
  fCurrentNode = paragraph;
  fMode = SlideMode::TextEdit;
  borrowEditor();
  if (!fEditor) {
    fMode = SlideMode::Idle;
    return;
  }
  fUpToDate = false;
  updateSVGNodeVersion(fCurrentNode);
  // Tells the peers the new version and who edits the box now.
  updateSVGNodeSubstitute(fCurrentNode, Json());
  fCursorLayer->show("text");
}

void Slide::toEditMode(int x, int y, int width) {
  logger::logI("<Slide>: to edit mode pos:(%d,%d) width:%d.", x, y, width);
  Json attrs = {{"x", x}, {"y", y}, {"width", width}};
  // Attributes set for the mode win over the arguments, and new ones are added: x 10, y 20, width
  // 300 patched with width 200 gives x 10, y 20, width 200. A null in the patch removes its key.
  // The is_object test matters because merge_patch with a non-object replaces the whole target.
  if (fModeAttrs.is_object()) attrs.merge_patch(fModeAttrs);
  fCurrentNode = appendSVGNode("paragraph", attrs);
  fMode = SlideMode::TextEdit;
  borrowEditor();
  if (fEditor)
    fUpToDate = false;
  else
    fMode = SlideMode::Idle;
}

// Ends editing and tells whether the text box has an area. The mode becomes Text either way; false
// means that the current node was no paragraph or that its box is empty.
bool Slide::toSelectMode() {
  logger::logI("<Slide>: to select mode.");
  releaseSelection();
  fCursorLayer->show("text");
  fMode = SlideMode::Text;
  fUpToDate = false;
  SkSVGParagraph* paragraph = paragraphOf(fCurrentNode);
  if (!paragraph) {
    fEditor.reset();
    return false;
  }
  // The editor goes back to its paragraph before it is dropped here. Once fEditor is empty, the
  // key and text handlers below no longer touch the text.
  const SkRect box = paragraph->giveBackEditor(fEditor);
  fEditor.reset();
  return box.fRight > box.fLeft && box.fBottom > box.fTop;
}

// Uses fEditor without a test, so the caller must have checked it, as the input handlers below do.
// The content goes out only when it is asked for and the editor reports a change.
void Slide::afterTextInput(bool sendContent) {
  const auto [valid, pos] = fEditor->GetTextInputPos();
  if (valid && fTextInputPosCallback) fTextInputPosCallback(model::truncated(pos.fX), model::truncated(pos.fY));
  if (sendContent && fEditor->isContentChanged())
    updateSVGNodeSubstitute(fCurrentNode, Json{{"content", fEditor->content().c_str()}});
  fUpToDate = false;
  fSelectorManager->reshape();
}

// The editor gets the key first, so Backspace during editing works on the text. Selected elements
// are deleted only when there is no editor or it declines the key, and no modifier is held.
void Slide::onKey(rodezi::Key key, rodezi::ModifierKey modifiers) {
  if (fEditor && fEditor->onKey(key, modifiers)) {
    afterTextInput(true);
    return;
  }
  if (modifiers == rodezi::kNone && deleteKey(key) && !fSelectedElements.empty()) {
    logger::logI("<Slide>: delete %d selected element when user press button \"delete\"",
                 int(fSelectedElements.size()));
    deleteSelectedElements();
  }
}

void Slide::onTextEdit(const std::string& text, int start, int length) {
  // A composition in progress moves the caret only; its text is sent once committed.
  if (fEditor && fEditor->onTextEdit(text, start, length)) afterTextInput(false);
}

void Slide::onTextInput(const std::string& text) {
  if (fEditor && fEditor->onTextInput(text)) afterTextInput(true);
}

// Elements of a mixed selection that are not paragraphs are passed over. The version is updated
// before the attributes, the same order as in toEditMode.
void Slide::updateSelectedText(const Json& attrs) {
  for (const auto& element : fSelectedElements) {
    if (!paragraphOf(element)) continue;
    updateSVGNodeVersion(element);
    updateSVGNodeSubstitute(element, attrs);
    fSelectorManager->reshape();
  }
}

void Slide::addImage(DataUriInfo& image, SkPoint position, SkRect viewport) {
  std::string aspect = "xMidYMid meet";
  float x = viewport.fLeft, y = viewport.fTop, w = viewport.width(), h = viewport.height();
  logger::logI(
      "<Slide>: add a %dx%d image \"%s\" at pos (%g,%g). default dst coords : x=%g,y=%g,w=%g,h=%g. viewport : "
      "x=%g,y=%g,w=%g,h=%g",
      image.fWidth, image.fHeight, image.fName, position.fX, position.fY, x, y, w, h, viewport.fLeft, viewport.fTop,
      viewport.width(), viewport.height());
  // An image that fits keeps its own size: 200x100 in an 800x600 viewport at the origin lands at x
  // 300, y 250. One that is too large, or has no positive size, keeps the whole viewport as its
  // rectangle, and "meet" scales the picture into it without distortion.
  if (image.fWidth > 0 && float(image.fWidth) <= w && image.fHeight > 0 && float(image.fHeight) <= h) {
    // Centred in what the window shows, wherever the view is panned to.
    x = viewport.fLeft + (w - float(image.fWidth)) * 0.5f;
    y = viewport.fTop + (h - float(image.fHeight)) * 0.5f;
    w = float(image.fWidth);
    h = float(image.fHeight);
  }
  // Both coordinates must be above zero for the position to count; it then replaces the corner but
  // not the size. The alignment changes to the top left so that the picture starts at that point
  // instead of being centred in its rectangle.
  if (position.fX > 0 && position.fY > 0) {
    x = position.fX;
    y = position.fY;
    aspect = "xMinYMin meet";
  }
  const std::string id = fIdGenerator.nextId(SkString(fName));
  // The caller's object is renamed before it is handed over for saving, so the saved image, the
  // element's id and its first href share one name.
  image.fName = id;
  Singleton<ImageTransceiver>::instance()->saveToServer(image);
  appendSVGNode("image", Json{{"id", id},
                              {"x", x},
                              {"y", y},
                              {"width", w},
                              {"height", h},
                              {"preserveAspectRatio", aspect},
                              {"xlink:href", id}});
}

void Slide::changeImageIRI(const SkString& local, const SkString& server) {
  const Json change = {{"xlink:href", server.c_str()}};
  const auto refersToLocal = [&](const sk_sp<SkSVGNode>& node) {
    return node && node->tag() == SkSVGTag::kImage &&
           static_cast<const SkSVGImage*>(node.get())->getHref().iri() == local;
  };
  if (fRoot) {
    // Matches are gathered first and changed afterwards, so that no element is edited while the
    // tree is being walked.
    std::vector<sk_sp<SkSVGNode>> found;
    fRoot->walkTree([&](sk_sp<SkSVGNode>& node) {
      if (refersToLocal(node)) found.push_back(node);
      return false;
    });
    for (auto& node : found) {
      localUpdateElement(node, change, UpdateMode::Substitution);
      fSignal->sendFullVolume(node);
    }
  }
  // An undo or redo brings the image back under its server name.
  fUndoManager->enumerateElements([&](sk_sp<SkSVGNode>& node) {
    // Elements held for undo are changed locally but not sent, unlike those in the tree.
    if (refersToLocal(node)) localUpdateElement(node, change, UpdateMode::Substitution);
  });
}
