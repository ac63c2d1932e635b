// The viewer's life, its resources and layers, the window, the view matrix and the paint frame.
#include "rezizodivi/view/viewer.h"

#include "platform/gfx/codec/sk_resources.h"
#include "platform/gfx/gpu/gr_direct_context.h"
#include "platform/gfx/raster/sk_canvas.h"
#include "platform/gfx/raster/sk_surface.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/api/window_event_io.h"
#include "rezizodivi/model/slide_layer.h"
#include "rezizodivi/view/background_layer.h"
#include "rezizodivi/view/cursor_layer.h"
#include "rezizodivi/view/decoration_layer.h"

namespace {

RezizodiviRoom* room() { return Singleton<RezizodiviRoom>::instance(); }

// "Identity" as the type bits say: a matrix of only zero translations and unit scales.
bool isIdentity(const SkMatrix& m) {
  return !(m.getType() & (SkMatrix::kTranslate_Mask | SkMatrix::kScale_Mask |
                          SkMatrix::kAffine_Mask | SkMatrix::kPerspective_Mask));
}

// Written as a negated comparison, so a rectangle with a NaN edge counts as empty.
bool isEmptyRect(const SkRect& r) { return !(r.fRight > r.fLeft && r.fBottom > r.fTop); }

}  // namespace

// Only the timers and the package id are set up here. The layers stay null until initialize()
// succeeds, which is why the methods below test them before use.
Viewer::Viewer(ViewerEvent* event, std::shared_ptr<Signal> signal,
               std::function<void()> requestRepaint)
    : fViewerEvent(event), fSignal(std::move(signal)), fRequestRepaint(std::move(requestRepaint)) {
  fPackage.fId = SkString(room()->package.c_str());
  logger::logI("<Viewer>: create viewer.");
  fAnimateTimer = fStatsLayer.addTimer("Animate", 0xFFFF00FF, 0xFFFF66FF);
  fPaintTimer = fStatsLayer.addTimer("Paint", 0xFF00FF00, 0xFF00FF00);
  fFlushTimer = fStatsLayer.addTimer("Flush", 0xFFFF0000, 0xFFFF6666);
}

Viewer::~Viewer() {
  logger::logI("<Viewer>: dispose viewer.");
  // Pages first: they hold the overlays and the cursor layer.
  fSlideLayer.reset();
  fBackgroundLayer.reset();
  fDecorationLayer.reset();
  fCursorLayer.reset();
  fPointer.reset();
  // Released last, after the layers that were handed a share of it.
  fResourceModel.reset();
}

// Returns -1 and leaves the viewer without layers when the resource data is null or does not
// parse; painting then merely clears the surface. The background, decoration and cursor layers
// must be made before the slide layer, which is given their managers.
int Viewer::initialize(const char* data, size_t length) {
  logger::logI("<Viewer>: initialize viewer, load resource and create layers.");
  auto resources = std::make_shared<SVGModel>();
  if (!data || !resources->makeDOM(data, length, nullptr,
                                   skresources::DataURIResourceProviderProxy::Make(nullptr)))
    return -1;
  fResourceModel = std::move(resources);

  const rodezi::ConfigBuilder builder;
  const std::string bg = room()->annotate ? builder.annotation_background_template()
                                          : builder.rezizodivi_background_template();
  fBackgroundLayer = std::make_unique<BackgroundLayer>(fBackendType, fSignal, fResourceModel);
  fBackgroundLayer->setSVG("/bg", bg.data(), bg.size());
  fDecorationLayer = std::make_unique<DecorationLayer>(fBackendType);
  fCursorLayer = std::make_shared<CursorLayer>(fBackendType, fSignal, fResourceModel);
  const std::string cursor = builder.cursor_template();
  fCursorLayer->setSVG("/cursor", cursor.data(), cursor.size());

  // Maps a caret position from page to window coordinates, gesture included, and reports it if a
  // callback is installed. Both lambdas here capture the viewer, so the slide layer that holds
  // them must not outlive it.
  auto caret = [this](int x, int y) {
    const SkPoint p = computeMatrix(true).mapXY(float(x), float(y));
    const rodezi::WindowEventIO* io = Singleton<rodezi::WindowEventIO>::existing();
    if (io && io->setInputPosition)
      io->setInputPosition(io->inputPositionUserData, fWindowHandle, int(p.fX), int(p.fY));
  };
  auto viewInfo = [this](int& width, int& height, SkMatrix& view) {
    width = fWindowWidth;
    height = fWindowHeight;
    view = computeMatrix(true);
  };
  fSlideLayer = std::make_unique<SlideLayer>(
      this, fBackendType, fSignal, fResourceModel, fCursorLayer, fBackgroundLayer->gridManager(),
      fDecorationLayer->promptManager(), fDecorationLayer->selectorManager(), caret, viewInfo);
  logger::logI("<Viewer>: initialize viewer done.");
  return 0;
}

