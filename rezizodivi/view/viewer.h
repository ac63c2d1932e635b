#pragma once
// The view of one rezizodivi session: owns the window, the page set and the layers drawn over
// and under it, maps window units to page coordinates, routes input to the current page or to
// the pan and zoom gesture, applies received operations and paints one frame on request.
//
// Split by concern: viewer.cpp (life, resources, window, view matrix, paint), viewer_input.cpp
// (input routing), viewer_pages.cpp (pages, received operations, page events), viewer_content.cpp
// (the content package), viewer_follow.cpp (following the master), viewer_export.cpp (files),
// viewer_commands.cpp (commands, queries, tool switches), viewer_resource.cpp (the resource
// page's file).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/model/slide_mode.h"
#include "rezizodivi/model/svg_model.h"
#include "rezizodivi/view/sk_package.h"
#include "rezizodivi/view/stats_layer.h"
#include "rezizodivi/view/touch_gesture.h"
#include "rezizodivi/window/sk_app_window.h"

class BackgroundLayer;
class CursorLayer;
class DecorationLayer;
class Signal;
class Slide;
class SkDOM;
class SlideLayer;
struct SkDOMNode;
class ViewerEvent;

// The shared resource page ("resource.xml" beside the library), or an empty text when it
// cannot be read.
std::string loadFromResource();

class Viewer : public sk_app::Window::Layer, public SlideEvent {
 public:
  // Tool states of the input routing.
  enum ToolKind { kDrawing = 0, kErasing = 1, kSelecting = 2, kPanning = 3, kInactive = 4 };

  Viewer(ViewerEvent* event, std::shared_ptr<Signal> signal, std::function<void()> requestRepaint);
  ~Viewer() override;
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // 0, or -1 (making nothing) when the resource page is no SVG document.
  int initialize(const char* data, size_t length);
  sk_app::Window* attachWindow(void* handle);
  void detachWindow();
  void setup();
  SkMatrix computeMatrix(bool withGesture);

  void onPaint(SkSurface* surface) override;
  void onClear(SkSurface* surface) override;
  void onResize(int width, int height) override;
  void onAnimate();

  // Input routing.
  SkPoint mapEvent(float x, float y);
  bool onMouseButton(rodezi::MouseButtonEvent event, rodezi::ModifierKey modifiers) override;
  bool onMouseMotion(rodezi::MouseMotionEvent event, rodezi::ModifierKey modifiers) override;
  bool onMouseWheel(rodezi::MouseWheelEvent event, rodezi::ModifierKey modifiers) override;
  bool onTouch(rodezi::TouchFingerEvent event) override;
  bool onKey(rodezi::Key key, rodezi::ModifierKey modifiers) override;
  bool onTextEdit(std::string text, int start, int length) override;
  bool onTextInput(std::string text) override;
  void onMouseEnter() override;
  void onMouseLeave() override;

  // The content package: loaded from the host (0, or -1 leaving the board as it was; replacing
  // removes every page first once the package is known to load), sent
  // whole by the master, asked for by a participant; received documents, pages and elements
  // (0, or -1 when the text is not XML).
  int loadContent(const char* text, size_t length, bool replacing = false);
  int synchronizeContent();
  int requestContent();
  int receiveContent(const std::string& text, UpdateMode mode);
  // The board as a package file, and one page as a PNG picture: as the window shows it, or
  // fitted into 1280 × 720. 0, or -1 leaving any earlier file as it was.
  int exportContent(const std::string& path);
  int exportSlideImage(const std::string& name, const std::string& path, bool windowView,
                       bool withGesture);
  // A participant takes the master's visible canvas, page and (while following) camera.
  void followMasterViewport();

  // Pages and received operations.
  void onIdle();
  bool selectSlide(const std::string& name);
  std::string getAllSlideName() const;
  std::string getCurrentSlideName() const;
  bool validateSlide(const std::string& name) const;
  void attachSlide(const std::string& name, const char* text, size_t length);
  void detachSlide(const std::string& name);
  int clearContent();
  void onSlideState(const std::string& pageName, const std::string& state) override;
  void onEditState(bool editing) override;
  void onGraphReconized(const std::string& json) override;
  // An upload finished: the element's image now goes by the server's name.
  void onImageSaved(const std::string& id, const std::string& iri);
  void onImageLoaded(const std::string& iri);
  void toggleGraphRecognizer(bool enabled, int delayMs);
  // The matrix that fits r into a window of the given size; false, leaving out alone, for an
  // empty r or when the fit is the current scale.
  bool zoomToRect(const SkRect& r, SkISize size, float current, SkMatrix& out) const;

