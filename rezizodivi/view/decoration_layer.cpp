#include "rezizodivi/view/decoration_layer.h"

#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_image.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/model/offscreen_surface.h"
#include "rezizodivi/view/prompt_manager.h"
#include "rezizodivi/view/selector_manager.h"

DecorationLayer::DecorationLayer(sk_app::Window::BackendType backend) : fBackendType(backend) {
  logger::logI("<DecorationLayer>: create decoration layer.");
  fSelectorManager = std::make_shared<SelectorManager>();
  fPromptManager = std::make_shared<PromptManager>();
}

DecorationLayer::~DecorationLayer() { logger::logI("<DecorationLayer>: dispose decoration layer."); }

bool DecorationLayer::animate() {
  if (fPromptManager->checkStale()) {
    fImage.reset();
    return true;
  }
  if (!fSelectorManager->takeRepaint()) return false;
  fImage.reset();
  return true;
}

void DecorationLayer::drawOverlays(SkCanvas* canvas) {
  fPromptManager->draw(canvas);
  fSelectorManager->draw(canvas);
}

void DecorationLayer::draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& viewport) {
  if (!canvas) return;
  if (!fSurface) fSurface = makeOffscreenSurface(canvas, fBackendType);
  if (!fSurface) {
    canvas->save();
    canvas->concat(view);
    drawOverlays(canvas);
    canvas->restore();
    return;
  }
  if (!fImage) {
    SkCanvas* offscreen = fSurface->getCanvas();
    offscreen->save();
    offscreen->clear(SK_ColorTRANSPARENT);
    offscreen->clipRect(viewport, SkClipOp::kIntersect, false);
    offscreen->concat(view);
    drawOverlays(offscreen);
    offscreen->restore();
    fImage = fSurface->makeImageSnapshot();
  }
  SkPaint paint;
  paint.setBlendMode(SkBlendMode::kSrcOver);
  canvas->drawImage(fImage, 0, 0, SkSamplingOptions(), &paint);
}

void DecorationLayer::forceRedraw() { fImage.reset(); }

void DecorationLayer::freeOffscreenResources() {
  fImage.reset();
  fSurface.reset();
}
