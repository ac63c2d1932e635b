#pragma once
// All pages of a document by name, and which one is current. Every page gets the same shared
// services; the current page is painted through a cached image that is renewed when the page
// reports a change and when the view changes. The page's drawing is recorded in page
// coordinates and kept until the page changes, so that a pan or zoom renders it again under
// the new view without building it again; it is rendered in bands on several threads.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/raster/band_renderer.h"
#include "rezizodivi/model/offscreen_surface.h"
#include "rezizodivi/model/slide.h"
#include "rezizodivi/window/sk_app_window.h"

class SkPicture;

class SlideLayer {
 public:
  SlideLayer(SlideEvent* event, sk_app::Window::BackendType backend, std::shared_ptr<Signal> signal,
             std::shared_ptr<SVGModel> resourceModel, std::shared_ptr<CursorLayer> cursorLayer,
             std::shared_ptr<GridManager> gridManager, std::shared_ptr<PromptManager> promptManager,
             std::shared_ptr<SelectorManager> selectorManager,
             Slide::TextInputPosCallback textInputPos, Slide::ViewInfoCallback viewInfo);
  ~SlideLayer();

  // A page made here: sent to the peers once it is attached. A name already attached, or a
  // document that cannot be built, attaches nothing and sends nothing.
  void attachSlide(const char* name, const char* text, size_t length);
  // A page received in a content package.
  void attachSlide(const char* name, SkDOM& xml, const SkDOMNode* node);
  void detachSlide(const char* name);
  // Carries the tool mode of the page that was current over to the new one.
  bool selectSlide(const char* name);
  Slide* getCurrentSlide() const;
  std::string getCurrentSlideName() const { return fCurrentName; }
  // The page that owns an element id, or the page of that name.
  Slide* getSlide(const char* idOrName) const;
  bool validateSlide(const std::string& name) const { return fSlides.count(name) != 0; }
  std::vector<std::string> getAllSlideName() const;
  std::vector<sk_sp<SkSVGDOM>> getAllSlideDOMs() const;

  // Renders the page under view into the cached image when there is none, then draws the image.
  void draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& clip);
  bool animate();
  // The page is rendered again, from its document, at the next draw.
  void forceRedraw();
  // The view changed: the page is rendered again under it at the next draw, from the drawing
  // it recorded.
  void viewChanged();
  void freeOffscreenResources();

 private:
  std::unique_ptr<Slide> makeSlide() const;
  // The page's drawing must be recorded again; its memory serves the next recording.
  void dropDrawing();
  bool insert(const std::string& name, std::unique_ptr<Slide> slide);

  SlideEvent* fEvent;
  std::shared_ptr<Signal> fSignal;
  std::shared_ptr<SVGModel> fResourceModel;
  std::shared_ptr<CursorLayer> fCursorLayer;
  std::shared_ptr<GridManager> fGridManager;
  std::shared_ptr<PromptManager> fPromptManager;
  std::shared_ptr<SelectorManager> fSelectorManager;
  Slide::TextInputPosCallback fTextInputPosCallback;
  Slide::ViewInfoCallback fViewInfoCallback;
  std::string fCurrentName;
  std::map<std::string, std::unique_ptr<Slide>> fSlides;
  OffscreenPicture fPicture;
  sk_sp<SkPicture> fDrawing;  // the current page's drawing, null when it must be recorded again
  sk_sp<SkPicture> fSpareDrawing;
  uint64_t fDrawnChanges = 0;  // the page's drawing changes when it was recorded
  gfx::BandRenderer fBands;
};
