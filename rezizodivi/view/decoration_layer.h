#pragma once
// The overlays above the page content, the name prompts and the selection boxes, drawn through
// one cached picture that is redrawn only when either of them changed.
#include <memory>

#include "platform/gfx/core/sk_ref_cnt.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/model/offscreen_surface.h"

class PromptManager;
class SelectorManager;
class SkCanvas;
class SkMatrix;

class DecorationLayer {
 public:
  explicit DecorationLayer(sk_app::Window::BackendType backend);
  ~DecorationLayer();
  DecorationLayer(const DecorationLayer&) = delete;
  DecorationLayer& operator=(const DecorationLayer&) = delete;

  // True when a repaint is due.
  bool animate();
  void draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& viewport);
  void forceRedraw();
  // Also drops the offscreen surface, so the next one follows the window's size.
  void freeOffscreenResources();

  const std::shared_ptr<PromptManager>& promptManager() const { return fPromptManager; }
  const std::shared_ptr<SelectorManager>& selectorManager() const { return fSelectorManager; }

 private:
  void drawOverlays(SkCanvas* canvas);

  std::shared_ptr<PromptManager> fPromptManager;
  std::shared_ptr<SelectorManager> fSelectorManager;
  OffscreenPicture fPicture;
};