// The window gets the viewer as a layer and so calls it for painting and resizing. setup() comes
// last because it reads the attached window; without a page yet it only logs and returns.
sk_app::Window* Viewer::attachWindow(void* handle) {
  logger::logI("<Viewer>: will attach window %p.", handle);
  fWindowHandle = handle;
  fAttachedWindow = sk_app::Window::AttachWindow(handle, fBackendType);
  if (!fAttachedWindow) return nullptr;
  onAttach(fAttachedWindow);
  fAttachedWindow->pushLayer(this);
  setup();
  return fAttachedWindow;
}

void Viewer::detachWindow() {
  logger::logI("<Viewer>: will detach window.");
  // The layers let go of their offscreen resources while the window they were drawing to is still
  // attached.
  freeLayerResources();
  fWindowHandle = nullptr;
  sk_app::Window::DetachWindow(&fAttachedWindow);
}

void Viewer::freeLayerResources() {
  if (fBackgroundLayer) fBackgroundLayer->freeOffscreenResources();
  if (fDecorationLayer) fDecorationLayer->freeOffscreenResources();
  if (fSlideLayer) fSlideLayer->freeOffscreenResources();
  if (fCursorLayer) fCursorLayer->freeOffscreenResources();
}

void Viewer::forceRedrawLayers() {
  if (fBackgroundLayer) fBackgroundLayer->forceRedraw();
  if (fDecorationLayer) fDecorationLayer->forceRedraw();
  if (fSlideLayer) fSlideLayer->viewChanged();
  if (fCursorLayer) fCursorLayer->forceRedraw();
}

Slide* Viewer::currentSlide() const {
  return fSlideLayer ? fSlideLayer->getCurrentSlide() : nullptr;
}

// Needs a page, an attached window and a size of at least 1 by 1, which may arrive in different
// orders. While one is missing it returns without changing anything, and a later call completes
// the work. It can run repeatedly, as after each resize.
void Viewer::setup() {
  Slide* slide = currentSlide();
  if (!slide) {
    logger::logW("<Viewer>: waiting slide content!");
    return;
  }
  if (!fAttachedWindow) {
    logger::logW("<Viewer>: waiting window context!");
    return;
  }
  if (fAttachedWindow->width() < 1 || fAttachedWindow->height() < 1) {
    logger::logE("<Viewer>: waiting window resize! current window dimension %dx%d",
                 fAttachedWindow->width(), fAttachedWindow->height());
    return;
  }
  // The next frame counts as a change of view.
  fLastViewport = SkRect::MakeLTRB(0, 0, 0, 0);
  fLastMatrix = SkMatrix();
  fWindowWidth = fAttachedWindow->width();
  fWindowHeight = fAttachedWindow->height();
  logger::logI("<Viewer>: prepare canvas, now window dimension %dx%d, slide name %s", fWindowWidth,
               fWindowHeight, fSlideLayer->getCurrentSlideName());

  // The gesture continues from the page's own camera, so pan and zoom belong to the page and not
  // to the window.
  fGesture.reset(slide->getLocalCamera());
  fStatsLayer.resetMeasurements();
  freeLayerResources();
  slide->setGraphRecognizer(fGraphRecognizerEnabled, fGraphRecognizerDelay);

  if (room()->isMaster()) {
    // The fit must come before the package is filled, because the resulting matrix is sent as the
    // camera.
    if (!isEmptyRect(fCanvasRect)) fitPresetCanvas();
    // Clearing the lowest bit makes the sizes even: 801 by 601 is sent as 800 by 600.
    fPackage.fWindow = SkRect::MakeLTRB(0, 0, float(fWindowWidth & ~1), float(fWindowHeight & ~1));
    fPackage.fCamera = fAppDefaultMatrix;
    fPackage.fSelectPage = SkString(fSlideLayer->getCurrentSlideName().c_str());
    if (fSignal) fSignal->sendPackageOnly(fPackage);
  } else {
    // The region is applied anew for this window.
    fMasterCanvasRect = SkRect::MakeLTRB(0, 0, 0, 0);
    followMasterViewport();
  }
  if (fRequestRepaint) fRequestRepaint();
}

