#pragma once
// The selection overlay: a blue outline ("box") around every selected element, the resize
// grips and the creator's nickname label of the one element shown with grips, and the rubber
// band of a rubber-band selection. It is a small document of its own, drawn over the page
// through the page's view matrix; nothing in it is sent, recorded in the history or saved.
// Boxes are pooled and never destroyed before the manager; geometry is recomputed once per
// change, at the next draw. The page's calls stay virtual for the page tests' doubles.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/geom/sk_rect.h"
#include "rezizodivi/model/svg_model.h"

class SkCanvas;

class SelectorManager : public SVGModel {
 public:
  // One box, bound to an element while locked.
  class Selector {
   public:
    // Builds the box's group and polygon, numbered by the pool's size, and binds it.
    Selector(SelectorManager* manager, const std::string& number, const sk_sp<SkSVGNode>& element);
    virtual ~Selector() = default;

    // Binds the box to a non-null element, or frees and hides it for a null one.
    virtual void reset(const sk_sp<SkSVGNode>& element);
    // Moves the grips and label into (or out of) this box.
    virtual void showGrips(bool show) const;
    // Shifts the drawn box while the selection is dragged; the next update puts it back.
    virtual void translate(SkPoint& delta);
    // Recomputes the box, and the grips and label when they are in this box.
    virtual void update() const;

    const sk_sp<SkSVGNode>& target() const { return fTarget; }
    bool locked() const { return fLocked; }
    const sk_sp<SkSVGNode>& group() const { return fGroup; }
    const sk_sp<SkSVGNode>& box() const { return fBox; }

   protected:
    // A box without document elements, for doubles.
    Selector() = default;

   private:
    friend class SelectorManager;
    SelectorManager* fManager = nullptr;
    sk_sp<SkSVGNode> fTarget;
    bool fLocked = false;
    sk_sp<SkSVGNode> fGroup;
    sk_sp<SkSVGNode> fBox;
  };

  SelectorManager();
  ~SelectorManager() override;

  // The element's box, bound to it; empty for a null element.
  virtual std::shared_ptr<Selector> requestSelector(const sk_sp<SkSVGNode>& element);
  // Unbinds and hides the element's box; a box not found or already free is only logged.
  virtual void releaseSelector(const sk_sp<SkSVGNode>& element);
  // Marks every box for recomputation at the next draw.
  virtual void reshape();
  virtual void draw(SkCanvas* canvas);
  virtual void updateRubberBox(const Json& attributes);
  virtual SkRect getRubberBandBoxBBOX();
  // Whether the grips group is shown (neither "visibility" hidden nor "display" none).
  virtual bool gripsShown();
  // The first grip under the point, in index order; null when none.
  virtual sk_sp<SkSVGNode> selectGrips(const SkSVGLengthContext& lctx, SkPoint point);
  // True for any of the nine grips, the hidden centre one included.
  virtual bool isResizeGrips(const sk_sp<SkSVGNode>& node);
  // "resize-EW", "resize-NS", "resize-NESW", "resize-NWSE", or empty (always for a line).
  virtual std::string getResizeCursor(const sk_sp<SkSVGNode>& grip);
  virtual SkPoint getGripsCenter();
  // Index and element point of the grip; (-1, (0, 0)) when it is not an active grip.
  virtual std::pair<int, SkPoint> getFocal(sk_sp<SkSVGNode> grip);
  // The grip opposite the given one and its point.
  virtual std::pair<int, SkPoint> getPivot(sk_sp<SkSVGNode> grip);
  // The grip point by index, modulo the number of active grips; the centre without any.
  virtual SkPoint getResizablePoint(int index);

  // The decoration layer's animation step: true once after every change.
  bool takeRepaint() {
    if (fPainted) return false;
    fPainted = true;
    return true;
  }
  bool painted() const { return fPainted; }
  size_t resizeGripCount() const { return fResizeGripCount; }
  const std::vector<sk_sp<SkSVGNode>>& grips() const { return fGrips; }
  const std::vector<SkPoint>& gripPoints() const { return fGripPoints; }
  const sk_sp<SkSVGNode>& gripsGroup() const { return fGripsGroup; }
  const sk_sp<SkSVGNode>& nameLabel() const { return fNameLabel; }
  const std::vector<std::shared_ptr<Selector>>& pool() const { return fSelectorPool; }

 private:
  void initGroup();
  int gripIndex(const sk_sp<SkSVGNode>& grip) const;

  sk_sp<SkSVGNode> fLayer;
  sk_sp<SkSVGNode> fRubberBand;
  std::vector<std::shared_ptr<Selector>> fSelectorPool;
  std::unordered_map<std::string, std::shared_ptr<Selector>> fSelectors;
  sk_sp<SkSVGNode> fGripsGroup;
  std::vector<sk_sp<SkSVGNode>> fGrips;
  std::vector<SkPoint> fGripPoints;
  size_t fResizeGripCount = 8;
  sk_sp<SkSVGNode> fNameLabel;
  bool fPainted = false;
  bool fSelectorsUpdated = false;
  float fScale = 1.0f;
};
