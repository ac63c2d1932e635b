#pragma once
// What lies behind every page: the background document "/bg", whose root carries the
// background colour, and, when the host chooses a pattern, a full-size rectangle filled with a
// pattern of the resource page; the grid on top. Rendered once into an offscreen picture and
// copied while nothing changes. The master's pattern choice is sent to the others as an element
// of "/bg".
#include <memory>
#include <string>

#include "platform/gfx/core/sk_color.h"
#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/model/offscreen_surface.h"
#include "rezizodivi/model/svg_model.h"

class GridManager;
class SkCanvas;
class SkMatrix;
class Signal;

class BackgroundLayer : public SVGModel {
 public:
  BackgroundLayer(sk_app::Window::BackendType backend, std::shared_ptr<Signal> signal,
                  std::shared_ptr<SVGModel> resourceModel);
  ~BackgroundLayer() override;

  // Replaces the background document; on failure the previous one stays with its colour.
  bool setSVG(const char* id, const char* text, size_t length);
  bool setSVG(const char* id, SkDOM& xml, const SkDOMNode* node);

  // The background and the grid, through the cached picture.
  void draw(SkCanvas* canvas, const SkMatrix& view, const SkRect& clip);
  // The background alone, without cache or grid, for export.
  void directDraw(SkCanvas* canvas);
  // True when a repaint is due.
  bool animate();
  void forceRedraw();
  void freeOffscreenResources();

  // Adds the pattern rectangle filled with the named definition; removes it.
  void show(const char* pattern);
  void hide();
  void validateContent();

  bool remoteUpdateElement(SkDOM& xml, const SkDOMNode* node, UpdateMode mode);
  void remoteDeleteElement(const std::string& id);
  void remoteRequestElement(const std::string& id);

  const std::shared_ptr<GridManager>& gridManager() const { return fGridManager; }
  SkColor backgroundColor() const { return fBackgroundColor; }
  const sk_sp<SkSVGNode>& box() const { return fBox; }

 private:
  using SVGModel::remoteUpdateElement;
  bool adopt(bool built);
  void fitBox(SkCanvas* canvas);
  void paintContent(SkCanvas* canvas);
  void paintWithGrid(SkCanvas* canvas, const SkMatrix& view);

  std::shared_ptr<Signal> fSignal;
  std::shared_ptr<SVGModel> fResourceModel;
  std::shared_ptr<GridManager> fGridManager;
  sk_sp<SkSVGNode> fBox;
  SkRect fBoxRect = SkRect::MakeLTRB(0, 0, 0, 0);
  SkColor fBackgroundColor = SK_ColorWHITE;
  bool fUpToDate = false;
  OffscreenPicture fPicture;
};