// Fits the whole canvas into the window with one scale and centres it. A canvas of 400 by 300 in a
// window of 800 by 800 is scaled by 2 and starts 100 from the top. The caller makes sure that the
// canvas is not empty.
void Viewer::fitPresetCanvas() {
  fAppDefaultMatrix = SkMatrix::MakeRectToRect(
      fCanvasRect, SkRect::MakeWH(float(fWindowWidth), float(fWindowHeight)),
      SkMatrix::kCenter_ScaleToFit);
  const SkMatrix& m = fAppDefaultMatrix;
  logger::logW(
      "<Viewer>: preset canvas dimension, now app default matrix(%g %g %g %g %g %g), map canvas "
      "WH(%gx%g) to "
      "window WH(%dx%d)",
      m.getScaleX(), m.getSkewY(), m.getSkewX(), m.getScaleY(), m.getTranslateX(),
      m.getTranslateY(), fCanvasRect.width(), fCanvasRect.height(), fWindowWidth, fWindowHeight);
}

// The matrix from page to window, before the scale factor of the display. A follower applies the
// received camera first, then its own gesture, then the fit of the master's window into its own,
// then the viewport matrix. With the others identity, a master window of 800 by 600 in one of 400
// by 400 gives a scale of 0.5 and 50 of space above, so (100, 100) lands on (50, 100).
SkMatrix Viewer::computeMatrix(bool withGesture) {
  SkMatrix g;
  // localM() may end a fling and move its offset into the global matrix. Both arrive as
  // references, so the product is right whichever call is evaluated first.
  if (withGesture) g = SkMatrix::Concat(fGesture.localM(), fGesture.globalM());
  if (room()->isMaster()) return SkMatrix::Concat(g, fAppDefaultMatrix);
  const SkMatrix s = SkMatrix::MakeRectToRect(
      fPackage.fWindow, SkRect::MakeWH(float(fWindowWidth), float(fWindowHeight)),
      SkMatrix::kCenter_ScaleToFit);
  return SkMatrix::Concat(SkMatrix::Concat(fAppViewportMatrix, s),
                          SkMatrix::Concat(g, fPackage.fCamera));
}

