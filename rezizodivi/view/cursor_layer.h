#pragma once
// The pointer cursors on the board: the local user's own, whose shape the page's tools choose,
// and the other participants'. Each participant has one "use" element in the cursor page
// "/cursor", named after the user, that refers to a shape of the resource page. Only the
// master's cursor is published: moves as substitutions of "x" and "y", other changes as the
// whole element, at most once every 66 ms; its creation at once.
//
// The other cursors are drawn through the view matrix; the local one in window units scaled to
// pixels, above them, so it sits exactly under the pointer at any zoom.
#include <memory>
#include <string>

#include "rezizodivi/model/offscreen_surface.h"
#include "rezizodivi/model/svg_model.h"

class SkCanvas;
class SkMatrix;
class Signal;

class CursorLayer : public SVGModel {
 public:
  CursorLayer(sk_app::Window::BackendType backend, std::shared_ptr<Signal> signal,
              std::shared_ptr<SVGModel> resourceModel);
  ~CursorLayer() override;

  // The cursor page from text (the viewer's template).
  bool setSVG(const char* name, const char* text, size_t length);
  // The cursor page of a loaded or received package; the local cursor keeps its shape, and its
  // position and display when the package has it.
  bool setSVG(const char* name, SkDOM& xml, const SkDOMNode* node);

  // Gives the local cursor a shape ("none" for none), making the cursor first when missing.
  virtual void show(const char* shape);
  void onMouseEnter();
  void onMouseLeave();
  // The pointer's window position, in the units the window reports.
  void onMouseMotion(int x, int y);

  // Sends what is pending of the local cursor; true when a repaint is due.
  bool animate();
  void draw(SkCanvas* canvas, const SkMatrix& view, float scaleFactor);
  void forceRedraw();
  void freeOffscreenResources();

  void onModelChanged() override { fPainted = false; }
  // A participant's cursor element.
  bool remoteUpdateElement(SkDOM& xml, const SkDOMNode* node, UpdateMode mode);
  // A participant asks for one cursor element: sent whole, whoever owns it.
  void remoteRequestElement(const std::string& id);

  // Applies the attributes; on the master, marks the cursor for sending.
  void updateSvgNode(sk_sp<SkSVGNode>& element, const Json& attributes, UpdateMode mode);
  // The local cursor element, made (and on the master sent at once) when missing.
  sk_sp<SkSVGNode> appendSVGNode(const std::string& tag, Json attributes);

  const sk_sp<SkSVGNode>& localCursor() const { return fLocalCursor; }
  const std::string& localCursorId() const { return fLocalCursorId; }

 protected:
  // For the page tests' doubles, which take over show.
  CursorLayer();

 private:
  using SVGModel::remoteUpdateElement;
  void renderCursors(SkCanvas* canvas, const SkMatrix& view, float scaleFactor);
  std::string shapeReference(const char* shape) const;

  std::shared_ptr<Signal> fSignal;
  std::shared_ptr<SVGModel> fResourceModel;
  std::string fLocalCursorId;
  sk_sp<SkSVGNode> fLocalCursor;
  int32_t fSendInterval = 66;
  int64_t fLastSendTime = 0;  // wall clock, milliseconds
  bool fPositionDirty = false;
  bool fElementDirty = false;
  bool fPainted = false;
  OffscreenPicture fPicture;
};
