/*
 * animate asks both managers for changes and drops the cached picture when there is one; the
 * callback in draw applies the view matrix and renders the prompts first, so that the selection
 * lies on top of them.
 */
#include "rezizodivi/view/decoration_layer.h"

#include "platform/gfx/raster/sk_canvas.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/view/prompt_manager.h"
#include "rezizodivi/view/selector_manager.h"

DecorationLayer::DecorationLayer(sk_app::Window::BackendType backend) : fPicture(backend) {
  logger::logI("<DecorationLayer>: create decoration layer.");
  fSelectorManager = std::make_shared<SelectorManager>();
  fPromptManager = std::make_shared<PromptManager>();
}

DecorationLayer::~DecorationLayer() { logger::logI("<DecorationLayer>: dispose decoration layer."); }

bool DecorationLayer::animate() {
  // Once the prompts report a change, takeRepaint is not called, so a pending selection repaint is
  // still reported by the next call.
  if (fPromptManager->checkStale() || fSelectorManager->takeRepaint()) {
    fPicture.drop();
    return true;
  }
  return false;
}

void DecorationLayer::drawOverlays(SkCanvas* canvas) {
  fPromptManager->draw(canvas);
  fSelectorManager->draw(canvas);
}

void DecorationLayer::draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& viewport) {
  fPicture.draw(canvas, {&viewport}, [&](SkCanvas* c) {
    c->concat(view);
    drawOverlays(c);
  });
}

void DecorationLayer::forceRedraw() { fPicture.drop(); }

void DecorationLayer::freeOffscreenResources() { fPicture.free(); }