  // Commands, queries and tool switches, as JSON text. A command gives 0 or -1; a query an
  // empty text when there is no answer.
  int command(const std::string& text);
  std::string query(const std::string& text);
  void drawing(const std::string& text);
  void erasing();
  void selecting();
  void panning();
  void deactivating();

  // What the session and tests read.
  int toolKind() const { return fToolKind; }
  void setToolKind(int kind) { fToolKind = kind; }
  int gesturePhase() const { return fGesturePhase; }
  const SkPackage& package() const { return fPackage; }
  // The background, every page and the cursors, as a package holds them.
  std::vector<sk_sp<SkSVGDOM>> allDocuments() const;
  const SkRect& lastViewport() const { return fLastViewport; }
  const SkMatrix& lastMatrix() const { return fLastMatrix; }
  sk_app::Window* window() const { return fAttachedWindow; }
  SlideLayer* slideLayer() const { return fSlideLayer.get(); }
  Slide* currentSlide() const;
  BackgroundLayer* backgroundLayer() const { return fBackgroundLayer.get(); }
  const std::shared_ptr<CursorLayer>& cursorLayer() const { return fCursorLayer; }
  StatsLayer& statsLayer() { return fStatsLayer; }
  void setCanvasRect(const SkRect& r) { fCanvasRect = r; }
  void setAppDefaultMatrix(const SkMatrix& m) { fAppDefaultMatrix = m; }
  void setAppViewportMatrix(const SkMatrix& m) { fAppViewportMatrix = m; }
  void setMasterCanvasRect(const SkRect& r) { fMasterCanvasRect = r; }
  void setPackageWindow(const SkRect& r) { fPackage.fWindow = r; }
  void setPackageCamera(const SkMatrix& m) { fPackage.fCamera = m; }
  bool followMaster() const { return fFollowMaster; }
  const SkMatrix& appDefaultMatrix() const { return fAppDefaultMatrix; }
  const SkMatrix& appViewportMatrix() const { return fAppViewportMatrix; }
  const SkRect& canvasRect() const { return fCanvasRect; }

 private:
  // Whether a position in window units lies in the last painted viewport.
  bool insideViewport(float x, float y) const;
  // The viewport a frame paints now, in surface pixels at scale factor s.
  SkRect frameViewport(float s) const;
  void applyPage(SkDOM& xml, const SkDOMNode* node, UpdateMode mode);
  void setPageCamera();
  void resetCamera(const SkMatrix& m);
  void switchTool(const char* what, const char* mode, const char* cursor, int kind);
  void forceRedrawLayers();
  // The app default matrix from the preset canvas to the window, logged.
  void fitPresetCanvas();
  void freeLayerResources();

  int fToolKind = kInactive;
  ViewerEvent* fViewerEvent;
  std::shared_ptr<Signal> fSignal;
  std::function<void()> fRequestRepaint;
  SkPackage fPackage;
  SkString fFollowedPage;
  SkRect fMasterCanvasRect = SkRect::MakeLTRB(0, 0, 0, 0);
  sk_app::Window* fAttachedWindow = nullptr;
  void* fWindowHandle = nullptr;
  sk_app::Window::BackendType fBackendType = sk_app::Window::kMetal_BackendType;
  int fWindowWidth = 1;
  int fWindowHeight = 1;
  SkMatrix fLastMatrix;
  SkRect fLastViewport = SkRect::MakeLTRB(0, 0, 0, 0);
  SkRect fCanvasRect = SkRect::MakeLTRB(0, 0, 0, 0);
  StatsLayer fStatsLayer;
  int fPaintTimer = -1;
  int fFlushTimer = -1;
  int fAnimateTimer = -1;
  std::shared_ptr<SVGModel> fResourceModel;
  std::unique_ptr<BackgroundLayer> fBackgroundLayer;
  std::unique_ptr<DecorationLayer> fDecorationLayer;
  std::shared_ptr<CursorLayer> fCursorLayer;
  std::unique_ptr<SlideLayer> fSlideLayer;
  bool fFollowMaster = true;
  std::unique_ptr<GraphEvent> fPointer;
  SkPoint fPointerDownWindowPos{0, 0};  // a touch press in window units, for element scaling
  SkMatrix fAppDefaultMatrix;
  SkMatrix fAppViewportMatrix;
  TouchGesture fGesture;
  int fGesturePhase = 0;
  TouchGesture fScaleGesture;
  bool fGraphRecognizerEnabled = false;
  int fGraphRecognizerDelay = 800;
};