void Viewer::onPaint(SkSurface* surface) {
  if (!currentSlide()) {
    logger::logE("<Viewer>: onPaint: empty slide, waiting full volume svg dom...");
    onClear(surface);
    return;
  }
  const bool annotate = room()->annotate;
  const float s = fAttachedWindow ? fAttachedWindow->scaleFactor() : 1.0f;
  SkMatrix m = computeMatrix(true);
  // Applied after everything else, so translations are scaled to device pixels together with the
  // content.
  m.postScale(s, s);
  // Truncated exactly as in frameViewport(), because the two rectangles are compared for equality
  // below.
  const SkRect whole =
      SkRect::MakeWH(float(int(float(fWindowWidth) * s)), float(int(float(fWindowHeight) * s)));
  const SkRect v = frameViewport(s);

  // The layers are told to redraw only when the view differs from the last frame's; a pan, a zoom
  // or a running fling changes the matrix and so comes through here.
  if (v != fLastViewport || m != fLastMatrix) {
    fLastViewport = v;
    fLastMatrix = m;
    logger::logI(
        "<Viewer>: window:%dx%d DPI:%f, viewport: %f,%f->%fx%f, matrix scale:%f,%f translate %f,%f",
        fAttachedWindow ? fAttachedWindow->width() : fWindowWidth,
        fAttachedWindow ? fAttachedWindow->height() : fWindowHeight, s, v.fLeft, v.fTop, v.width(),
        v.height(), m.getScaleX(), m.getScaleY(), m.getTranslateX(), m.getTranslateY());
    forceRedrawLayers();
  }

  fStatsLayer.beginTiming(fPaintTimer);
  SkCanvas* canvas = surface->getCanvas();
  // The layers are clipped to v, so the margins around a smaller viewport have to be cleared here:
  // transparent over annotated content, black otherwise.
  if (v != whole) canvas->clear(annotate ? SkColor(0x00000000) : 0xFF000000);
  const int saved = canvas->save();
  canvas->save();
  canvas->clipRect(v, false);
  fBackgroundLayer->draw(canvas, m, v);
  fSlideLayer->draw(canvas, m, v);
  fDecorationLayer->draw(canvas, m, v);
  canvas->restore();
  // Drawn after the clip is undone, so a cursor can show outside the viewport.
  fCursorLayer->draw(canvas, m, s);
  // Goes back to the count of the outer save, even if a layer left saves of its own on the canvas.
  canvas->restoreToCount(saved);
  fStatsLayer.endTiming(fPaintTimer);

  GrDirectContext* gpu = fAttachedWindow ? fAttachedWindow->directContext() : nullptr;
  if (fStatsLayer.visible()) {
    fStatsLayer.beginTiming(fFlushTimer);
    // Flushed here only while the statistics are shown, to time it. The argument false means not
    // waiting for the GPU to finish.
    if (gpu) gpu->flushAndSubmit(false);
    fStatsLayer.endTiming(fFlushTimer);
    fStatsLayer.onPaint(canvas);
  }
  // Lets go of GPU resources that have not been used for ten seconds.
  if (gpu) gpu->performDeferredCleanup(std::chrono::milliseconds(10000));
}

// The part of the surface the pages may cover, by default all of it. A follower narrows it to the
// master's region if there is one, then moves it by its viewport matrix; a master narrows it only
// when annotating on a preset canvas.
SkRect Viewer::frameViewport(float s) const {
  SkRect v =
      SkRect::MakeWH(float(int(float(fWindowWidth) * s)), float(int(float(fWindowHeight) * s)));
  if (!room()->isMaster()) {
    if (!fMasterCanvasRect.isEmpty() && !isIdentity(fAppDefaultMatrix))
      v = fAppDefaultMatrix.mapRect(fMasterCanvasRect);
    if (!isIdentity(fAppViewportMatrix)) v = fAppViewportMatrix.mapRect(v);
  } else if (room()->annotate && !isEmptyRect(fCanvasRect) && !isIdentity(fAppDefaultMatrix)) {
    v = fAppDefaultMatrix.mapRect(fCanvasRect);
  }
  return v;
}

// Before initialize() there is no background layer to give a colour, so white is used.
void Viewer::onClear(SkSurface* surface) {
  surface->getCanvas()->clear(fBackgroundLayer ? fBackgroundLayer->backgroundColor()
                                               : SK_ColorWHITE);
}

void Viewer::onResize(int width, int height) {
  logger::logW("<Viewer>: window resized to %dx%d", width, height);
  // The arguments are only logged; setup() reads the size from the window itself.
  setup();
}

void Viewer::onAnimate() {
  fStatsLayer.beginTiming(fAnimateTimer);
  bool changed = false;
  // Every layer is asked: each turns its own change into a repaint only once.
  if (fBackgroundLayer) changed = fBackgroundLayer->animate() || changed;
  // The call stands before the "or" on purpose: with changed first, a layer would be skipped as
  // soon as an earlier one had changed.
  if (fSlideLayer) changed = fSlideLayer->animate() || changed;
  if (fDecorationLayer) changed = fDecorationLayer->animate() || changed;
  if (fCursorLayer) changed = fCursorLayer->animate() || changed;
  fStatsLayer.endTiming(fAnimateTimer);
  // Asked after its timer has ended; the statistics can call for a repaint even when no layer
  // changed.
  const bool overlay = fStatsLayer.onAnimate();
  if ((changed || overlay) && fRequestRepaint) fRequestRepaint();
}
